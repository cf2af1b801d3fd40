#pragma once

// The text layer around every screen: the system text scale limited to [0.8, 1.4], the
// measured text heights thrown away when that limit's result changes, the text metrics that
// list views size their rows with, and the view size written into the runtime state after each
// layout.

#include <QObject>
#include <QQuickWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/state/state_container.h"
#include "foundation/window_control.h"
#include "screens/tools/logs/log_layout.h"
#include "state/global_app_state.h"

namespace vusk::shell {

inline constexpr double kMinTextScale = 0.8;
inline constexpr double kMaxTextScale = 1.4;

double clampTextScale(double factor);

// The measured heights of text styles at one text scale. The newest one is the process's
// current one, where list views read it.
class TextMetricsCache {
 public:
  explicit TextMetricsCache(double textScale) : textScale_(textScale) {}
  double textScale() const { return textScale_; }
  // The text laid out at this scale: a linear scaler.
  double scaled(double fontSize) const { return fontSize * textScale_; }
  std::optional<double> height(const std::string& styleKey) const;
  void storeHeight(const std::string& styleKey, double height) { heights_[styleKey] = height; }

 private:
  double textScale_;
  std::map<std::string, double> heights_;
};

// The current cache; none before the first text layer was built.
std::shared_ptr<TextMetricsCache> currentTextMetricsCache();

// The line metrics of whatever cache is current when asked (at scale 1 before the first
// build): the list pages size their rows at the app's text scale, following each rebuild.
class TextLayerLineMetrics final : public screens::tools::LineMetrics {
 public:
  std::optional<double> height(const std::string& styleKey) const override;
  void storeHeight(const std::string& styleKey, double height) override;
  double scaled(double fontSize) const override;

 private:
  screens::tools::PlainLineMetrics unscaled_;
};

// The text layer's state, process-wide in what it touches: the last clamped factor, the
// per-page text-height caches of GlobalAppState and the current metrics cache.
class TextLayer : public QObject {
  Q_OBJECT
  Q_PROPERTY(double textScale READ textScale NOTIFY textScaleChanged)
 public:
  TextLayer(state::Container& container, GlobalAppState& global, AfterFrameHook& afterFrame,
            QObject* parent = nullptr);

  double textScale() const { return textScale_; }

  // One build with the system's text scale: clamps it, empties the page caches when the clamped
  // value differs from the previous build's, and makes a new current metrics cache.
  Q_INVOKABLE double build(double systemTextScale);
  // One layout pass with the available size: after the frame it becomes the runtime state's
  // view size.
  Q_INVOKABLE void reportLayout(double width, double height);

 signals:
  void textScaleChanged();

 private:
  state::Container& container_;
  GlobalAppState& global_;
  AfterFrameHook& afterFrame_;
  double textScale_ = 1.0;
};

// The last clamped factor of any text layer's build (none before the first).
std::optional<double> lastTextScaleFactor();
// For tests: forgets the last factor and the current cache.
void resetTextLayerMemory();

}  // namespace vusk::shell
