/*
 * Holds the state behind one network error dialog and drives its two background jobs, the
 * connectivity check and the log export. showNetworkErrorDialog creates the model, hands it to the
 * navigator and disposes of it when the dialog ends. The constructor attaches to the check, whose
 * report then changes what message() and detailsText() return. shown_ ties these paths together:
 * it starts true, markClosed() clears it for good, and results that arrive later are dropped.
 */
#include "screens/tools/diagnostics/network_error_dialog.h"

#include <QPointer>
#include <QVariant>

#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/account/login_errors.h"
#include "panel_api/client/reachability.h"
#include "panel_api/user_centre/page_texts.h"

namespace vusk::screens::tools {

NetworkErrorDialogModel::NetworkErrorDialogModel(NetworkErrorDialogInputs inputs, VerdictHint hint,
                                                 panel_api::DiagnosticExporter& exporter,
                                                 QObject* parent)
    : QObject(parent),
      title_(inputs.title.isEmpty() ? panel_api::loginFailedTitle() : inputs.title),
      message_(std::move(inputs.message)),
      detail_(std::move(inputs.detailText)),
      check_(std::move(inputs.connectivityCheck)),
      certificate_(inputs.isCertificateError),
      hint_(std::move(hint)),
      exporter_(exporter) {
  // Without a check, checking_ stays false and report_ stays none, so message() keeps returning
  // the plain text.
  if (!check_) return;
  // The error views' rule: checking until the check ends, then its report while shown.
  panel_api::CheckedView<DialogConnectivity> view;
  view.mounted = this;
  // Stores the report without a signal; of these two callbacks only setChecking emits changed.
  view.showVerdict = [this](DialogConnectivity report) {
    if (shown_) report_ = std::move(report);
  };
  view.setChecking = [this](bool on) {
    if (!shown_) return;
    checking_ = on;
    emit changed();
  };
  startDetached(panel_api::startErrorViewProbe<DialogConnectivity>(resultOf(check_), view));
}

NetworkErrorDialogModel::~NetworkErrorDialogModel() = default;

// Worked out afresh on each read. The order of the tests matters: offline and hijacked give their
// hint even for a certificate error, because they are tested before certificate_ is looked at.
QString NetworkErrorDialogModel::message() const {
  const QString plain = panel_api::sanitizeErrorText(message_);
  if (!report_ || !hint_) return plain;
  const NetVerdict verdict = report_->verdict;
  if (verdict == NetVerdict::offline || verdict == NetVerdict::hijacked) return hint_(verdict);
  // The panel answers now: the network does not explain the failure.
  if (verdict == NetVerdict::serverReachable) return plain;
  // For the remaining verdicts a certificate error keeps its own message, while other failures get
  // the hint.
  return certificate_ ? plain : hint_(verdict);
}

// Empty parts are skipped, so a summary without a detail gives one line and no stray newline.
// hasDetails() depends on this text being empty when there is nothing to show.
QString NetworkErrorDialogModel::detailsText() const {
  QStringList parts;
  if (detail_ && !detail_->isEmpty()) parts << *detail_;
  if (report_ && !report_->summary.isEmpty()) parts << report_->summary;
  return parts.join(QLatin1Char('\n'));
}

QString NetworkErrorDialogModel::checkingText() const {
  return userMessage("netDiagChecking", "Checking network…");
}
QString NetworkErrorDialogModel::detailsLabel() const {
  return userMessage("netDiagDetails", "Details");
}
QString NetworkErrorDialogModel::understandText() const {
  return userMessage("iUnderstand", "I Understand");
}
QString NetworkErrorDialogModel::exportText() const {
  return exporting_ ? userMessage("exportingLogs", "Exporting...")
                    : userMessage("exportLogs", "Export logs");
}

void NetworkErrorDialogModel::toggleDetails() {
  detailsOpen_ = !detailsOpen_;
  emit changed();
}

QCoro::Task<void> runDialogExport(QPointer<NetworkErrorDialogModel> model) {
  // Taken before the first co_await, because the model can be deleted while the export runs; the
  // exporter outlives it.
  panel_api::DiagnosticExporter* exporter = &model->exporter_;
  // Three outcomes: true for a saved bundle, false for one that was not saved, none when an
  // exception left its text in failure.
  std::optional<bool> saved;
  QString failure;
  try {
    QCoro::Task<bool> exporting = exporter->exportDiagnosticBundle();
    saved = co_await std::move(exporting);
  } catch (...) {
    failure = panel_api::friendlyErrorText(std::current_exception());
  }
  // Closed meanwhile: nothing on screen changes, no toast either.
  if (!model || !model->shown_) co_return;
  if (saved && *saved)
    showSuccessToast(userMessage("diagnosticLogsExported",
                                 "Diagnostic logs exported, please share with support"));
  else if (saved)
    showErrorToast(userMessage("exportFailedMaybeCancelled",
                               "Export failed (you may have cancelled the save)"));
  else
    showErrorToast(userMessage("exportFailed", "Export failed") + QStringLiteral(": ") + failure);
  model->exporting_ = false;
  emit model->changed();
}

void NetworkErrorDialogModel::exportLogs() {
  if (exporting_ || !shown_) return;
  // Set before the task starts, so a second press is already turned away and exportText() shows
  // the running state.
  exporting_ = true;
  emit changed();
  startDetached(runDialogExport(QPointer<NetworkErrorDialogModel>(this)));
}

void NetworkErrorDialogModel::close() {
  emit closeRequested();
  markClosed();
}

void NetworkErrorDialogModel::markClosed() { shown_ = false; }

QCoro::Task<void> showNetworkErrorDialog(RootNavigator& navigator, NetworkErrorDialogInputs inputs,
                                         VerdictHint hint,
                                         panel_api::DiagnosticExporter& exporter) {
  auto* model = new NetworkErrorDialogModel(std::move(inputs), std::move(hint), exporter);
  // The model has no parent, so this function must delete it; the guarded pointer covers a model
  // destroyed while the dialog was up.
  QPointer<NetworkErrorDialogModel> held(model);
  DialogContent content;
  content.kind = kNetworkErrorDialogKind;
  content.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
  QCoro::Task<std::optional<QVariant>> showing = navigator.pushDialog(std::move(content), true);
  co_await std::move(showing);
  if (held) {
    held->markClosed();
    // Deletion waits for the event loop, so a close() still on the call stack can finish its own
    // markClosed() on a live object.
    held->deleteLater();
  }
}

NetworkErrorDialogInputs networkErrorInputsFrom(
    const panel_api::LoginFailureDialogContent& content) {
  NetworkErrorDialogInputs in;
  in.title = content.title;
  in.message = content.message;
  in.detailText = content.detail;
  in.isCertificateError = content.tlsFlag;
  in.connectivityCheck = content.connectivityReport;
  return in;
}

}  // namespace vusk::screens::tools
