#pragma once

// Shows its child and wakes a paused renderer whenever a pointer goes down over it. The child
// decides the hit testing: the wrapper only watches the presses its children receive (and
// those that fall through to it), it never takes one.

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>
#include <optional>

namespace vusk::screens::home {

class PointerWakeWrapper : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int wakes READ wakes NOTIFY woke)

 public:
  explicit PointerWakeWrapper(QQuickItem* parent = nullptr);

  // How many pointer presses woke the renderer (or would have, without one bound).
  int wakes() const { return wakes_; }

 signals:
  void woke();

 protected:
  bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void touchEvent(QTouchEvent* event) override;

 private:
  void wake(quint64 timestamp);
  int wakes_ = 0;
  std::optional<quint64> lastPress_;
};

}  // namespace vusk::screens::home
