#pragma once

// Byte amounts as a value and a unit, and decimal texts without trailing zeros: the pieces the
// traffic texts (record texts, rates in the tray and on the screens) are made of.

#include <cstdint>
#include <string>
#include <string_view>

namespace vusk {

enum class TrafficUnit { B, KB, MB, GB, TB };
// "B", "KB", "MB", "GB", "TB".
std::string_view trafficUnitName(TrafficUnit unit);

struct ByteValue {
  double value = 0;
  TrafficUnit unit = TrafficUnit::B;
  bool operator==(const ByteValue&) const = default;
};

// The largest unit the amount strictly exceeds: exactly 1024 bytes stay "1024 B" while
// 1025 bytes are "1 KB"; 2^20 bytes read 1024 KB. Counts of 1024 and below (negative ones
// too) stay in bytes.
ByteValue byteUnitOf(std::int64_t bytes);

// x with exactly `decimals` decimals, then trailing zeros and a trailing point removed:
// 2.0 -> "2", 2.349 -> "2.35", 0.004 -> "0".
std::string trimDecimal(double x, int decimals = 2);

}  // namespace vusk
