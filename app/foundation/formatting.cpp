#include "foundation/formatting.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace vusk {

std::string_view trafficUnitName(TrafficUnit unit) {
  switch (unit) {
    case TrafficUnit::B:
      return "B";
    case TrafficUnit::KB:
      return "KB";
    case TrafficUnit::MB:
      return "MB";
    case TrafficUnit::GB:
      return "GB";
    case TrafficUnit::TB:
      return "TB";
  }
  return "B";
}

ByteValue byteUnitOf(std::int64_t bytes) {
  constexpr std::int64_t kKiB = 1024;
  constexpr std::int64_t kMiB = kKiB * 1024;
  constexpr std::int64_t kGiB = kMiB * 1024;
  constexpr std::int64_t kTiB = kGiB * 1024;
  const double b = static_cast<double>(bytes);
  if (bytes > kTiB) return {b / static_cast<double>(kTiB), TrafficUnit::TB};
  if (bytes > kGiB) return {b / static_cast<double>(kGiB), TrafficUnit::GB};
  if (bytes > kMiB) return {b / static_cast<double>(kMiB), TrafficUnit::MB};
  if (bytes <= kKiB) return {b, TrafficUnit::B};
  return {b / static_cast<double>(kKiB), TrafficUnit::KB};
}

std::string trimDecimal(double x, int decimals) {
  decimals = std::clamp(decimals, 0, 20);
  // to_chars ignores the process locale, so the point is always ".".
  char buf[400];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string text(buf, end);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

}  // namespace vusk
