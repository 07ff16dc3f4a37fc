// libmex stand-in: errors raised by a gateway become MexError exceptions,
// which unwind out of mexFunction to the host that called it.
#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <utility>

#include "platform/standin/standin_mx.h"

MexError::MexError(std::string id, const std::string& message)
    : std::runtime_error(message), id_(std::move(id)) {}

MexError::~MexError() = default;

std::string standinFormat(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = vsnprintf(nullptr, 0, format, args);
  std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  vsnprintf(message.data(), message.size() + 1, format, again);
  va_end(again);
  return message;
}

extern "C" void mexErrMsgIdAndTxt(const char* id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = standinFormat(format, args);
  va_end(args);
  throw MexError(id, message);
}
