#pragma once

#include <string>

namespace vusk::testbed {

// Current time as RFC 3339 text with nanoseconds, in UTC ("2026-01-02T03:04:05.123456789Z").
std::string nowRfc3339Nano();
// A random version-4 UUID text.
std::string newUuid();
// Bytes of memory the process uses (resident set), 0 when unknown.
unsigned long long residentBytes();
// Equal-time comparison for secrets.
bool equalSecrets(const std::string& a, const std::string& b);
// Go's quoting as used by the core's text log format.
std::string quoteLogText(const std::string& s);

}  // namespace vusk::testbed
