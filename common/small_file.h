// Reading the small text files of /proc and /sys that the memory check and
// the usable-CPU count take their facts from.
#pragma once

#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <unistd.h>

namespace common {

// Reads the file at root + path into buffer (NUL-terminated, at most
// capacity - 1 bytes); false when it cannot be opened or read, or is empty.
// root is "" but in tests, which show the process another machine.
inline bool readSmallFile(const char* root, const char* path, char* buffer, size_t capacity) {
  char full[4608];
  const int length = snprintf(full, sizeof full, "%s%s", root, path);
  if (length < 0 || static_cast<size_t>(length) >= sizeof full) return false;
  const int fd = open(full, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t used = 0;
  while (used + 1 < capacity) {
    const ssize_t got = read(fd, buffer + used, capacity - 1 - used);
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  close(fd);
  buffer[used] = '\0';
  return used > 0;
}

}  // namespace common
