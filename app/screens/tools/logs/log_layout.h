#pragma once

// Small layout pieces the long list pages share: the one-line heights of the body text styles
// (measured once per text scale), a row height of the logs list, a map fill that computes only
// what is missing, and the split of a list into chunks of ten for work that yields between
// chunks.

#include <QString>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/global_app_state.h"

namespace vusk::screens::tools {

// The body text sizes of the list rows (the payload and the tag; the time line).
inline constexpr double kBodyMediumSize = 14;
inline constexpr double kBodySmallSize = 12;
inline constexpr char kBodyMediumHeightKey[] = "bodyMediumHeight";
inline constexpr char kBodySmallHeightKey[] = "bodySmallHeight";

// One-line text heights by style key at one text scale (the text layer's metrics cache).
class LineMetrics {
 public:
  virtual ~LineMetrics() = default;
  virtual std::optional<double> height(const std::string& styleKey) const = 0;
  virtual void storeHeight(const std::string& styleKey, double height) = 0;
  // A font size at this scale.
  virtual double scaled(double fontSize) const = 0;
};

// Any cache with height, storeHeight and scaled (the shell's TextMetricsCache) as LineMetrics.
template <typename Cache>
class LineMetricsOf final : public LineMetrics {
 public:
  explicit LineMetricsOf(Cache& cache) : cache_(cache) {}
  std::optional<double> height(const std::string& key) const override { return cache_.height(key); }
  void storeHeight(const std::string& key, double h) override { cache_.storeHeight(key, h); }
  double scaled(double size) const override { return cache_.scaled(size); }

 private:
  Cache& cache_;
};

// Metrics of their own at one scale, for a page shown without a text layer.
class PlainLineMetrics final : public LineMetrics {
 public:
  explicit PlainLineMetrics(double textScale = 1.0) : scale_(textScale) {}
  std::optional<double> height(const std::string& key) const override;
  void storeHeight(const std::string& key, double h) override { heights_[key] = h; }
  double scaled(double size) const override { return size * scale_; }

 private:
  double scale_;
  std::map<std::string, double> heights_;
};

// The height of one line of "X" in the app's font at `pixelSize`.
double oneLineHeight(double pixelSize);
// One line of "X" in the medium and small body styles, measured on first use and kept under
// "bodyMediumHeight" and "bodySmallHeight".
double bodyMediumLineHeight(LineMetrics& metrics);
double bodySmallLineHeight(LineMetrics& metrics);

// The height of `text` wrapped at `width` in the medium body style (the row's payload).
double wrappedBodyHeight(const QString& text, double width, const LineMetrics& metrics);
// A log row: the payload at the text width, the time line, 8, the tag, 40 and 8.
double logRowHeight(const std::string& payload, double textWidth, LineMetrics& metrics);

// Stores compute()'s value when `key` is missing (or holds none) and gives the stored value.
template <typename K, typename V, typename Compute>
V cachePutIfAbsent(std::map<K, std::optional<V>>& map, const K& key, Compute&& compute) {
  std::optional<V>& slot = map[key];
  if (!slot) slot = std::forward<Compute>(compute)();
  return *slot;
}
template <typename K, typename V, typename Compute>
V cachePutIfAbsent(std::map<K, V>& map, const K& key, Compute&& compute) {
  auto it = map.find(key);
  if (it == map.end()) it = map.emplace(key, std::forward<Compute>(compute)()).first;
  return it->second;
}
template <typename K, typename V, typename Compute>
V cachePutIfAbsent(BoundedCache<K, V>& cache, const K& key, Compute&& compute) {
  return *cache.putIfAbsent(key, [&] { return std::optional<V>(compute()); });
}

}  // namespace vusk::screens::tools
