/*
 * Runs the log export behind the button and reports how it ended. A press starts the coroutine
 * detached; it raises the exporting flag, awaits the bundle hook and then touches the button only
 * after checking it again. The flag switches the label and also turns away a second press while
 * the first one waits.
 */
#include "shell/frame/diagnostic_export.h"

#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"

namespace vusk::shell {

namespace {
const Msg kExportLogs{"exportLogs", "Export logs"};
const Msg kExportingLogs{"exportingLogs", "Exporting..."};
const Msg kExported{"diagnosticLogsExported",
                    "Diagnostic logs exported, please share with support"};
const Msg kMaybeCancelled{"exportFailedMaybeCancelled",
                          "Export failed (you may have cancelled the save)"};
const Msg kExportFailed{"exportFailed", "Export failed"};

// The QPointer turns null when the button is destroyed, so this has to be asked again after a
// wait, before any use of the button.
bool stillOpen(const QPointer<DiagnosticExportButton>& button) {
  return button && button->dialogOpen();
}
}  // namespace

QString DiagnosticExportButton::label() const {
  return exporting_ ? kExportingLogs.text() : kExportLogs.text();
}

void DiagnosticExportButton::setExporting(bool on) {
  if (exporting_ == on) return;
  exporting_ = on;
  emit exportingChanged();
}

void DiagnosticExportButton::press() { startDetached(exportDiagnosticLogsAction(this)); }

QCoro::Task<void> exportDiagnosticLogsAction(QPointer<DiagnosticExportButton> button) {
  if (!button || button->exporting()) co_return;
  button->setExporting(true);
  try {
    // The throw lands in the catch below, so an unset hook ends as a failure toast and the flag is
    // lowered again.
    if (!button->hooks_.exportDiagnosticBundle)
      throw std::runtime_error("diagnostic export is not available");
    auto exporting = button->hooks_.exportDiagnosticBundle();
    const bool saved = co_await std::move(exporting);
    if (stillOpen(button)) {
      // A false result is not an exception: nothing was saved, perhaps because the user cancelled.
      if (saved)
        showSuccessToast(kExported.text());
      else
        showErrorToast(kMaybeCancelled.text());
    }
  } catch (...) {
    if (stillOpen(button))
      showErrorToast(kExportFailed.text() + QStringLiteral(": ") +
                     panel_api::friendlyErrorText(std::current_exception()));
  }
  if (stillOpen(button)) button->setExporting(false);
}

}  // namespace vusk::shell
