/*
 * Builds the failure text that toasts add after their own wording and asks the user to confirm
 * actions that cannot be undone. An error passes through panelErrorDetail, where an SDK error's
 * message goes through sanitizeErrorText, and withPanelDetail joins the outcome to the base text.
 * The confirmation starts from the shared dialog content and marks its last action as destructive
 * before showing it.
 */
#include "panel_api/user_centre/page_texts.h"

#include "foundation/error_text.h"
#include "panel/panel_http.h"
#include "panel_api/account/friendly_error.h"

namespace vusk::panel_api {

QString sanitizeErrorText(const QString& text) {
  return looksTechnical(text) ? vusk::friendlyErrorText(text) : text;
}

std::optional<QString> panelErrorDetail(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const board::SdkError& e) {
    return sanitizeErrorText(e.message());
  } catch (...) {
  }
  return std::nullopt;
}

QString withPanelDetail(const QString& base, std::exception_ptr error) {
  const std::optional<QString> detail = panelErrorDetail(error);
  return detail && !detail->isEmpty() ? base + QStringLiteral(": ") + *detail : base;
}

}  // namespace vusk::panel_api

#include <QVariantList>
#include <QVariantMap>

#include "foundation/toasts.h"
#include "foundation/user_messages.h"

namespace vusk::panel_api {

QCoro::Task<bool> confirmDestructive(QString title, QString body, QString confirmText) {
  DialogContent dialog = confirmDialogContent(DialogText{body}, title, true, confirmText);
  // toList and toMap give copies, so the changed map goes back into the list and the list back
  // into the properties.
  QVariantList actions = dialog.properties.value(QStringLiteral("actions")).toList();
  if (!actions.isEmpty()) {
    QVariantMap last = actions.last().toMap();
    last.insert(QStringLiteral("destructive"), true);
    actions.last() = last;
  }
  dialog.properties.insert(QStringLiteral("actions"), actions);
  const std::optional<QVariant> result = co_await showGlobalDialog(std::move(dialog), true);
  // A dialog closed without a value, or with one that is not a bool, counts as not confirmed.
  co_return result && result->isValid() && result->typeId() == QMetaType::Bool && result->toBool();
}

}  // namespace vusk::panel_api
