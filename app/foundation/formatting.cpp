/*
 * Turns byte counts, durations and usage into display values, without keeping any state. Bytes are
 * scaled in two separate ways: byteUnitOf picks a unit by comparing integers and formatSpeed
 * prints the result, while formatBytes divides step by step. Both then print through trimDecimal,
 * so rounding happens after the unit is fixed.
 */
#include "foundation/formatting.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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
  // Reached only by a value outside the enumerators.
  return "B";
}

ByteValue byteUnitOf(std::int64_t bytes) {
  constexpr std::int64_t kKiB = 1024;
  constexpr std::int64_t kMiB = kKiB * 1024;
  constexpr std::int64_t kGiB = kMiB * 1024;
  constexpr std::int64_t kTiB = kGiB * 1024;
  const double b = static_cast<double>(bytes);
  // Tested from the largest unit down, so the first match wins.
  if (bytes > kTiB) return {b / static_cast<double>(kTiB), TrafficUnit::TB};
  if (bytes > kGiB) return {b / static_cast<double>(kGiB), TrafficUnit::GB};
  if (bytes > kMiB) return {b / static_cast<double>(kMiB), TrafficUnit::MB};
  if (bytes <= kKiB) return {b, TrafficUnit::B};
  return {b / static_cast<double>(kKiB), TrafficUnit::KB};
}

std::string trimDecimal(double x, int decimals) {
  // The bound keeps the text inside buf: the largest double has 309 integer digits, and a sign, a
  // point and 20 decimals make 331.
  decimals = std::clamp(decimals, 0, 20);
  // to_chars ignores the process locale, so the point is always ".".
  char buf[400];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string text(buf, end);
  // Without a point the zeros count: "100" must not shrink to "1".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // -0.001 at two decimals prints "-0.00", which the trimming leaves as "-0".
  if (text == "-0") text = "0";
  return text;
}

std::string formatBytes(std::int64_t bytes) {
  if (bytes <= 0) return "0 B";
  static constexpr std::array<std::string_view, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  double v = static_cast<double>(bytes);
  std::size_t k = 0;
  while (v >= 1024 && k < kUnits.size() - 1) {
    v /= 1024;
    ++k;
  }
  // Chosen before rounding: 1048575 bytes are 1023.999 KB, get no decimals and read "1024 KB".
  const int decimals = v >= 100 ? 0 : (v >= 10 ? 1 : 2);
  std::string text = trimDecimal(v, decimals);
  text += ' ';
  text += kUnits[k];
  return text;
}

std::string formatSpeed(std::int64_t bytes) {
  const ByteValue v = byteUnitOf(bytes);
  std::string text = trimDecimal(v.value, 2);
  text += ' ';
  text += trafficUnitName(v.unit);
  return text;
}

namespace {
// The last two characters of "0" followed by the number.
std::string twoDigits(std::int64_t n) {
  const std::string text = "0" + std::to_string(n);
  return text.substr(text.size() - 2);
}
}  // namespace

std::string formatDuration(std::int64_t milliseconds) {
  const double s = static_cast<double>(std::max<std::int64_t>(milliseconds, 0)) / 1000.0;
  const auto hours = static_cast<std::int64_t>(std::floor(s / 3600));
  // twoDigits would cut 100 hours to "00".
  if (hours > 99) return "99:59:59";
  // 3725000 ms are 3725 s: 1 hour, then floor(62.08 mod 60) = 2 minutes and 5 seconds, "01:02:05".
  const auto minutes = static_cast<std::int64_t>(std::floor(std::fmod(s / 60, 60)));
  const auto seconds = static_cast<std::int64_t>(std::floor(std::fmod(s, 60)));
  return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
}

double progressRatio(std::int64_t used, std::int64_t total) {
  if (total < 1) return 0;
  return std::clamp(static_cast<double>(used) / static_cast<double>(total), 0.0, 1.0);
}

}  // namespace vusk
