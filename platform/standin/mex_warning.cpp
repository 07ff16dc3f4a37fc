// libmex stand-in: warnings raised by a gateway are recorded for the host
// (see standin_warnings.h) and the call goes on.
#include <stdarg.h>
#include <stdio.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/standin/standin_mx.h"
#include "platform/standin/standin_warnings.h"

namespace {

std::mutex warningsLock;
long warningCount = 0;
std::string lastId;
std::string lastMessage;
// The first kKeptIds identifiers since the reset; a host that never
// resets keeps no more than these.
constexpr size_t kKeptIds = 64;
std::vector<std::string> ids;
std::vector<std::string> messages;

}  // namespace

extern "C" void mexWarnMsgIdAndTxt(const char* id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = standinFormat(format, args);
  va_end(args);
  std::lock_guard<std::mutex> hold(warningsLock);
  ++warningCount;
  lastId = id;
  lastMessage = std::move(message);
  if (ids.size() < kKeptIds) {
    ids.push_back(lastId);
    messages.push_back(lastMessage);
  }
}

long standinWarningCount() {
  std::lock_guard<std::mutex> hold(warningsLock);
  return warningCount;
}

std::string standinLastWarningId() {
  std::lock_guard<std::mutex> hold(warningsLock);
  return lastId;
}

std::string standinLastWarningMessage() {
  std::lock_guard<std::mutex> hold(warningsLock);
  return lastMessage;
}

std::vector<std::string> standinWarningIds() {
  std::lock_guard<std::mutex> hold(warningsLock);
  return ids;
}

std::vector<std::string> standinWarningMessages() {
  std::lock_guard<std::mutex> hold(warningsLock);
  return messages;
}

void standinResetWarnings() {
  std::lock_guard<std::mutex> hold(warningsLock);
  warningCount = 0;
  ids.clear();
  messages.clear();
  lastId.clear();
  lastMessage.clear();
}
