/*
 * Writes text to the system clipboard, or throws when there is none.
 */
#include "screens/account/payment/payment_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "panel/panel_errors.h"

namespace vusk::screens::account {

void SystemClipboardWriter::setClipboardText(const QString& text) {
  // The clipboard belongs to QGuiApplication, so the instance's type is checked first; a plain
  // QCoreApplication, or no instance, gives null.
  QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::clipboard()
                              : nullptr;
  if (!clipboard) throw board::StateError(QStringLiteral("no clipboard in this process"));
  clipboard->setText(text);
}

}  // namespace vusk::screens::account
