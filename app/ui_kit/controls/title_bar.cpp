/*
 * Turns the caption's buttons and drag strip into asynchronous window calls and mirrors the
 * window's answers in two flags. Each action goes through `guarded`, which awaits the call, logs a
 * failure and otherwise hands the answer to a small lambda that calls a setter. The setters notify
 * QML. The plain invokables start the same work detached, while the task forms let a caller wait
 * for it.
 */
#include "ui_kit/controls/title_bar.h"

#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

namespace {

void logFailure(const char* what, const QString& why) {
  appLog(QStringLiteral("[title bar] %1 failed: %2").arg(QLatin1String(what), why));
}

// Runs a window call of the bar; a failure ends it without touching the flags. The bar may go
// while the window answers, so the result is applied only while it is still there.
template <typename T, typename Apply>
QCoro::Task<void> guarded(const char* what, QPointer<DesktopTitleBarModel> bar, QCoro::Task<T> call,
                          Apply apply) {
  // The bar pointer, the call and `apply` are parameters by value, so they live in the coroutine's
  // frame across the wait. `what` is only a pointer: pass a string literal.
  try {
    // A void call has no answer to store or apply, so its callers pass a plain 0 as `apply`.
    if constexpr (std::is_void_v<T>) {
      co_await std::move(call);
      (void)apply;
    } else {
      T value = co_await std::move(call);
      if (bar) apply(*bar, value);
    }
  } catch (const std::exception& e) {
    // Failures are logged and swallowed here, so an awaited task completes normally even when the
    // window call failed.
    logFailure(what, QString::fromUtf8(e.what()));
  } catch (...) {
    logFailure(what, QStringLiteral("unknown error"));
  }
}

}  // namespace

DesktopTitleBarModel::DesktopTitleBarModel(TitleBarWindow& window, QObject* parent)
    : QObject(parent), window_(window) {}

QString DesktopTitleBarModel::pinIcon() const {
  return pinned_ ? QStringLiteral("push_pin") : QStringLiteral("push_pin_outlined");
}

QColor DesktopTitleBarModel::pinColor() const {
  return pinned_ ? QColor::fromRgba(remapColor(0xFF29C9F2)) : QColor(Qt::transparent);
}

QString DesktopTitleBarModel::maximizeIcon() const {
  return maximized_ ? QStringLiteral("filter_none") : QStringLiteral("crop_square");
}

// Stores before emitting, so bindings that re-read on the signal, the icon and its size included,
// see the new state.
void DesktopTitleBarModel::setMaximized(bool on) {
  if (maximized_ == on) return;
  maximized_ = on;
  emit maximizedChanged();
}

void DesktopTitleBarModel::setPinned(bool on) {
  if (pinned_ == on) return;
  pinned_ = on;
  emit pinnedChanged();
}

QCoro::Task<void> DesktopTitleBarModel::startTask() {
  return guarded("start", QPointer(this), window_.readTitleBarWindowState(),
                 [](DesktopTitleBarModel& bar, TitleBarWindowState s) {
                   bar.setMaximized(s.maximized);
                   bar.setPinned(s.alwaysOnTop);
                 });
}

// Takes the state the window reports instead of flipping the flag. If the flag is false but the
// window was maximised elsewhere, the toggle restores it and answers false, and the flag is right
// without a signal.
QCoro::Task<void> DesktopTitleBarModel::toggleMaximizeTask() {
  return guarded("toggleMaximize", QPointer(this), window_.toggleMaximize(),
                 [](DesktopTitleBarModel& bar, bool on) { bar.setMaximized(on); });
}

QCoro::Task<void> DesktopTitleBarModel::toggleAlwaysOnTopTask() {
  return guarded("toggleAlwaysOnTop", QPointer(this), window_.toggleAlwaysOnTop(),
                 [](DesktopTitleBarModel& bar, bool on) { bar.setPinned(on); });
}

void DesktopTitleBarModel::start() { startDetached(startTask()); }
void DesktopTitleBarModel::toggleMaximize() { startDetached(toggleMaximizeTask()); }
void DesktopTitleBarModel::toggleAlwaysOnTop() { startDetached(toggleAlwaysOnTopTask()); }

void DesktopTitleBarModel::minimize() {
  startDetached(guarded("minimize", QPointer(this), window_.windowMinimize(), 0));
}
void DesktopTitleBarModel::close() {
  startDetached(guarded("close", QPointer(this), window_.handleWindowClose(), 0));
}
void DesktopTitleBarModel::dragStarted() {
  startDetached(guarded("startDragging", QPointer(this), window_.startWindowDrag(), 0));
}

}  // namespace vusk::ui
