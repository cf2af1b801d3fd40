/*
 * Holds the visible toast and decides when it appears, is replaced and goes. A request passes
 * `presentToast`, which may refuse it, then stores it, raises the serial and starts the hide
 * timer. The timer, a tap or `unmount` removes it again. The view reads through getters that
 * derive name, icon and colour from the current kind, falling back to info when there is no toast.
 */
#include "ui_kit/controls/toast_host.h"

#include "ui_kit/skins/icon_remap.h"

namespace vusk::ui {

QString toastKindText(ToastKind kind) {
  switch (kind) {
    case ToastKind::success:
      return QStringLiteral("ToastKind.success");
    case ToastKind::error:
      return QStringLiteral("ToastKind.error");
    case ToastKind::info:
      // Info leaves the switch for the shared return, so a value outside the enum also ends as
      // info.
      break;
  }
  return QStringLiteral("ToastKind.info");
}

QString toastIconName(ToastKind kind) {
  switch (kind) {
    case ToastKind::success:
      return QStringLiteral("check_circle_rounded");
    case ToastKind::error:
      return QStringLiteral("error_rounded");
    case ToastKind::info:
      break;
  }
  return QStringLiteral("info_outline_rounded");
}

QVariantMap toastIconGlyph(ToastKind kind) {
  // The rounded error glyph has no replacement in any skin's map, so it is not among the mapped
  // stock names: it is named here by its code point.
  const std::optional<IconGlyph> stock =
      kind == ToastKind::error ? std::optional<IconGlyph>(IconGlyph{0xE000, kStockRoundIconFamily})
                               : stockIcon(toastIconName(kind).toStdString());
  if (!stock) return {};
  return remappedIconProperties(*stock);
}

std::optional<QColor> toastIconColor(ToastKind kind) {
  switch (kind) {
    case ToastKind::success:
      return QColor(0xFF34C759);
    case ToastKind::error:
      return QColor(0xFFFF5A52);
    case ToastKind::info:
      break;
  }
  return std::nullopt;
}

ToastHostState::ToastHostState(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

ToastHostState::~ToastHostState() {
  // The scheduled callback captures `this`, so it must not outlive the host.
  cancelHideTimer();
  if (toastHost() == this) setToastHost(nullptr);
}

void ToastHostState::mount() {
  // Comes before the mounted check, so calling `mount` again on a mounted host takes the slot back
  // from another one.
  setToastHost(this);
  if (mounted_) return;
  mounted_ = true;
  emit mountedChanged();
}

void ToastHostState::unmount() {
  cancelHideTimer();
  if (toastHost() == this) setToastHost(nullptr);
  if (!mounted_) return;
  mounted_ = false;
  // Remembered before the reset, so `toastChanged` goes out only if a toast was really dropped.
  // `mounted_` is already false by then, so a handler that presents a new toast is refused.
  const bool had = current_.has_value();
  current_.reset();
  if (had) emit toastChanged();
  emit mountedChanged();
}

void ToastHostState::cancelHideTimer() {
  if (hideTimer_) clock_.cancel(*hideTimer_);
  hideTimer_.reset();
}

bool ToastHostState::presentToast(const ToastRequest& request) {
  if (!mounted_) return false;
  // A background warning never pushes an ordinary toast off screen; that one's timer runs on.
  if (request.lowPriority && current_ && !current_->lowPriority) return false;
  // Without this the replaced toast's timer would run on and cut the new one short.
  cancelHideTimer();
  current_ = request;
  // Raised only for accepted toasts and not reset by `unmount`, so the first one has serial 1 and
  // a later mount goes on counting.
  ++serial_;
  emit toastChanged();
  hideTimer_ = clock_.schedule(request.duration, [this] {
    // This timer has just fired; forgetting its id first keeps `hideToast` from cancelling it.
    hideTimer_.reset();
    hideToast();
  });
  return true;
}

void ToastHostState::hideToast() {
  cancelHideTimer();
  if (!mounted_ || !current_) return;
  current_.reset();
  emit toastChanged();
}

void ToastHostState::cardTapped(int serial) {
  // A late tap on card 4 while toast 5 is showing does nothing.
  if (current_ && serial == serial_) hideToast();
}

QString ToastHostState::kindName() const {
  if (!current_) return QStringLiteral("info");
  // Cuts the ten characters of "ToastKind.", so "ToastKind.error" becomes "error"; the number must
  // follow that prefix.
  return toastKindText(current_->kind).mid(10);
}

QString ToastHostState::iconName() const {
  return toastIconName(current_ ? current_->kind : ToastKind::info);
}

QVariantMap ToastHostState::iconGlyph() const {
  return toastIconGlyph(current_ ? current_->kind : ToastKind::info);
}

QColor ToastHostState::iconColor() const {
  const std::optional<QColor> c = toastIconColor(current_ ? current_->kind : ToastKind::info);
  return c ? *c : QColor(Qt::transparent);
}

}  // namespace vusk::ui
