/*
 * Holds the log entries in one deque that every function here touches only under gLogMutex, so
 * readers get their own copy.
 */
#include "service/hub/helper_log.h"

#include <deque>
#include <mutex>

namespace vusk::helper {
namespace {
std::mutex gLogMutex;
std::deque<std::string> gLog;
}  // namespace

void appendHelperLog(const std::string& text) {
  std::lock_guard lock(gLogMutex);
  if (gLog.size() >= kHelperLogCapacity) gLog.pop_front();
  gLog.push_back(text + "\n");
}

std::vector<std::string> helperLogEntries() {
  std::lock_guard lock(gLogMutex);
  return {gLog.begin(), gLog.end()};
}

std::string helperLogText() {
  std::lock_guard lock(gLogMutex);
  std::string out;
  for (size_t i = 0; i < gLog.size(); ++i) {
    // Entries already end in a newline, so this one leaves a blank line between them.
    if (i) out += "\n";
    out += gLog[i];
  }
  return out;
}

void clearHelperLogForTesting() {
  std::lock_guard lock(gLogMutex);
  gLog.clear();
}

}  // namespace vusk::helper
