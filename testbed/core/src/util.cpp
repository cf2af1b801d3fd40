/*
 * Small stateless helpers for the core: time and UUID text, the process's memory use, comparison
 * of secrets and quoting for log lines.
 */
#include "util.h"

#include <QUuid>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace vusk::testbed {

std::string nowRfc3339Nano() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto secs = time_point_cast<seconds>(now);
  // The part of the second that the cast cut off, later padded to nine digits: 5 ms prints as
  // .005000000.
  const long long nanos = duration_cast<nanoseconds>(now - secs).count();
  const std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%09lldZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, nanos);
  return buf;
}

std::string newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

unsigned long long residentBytes() {
  std::ifstream in("/proc/self/statm");
  unsigned long long size = 0, resident = 0;
  if (!(in >> size >> resident)) return 0;
  // statm counts pages: 2560 resident pages of 4096 bytes make 10485760.
  return resident * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

bool equalSecrets(const std::string& a, const std::string& b) {
  // Unequal lengths settle the result here, yet the loop still runs over the longer text and never
  // leaves early.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

std::string quoteLogText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Other control bytes become hex escapes, 27 giving \x1b; bytes from 0x20 up pass
        // unchanged, so UTF-8 text stays readable.
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\x%02x", c);
          out += b;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace vusk::testbed
