#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk {

// The entry points that tell the user about outcomes from any code. They post to interfaces
// that the UI kit implements (the toast host and the root navigator); until it is mounted,
// toasts yield false and dialogs none. A text that looks technical is logged and replaced by
// the friendly error text before it reaches the user.

enum class ToastKind { info, success, error };

struct ToastRequest {
  bool lowPriority = false;
  QString text;
  ToastKind kind = ToastKind::info;
  Millis duration{0};
  bool operator==(const ToastRequest&) const = default;
};

// 2500 ms (info), 2000 ms (success), 3500 ms (error), plus 45 ms per character beyond the first
// 12 (at most 200 counted), within the base and 6000 ms.
Millis toastDuration(ToastKind kind, const QString& text);

class ToastHost {
 public:
  virtual ~ToastHost() = default;
  // True when the toast was shown.
  virtual bool showToastOnHost(const ToastRequest& request) = 0;
};

// What a dialog shows: the UI kit picks the view by `kind` and fills it from `properties`.
struct DialogContent {
  QString kind;
  QVariantMap properties;
};

// The root navigator of the app, implemented by the UI kit.
class RootNavigator {
 public:
  virtual ~RootNavigator() = default;
  // Pushes a dialog route (black barrier at 38% over a blurred page, fade in 150 ms, out 75 ms)
  // and yields the value it is popped with (none when dismissed).
  virtual QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                          bool barrierDismissible) = 0;
};

// Holds the app's root navigator; the shell mounts it, code without a view reaches it here.
class GlobalNavigator {
 public:
  static GlobalNavigator& instance();
  void mount(RootNavigator* navigator) { navigator_ = navigator; }
  void unmount(RootNavigator* navigator) {
    if (navigator_ == navigator) navigator_ = nullptr;
  }
  RootNavigator* current() const { return navigator_; }

 private:
  RootNavigator* navigator_ = nullptr;
};

void setToastHost(ToastHost* host);
ToastHost* toastHost();

bool showToast(const QString& text, std::optional<Millis> duration = std::nullopt,
               bool lowPriority = false, ToastKind kind = ToastKind::info);
bool showErrorToast(const QString& text);
bool showSuccessToast(const QString& text);

QCoro::Task<std::optional<QVariant>> showRootDialog(GlobalNavigator& navigator,
                                                    DialogContent content,
                                                    bool barrierDismissible = true);
QCoro::Task<std::optional<QVariant>> showGlobalDialog(DialogContent content,
                                                      bool barrierDismissible = true);

// The confirm dialog's content: plain text, or styled (rich) text shown as given.
struct DialogText {
  QString text;
  bool styled = false;
};

// The confirm dialog sent to the navigator: kind "confirm" with the properties "title",
// "content", "contentStyled", "width" (300), "maxHeight" (200) and "actions" (a list of maps
// {"label", "result"}: cancel -> false first when shown, then confirm -> true).
DialogContent confirmDialogContent(const DialogText& content, const QString& title, bool showCancel,
                                   const std::optional<QString>& confirmText);
// True (confirmed), false (cancelled) or none (dismissed, or no navigator).
QCoro::Task<std::optional<bool>> showConfirmDialog(
    DialogText content, QString title, bool showCancel = true,
    std::optional<QString> confirmText = std::nullopt);

}  // namespace vusk
