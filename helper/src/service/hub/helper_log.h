#pragma once

#include <string>
#include <vector>

namespace vusk::helper {

// The in-memory helper log: at most 100 entries, each the appended text followed by "\n";
// the oldest entry is dropped first. Any thread may append.
inline constexpr size_t kHelperLogCapacity = 100;

void appendHelperLog(const std::string& text);
std::vector<std::string> helperLogEntries();
// The entries joined with "\n", as `/logs` serves them.
std::string helperLogText();
void clearHelperLogForTesting();

}  // namespace vusk::helper
