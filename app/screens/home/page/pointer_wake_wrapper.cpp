#include "screens/home/page/pointer_wake_wrapper.h"

#include <QMouseEvent>
#include <QTouchEvent>

#include "foundation/window_control.h"

namespace vusk::screens::home {

PointerWakeWrapper::PointerWakeWrapper(QQuickItem* parent) : QQuickItem(parent) {
  setFiltersChildMouseEvents(true);
  // Presses that no child takes still pass over the wrapper.
  setAcceptedMouseButtons(Qt::AllButtons);
  setAcceptTouchEvents(true);
}

bool PointerWakeWrapper::childMouseEventFilter(QQuickItem*, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
    wake(static_cast<QPointerEvent*>(event)->timestamp());
  return false;
}

void PointerWakeWrapper::mousePressEvent(QMouseEvent* event) {
  wake(event->timestamp());
  event->ignore();
}

void PointerWakeWrapper::touchEvent(QTouchEvent* event) {
  if (event->type() == QEvent::TouchBegin) wake(event->timestamp());
  event->ignore();
}

void PointerWakeWrapper::wake(quint64 timestamp) {
  // A press a child let through reaches the wrapper a second time.
  if (lastPress_ && *lastPress_ == timestamp) return;
  lastPress_ = timestamp;
  if (RenderPauser* pauser = renderPauser()) pauser->resumeRendering();
  ++wakes_;
  emit woke();
}

}  // namespace vusk::screens::home
