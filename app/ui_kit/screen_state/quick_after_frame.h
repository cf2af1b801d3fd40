#pragma once

// The after-frame hook of a Quick window: callbacks run on the UI thread once the frame being
// drawn has ended (QQuickWindow::afterFrameEnd). Queuing one asks the window for a frame, so it
// runs even when nothing else changes. A callback queued while callbacks run waits for the next
// frame.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "foundation/window_control.h"

class QQuickWindow;

namespace vusk::ui {

class QuickAfterFrameHook final : public QObject, public AfterFrameHook {
  Q_OBJECT
 public:
  explicit QuickAfterFrameHook(QQuickWindow& window, QObject* parent = nullptr);
  void afterNextFrame(std::function<void()> callback) override;
  std::size_t pending() const { return pending_.size(); }

 private:
  void frameEnded();
  QPointer<QQuickWindow> window_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace vusk::ui
