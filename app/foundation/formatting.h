#pragma once

// Byte amounts as a value and a unit, and decimal texts without trailing zeros: the pieces the
// traffic texts (record texts, rates in the tray and on the screens) are made of; the plan and
// account amounts, session durations and usage ratios the screens show.
//
// Two byte formatters exist side by side on purpose: formatBytes (plan and account amounts)
// moves to the next unit at 1024 itself and shows up to three significant digits, while
// byteUnitOf/formatSpeed (traffic amounts and rates) move up only above each boundary.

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

// Plan and account amounts: "0 B" for 0 and below; else the amount in the largest unit up to
// TB it reaches (1024 bytes are "1 KB"), with no decimals from 100 up, one from 10 up, else
// two, trailing zeros dropped: 1536 -> "1.5 KB", 123456789 -> "118 MB", 2^50 -> "1024 TB".
std::string formatBytes(std::int64_t bytes);

// Traffic amounts and rates (callers append "/s"): byteUnitOf's value with at most two
// decimals and its unit: 1024 -> "1024 B", 1048576 -> "1024 KB".
std::string formatSpeed(std::int64_t bytes);

// HH:MM:SS of a non-negative duration in milliseconds; "99:59:59" from 100 hours on.
std::string formatDuration(std::int64_t milliseconds);

// used / total clamped to [0, 1]; 0 while the total is below 1.
double progressRatio(std::int64_t used, std::int64_t total);

}  // namespace vusk
