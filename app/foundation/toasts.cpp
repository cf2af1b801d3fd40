/*
 * Turns short texts into toasts and confirm dialogs and hands them to whichever host and navigator
 * are registered at that moment. Toasts run synchronously: trim, swap technical wording, log, pick
 * a duration, post. Dialogs are coroutines that go from showConfirmDialog through showGlobalDialog
 * to showRootDialog, which suspends until the pushed route yields its value. Without a host or
 * navigator the calls still return, with false or an empty optional, so callers can run before the
 * interface exists.
 */
#include "foundation/toasts.h"

#include <QVariantList>
#include <algorithm>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/user_messages.h"

namespace vusk {

Millis toastDuration(ToastKind kind, const QString& text) {
  qint64 base = 2500;
  if (kind == ToastKind::success) base = 2000;
  if (kind == ToastKind::error) base = 3500;
  // Counts code points, not UTF-16 units, so an emoji outside the basic plane weighs one character
  // instead of two.
  const qint64 chars = static_cast<qint64>(text.toUcs4().size());
  const qint64 extra = std::clamp<qint64>(chars - 12, 0, 200);
  // An error of 40 characters gives extra = 28 and 3500 + 45 * 28 = 4760 ms; an info text reaches
  // the 6000 ms cap at 90 characters (2500 + 45 * 78 = 6010).
  return Millis(std::clamp<qint64>(base + 45 * extra, base, 6000));
}

GlobalNavigator& GlobalNavigator::instance() {
  static GlobalNavigator navigator;
  return navigator;
}

namespace {
ToastHost*& hostSlot() {
  static ToastHost* host = nullptr;
  return host;
}
}  // namespace

void setToastHost(ToastHost* host) { hostSlot() = host; }
ToastHost* toastHost() { return hostSlot(); }

bool showToast(const QString& rawText, std::optional<Millis> duration, bool lowPriority,
               ToastKind kind) {
  QString text = rawText.trimmed();
  if (text.isEmpty()) return false;
  if (looksTechnical(text)) {
    appLog(QStringLiteral("[toast] 原文未显示: ") + text);
    text = friendlyErrorText(text);
  }
  // Logged before the host is looked up, so the message leaves a trace even when no toast can
  // appear.
  appLog(text);
  // The default duration is measured on the text after a replacement, so it fits what the user
  // reads.
  const ToastRequest request{lowPriority, text, kind,
                             duration ? *duration : toastDuration(kind, text)};
  ToastHost* host = toastHost();
  if (!host) return false;
  // An exception from the host becomes false, the same result as a missing host.
  try {
    return host->showToastOnHost(request);
  } catch (...) {
    return false;
  }
}

bool showErrorToast(const QString& text) {
  return showToast(text, std::nullopt, false, ToastKind::error);
}

bool showSuccessToast(const QString& text) {
  return showToast(text, std::nullopt, false, ToastKind::success);
}

QCoro::Task<std::optional<QVariant>> showRootDialog(GlobalNavigator& navigator,
                                                    DialogContent content,
                                                    bool barrierDismissible) {
  RootNavigator* root = navigator.current();
  if (!root) co_return std::nullopt;
  const std::optional<QVariant> result =
      co_await root->pushDialog(std::move(content), barrierDismissible);
  co_return result;
}

QCoro::Task<std::optional<QVariant>> showGlobalDialog(DialogContent content,
                                                      bool barrierDismissible) {
  const std::optional<QVariant> result =
      co_await showRootDialog(GlobalNavigator::instance(), std::move(content), barrierDismissible);
  co_return result;
}

DialogContent confirmDialogContent(const DialogText& content, const QString& title, bool showCancel,
                                   const std::optional<QString>& confirmText) {
  DialogText shown = content;
  if (!shown.styled && looksTechnical(shown.text)) {
    appLog(QStringLiteral("[dialog] 原文未显示: ") + shown.text);
    shown.text = friendlyErrorText(shown.text);
  }
  QVariantList actions;
  if (showCancel) {
    actions.append(QVariantMap{{QStringLiteral("label"), userMessage("cancel", "Cancel")},
                               {QStringLiteral("result"), false}});
  }
  actions.append(QVariantMap{
      {QStringLiteral("label"), confirmText ? *confirmText : userMessage("confirm", "Confirm")},
      {QStringLiteral("result"), true}});
  return DialogContent{QStringLiteral("confirm"),
                       QVariantMap{{QStringLiteral("title"), title},
                                   {QStringLiteral("content"), shown.text},
                                   {QStringLiteral("contentStyled"), shown.styled},
                                   {QStringLiteral("width"), 300},
                                   {QStringLiteral("maxHeight"), 200},
                                   {QStringLiteral("actions"), actions}}};
}

QCoro::Task<std::optional<bool>> showConfirmDialog(DialogText content, QString title,
                                                   bool showCancel,
                                                   std::optional<QString> confirmText) {
  DialogContent dialog = confirmDialogContent(content, title, showCancel, confirmText);
  const std::optional<QVariant> result = co_await showGlobalDialog(std::move(dialog), true);
  // Only a real bool counts as an answer: a dismissed dialog, an invalid QVariant or a value such
  // as the string "true" yields none instead of being converted by toBool().
  if (!result || !result->isValid() || result->typeId() != QMetaType::Bool) co_return std::nullopt;
  co_return result->toBool();
}

}  // namespace vusk
