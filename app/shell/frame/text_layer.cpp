/*
 * Keeps the text scale and the measured line heights that belong to it. Each build clamps the
 * system scale, drops page heights taken at another scale and installs a fresh metrics cache,
 * which TextLayerLineMetrics looks up anew on every call. The last factor and the current cache
 * are shared by all layers in the process, while textScale_ belongs to one layer.
 */
#include "shell/frame/text_layer.h"

#include <algorithm>

#include "state/app_holders.h"

namespace vusk::shell {

namespace {
std::optional<double>& lastFactor() {
  static std::optional<double> factor;
  return factor;
}
std::shared_ptr<TextMetricsCache>& currentCache() {
  static std::shared_ptr<TextMetricsCache> cache;
  return cache;
}
}  // namespace

double clampTextScale(double factor) { return std::clamp(factor, kMinTextScale, kMaxTextScale); }

std::optional<double> TextMetricsCache::height(const std::string& styleKey) const {
  const auto it = heights_.find(styleKey);
  if (it == heights_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<TextMetricsCache> currentTextMetricsCache() { return currentCache(); }

std::optional<double> TextLayerLineMetrics::height(const std::string& styleKey) const {
  // The local shared pointer keeps this cache alive through the call even if a build replaces it.
  const std::shared_ptr<TextMetricsCache> cache = currentCache();
  return cache ? cache->height(styleKey) : unscaled_.height(styleKey);
}

// Heights stored before the first build stay in unscaled_ and are not carried into the new cache.
void TextLayerLineMetrics::storeHeight(const std::string& styleKey, double height) {
  if (const std::shared_ptr<TextMetricsCache> cache = currentCache())
    cache->storeHeight(styleKey, height);
  else
    unscaled_.storeHeight(styleKey, height);
}

double TextLayerLineMetrics::scaled(double fontSize) const {
  const std::shared_ptr<TextMetricsCache> cache = currentCache();
  return cache ? cache->scaled(fontSize) : unscaled_.scaled(fontSize);
}
std::optional<double> lastTextScaleFactor() { return lastFactor(); }
void resetTextLayerMemory() {
  lastFactor().reset();
  currentCache().reset();
}

TextLayer::TextLayer(state::Container& container, GlobalAppState& global, AfterFrameHook& afterFrame,
                     QObject* parent)
    : QObject(parent), container_(container), global_(global), afterFrame_(afterFrame) {}

double TextLayer::build(double systemTextScale) {
  // The clamped values are compared: going from 1.6 to 1.8 gives 1.4 both times and keeps the page
  // caches. The first build has nothing to compare with and clears nothing.
  const double clamped = clampTextScale(systemTextScale);
  // Heights measured at another scale would size rows wrongly.
  if (lastFactor() && *lastFactor() != clamped) global_.layoutCaches.clear();
  lastFactor() = clamped;
  // Replaced even at an unchanged scale, and before the signal, so its receivers already see the
  // new metrics.
  currentCache() = std::make_shared<TextMetricsCache>(clamped);
  if (textScale_ != clamped) {
    textScale_ = clamped;
    emit textScaleChanged();
  }
  return clamped;
}

void TextLayer::reportLayout(double width, double height) {
  // The callback holds the container and not this layer, which may be gone by the next frame.
  state::Container& container = container_;
  afterFrame_.afterNextFrame([&container, width, height] {
    updateRuntimeState(container, [&](const AppState& current) {
      AppState next = current;
      next.viewSize = ViewSize{width, height};
      return next;
    });
  });
}

}  // namespace vusk::shell
