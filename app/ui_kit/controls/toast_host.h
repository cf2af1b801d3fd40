#pragma once

// The one toast host of the app: at most one toast on screen, each shown one numbered by a
// rising serial (the view keys its card by it), one hide timer on the injected clock. An
// ordinary toast replaces the visible one at once; a low-priority one is shown only over nothing
// or over another low-priority one. While mounted it is the process-wide host `showToast` posts
// to; tearing it down gives the slot back only when the slot still points to it.

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "foundation/clock.h"
#include "foundation/toasts.h"

namespace vusk::ui {

// Shown as "ToastKind.info", "ToastKind.success", "ToastKind.error".
QString toastKindText(ToastKind kind);
// The kind's stock icon name and its colour (none: the card's text colour at 85 %).
QString toastIconName(ToastKind kind);
// The kind's icon as drawn, through the active skin's icon style: {"glyph", "family", "mirror"}.
QVariantMap toastIconGlyph(ToastKind kind);
std::optional<QColor> toastIconColor(ToastKind kind);

class ToastHostState final : public QObject, public ToastHost {
  Q_OBJECT
  Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
  Q_PROPERTY(QString text READ text NOTIFY toastChanged)
  // "info", "success" or "error".
  Q_PROPERTY(QString kind READ kindName NOTIFY toastChanged)
  Q_PROPERTY(int serial READ serial NOTIFY toastChanged)
  Q_PROPERTY(QString iconName READ iconName NOTIFY toastChanged)
  Q_PROPERTY(QVariantMap iconGlyph READ iconGlyph NOTIFY toastChanged)
  // Transparent for a kind drawn in the card's text colour.
  Q_PROPERTY(QColor iconColor READ iconColor NOTIFY toastChanged)
  Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)
 public:
  explicit ToastHostState(Clock& clock, QObject* parent = nullptr);
  ~ToastHostState() override;

  // Takes the process-wide slot (the newest mounted host wins).
  void mount();
  // Cancels the timer, drops the toast and clears the slot when it still points here.
  void unmount();
  bool mounted() const { return mounted_; }

  // True when the toast is now on screen, false when refused.
  bool presentToast(const ToastRequest& request);
  bool showToastOnHost(const ToastRequest& request) override { return presentToast(request); }
  // Removes the current toast, if any.
  void hideToast();
  // A tap on the card shown for `serial`: hides it only while it is still the current one.
  Q_INVOKABLE void cardTapped(int serial);

  bool hasToast() const { return current_.has_value(); }
  QString text() const { return current_ ? current_->text : QString(); }
  QString kindName() const;
  int serial() const { return serial_; }
  QString iconName() const;
  QVariantMap iconGlyph() const;
  QColor iconColor() const;
  const std::optional<ToastRequest>& current() const { return current_; }
  bool hideTimerPending() const { return hideTimer_.has_value(); }

 signals:
  void toastChanged();
  void mountedChanged();

 private:
  void cancelHideTimer();

  Clock& clock_;
  bool mounted_ = false;
  std::optional<ToastRequest> current_;
  std::optional<Clock::TimerId> hideTimer_;
  int serial_ = 0;
};

}  // namespace vusk::ui
