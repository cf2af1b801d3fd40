/*
 * Turns a caught failure into one text for the user and starts the dialog that shows it; the
 * exception_ptr overload unwraps the error and passes it to the std::exception one.
 */
#include "panel_api/account/friendly_error.h"

#include "foundation/error_text.h"
#include "foundation/toasts.h"
#include "l10n/app_locale.h"
#include "l10n/message_lookup.h"

namespace vusk::panel_api {

namespace {

// A function-local static exists before its first use, whatever the order of static
// initialisation. While it is empty, the foundation's mapping applies.
std::function<QString(const std::exception&)>& mapper() {
  static std::function<QString(const std::exception&)> m;
  return m;
}

}  // namespace

void setUserTextMapperForTest(std::function<QString(const std::exception&)> m) {
  mapper() = std::move(m);
}

QString friendlyErrorText(const std::exception& error) {
  try {
    if (mapper()) return mapper()(error);
    return errorTextForUser(error);
  } catch (...) {
    const QString rest = stripErrorCodeSuffix(QString::fromUtf8(error.what()));
    if (looksTechnical(rest)) return QStringLiteral("Network error");
    return rest;
  }
}

QString friendlyErrorText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return friendlyErrorText(e);
  } catch (...) {
  }
  // Reached with a null pointer and with a thrown value that is no std::exception, so neither has
  // a text to read.
  return QStringLiteral("Network error");
}

bool isChineseUi() {
  const QString name = defaultLocale();
  if (name.isEmpty()) return true;
  return name.toLower().startsWith(QStringLiteral("zh"));
}

QString defaultFailureTitle() { return sharedAppMessages().tip(); }

void showFailureDialog(const QString& title, const QString& text) {
  // Fire and forget: the caller does not wait for the dialog to close.
  auto task = showConfirmDialog(DialogText{.text = text}, title);
  Q_UNUSED(task);
}

}  // namespace vusk::panel_api
