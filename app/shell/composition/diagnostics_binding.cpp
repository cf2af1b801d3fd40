/*
 * Fills the diagnostic bundle's sources from process-wide objects and hands them to an exporter
 * that saves through a file export service. Caller-supplied functions are kept for listing log
 * files, log status and boot diagnostics, while the log start and flush, session log and package
 * version are overwritten. The exporter refers to the file service and the file service to a save
 * dialog, so they are built in the reverse of that order. A separate opener shows the network
 * error dialog with an exporter it borrows.
 */
#include "shell/composition/diagnostics_binding.h"

#include "foundation/app_directories.h"
#include "foundation/file_log_sink.h"
#include "foundation/logger.h"
#include "foundation/user_messages.h"
#include "screens/tools/diagnostics/connectivity_probe.h"
#include "screens/tools/diagnostics/log_files.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"

namespace vusk::shell {

using screens::tools::DiagnosticSources;

QCoro::Task<std::optional<QString>> NoFileSaveDialog::saveFile(QString, QString, QByteArray) {
  appLog(QStringLiteral("[diagnostics] 没有可用的保存对话框, 诊断包未保存"));
  co_return std::nullopt;
}

DiagnosticSources processDiagnosticSources(state::Container& container, DiagnosticSources checks) {
  DiagnosticSources s = std::move(checks);
  s.initLogSink = []() -> QCoro::Task<void> {
    QCoro::Task<void> starting = fileLogSinkInstance().initFileLogSink();
    co_await std::move(starting);
  };
  s.flushLogs = [] { fileLogSinkInstance().flushLogFileNow(); };
  // A function the caller already set wins; the process-wide sink only fills the gap.
  if (!s.listLogFiles)
    s.listLogFiles = [] { return screens::tools::listLogFiles(fileLogSinkInstance()); };
  if (!s.describeLogStatus)
    s.describeLogStatus = [] { return screens::tools::describeLogStatus(fileLogSinkInstance()); };
  if (!s.readBootDiagnostics) s.readBootDiagnostics = [] { return screens::tools::readBootDiagnostics(); };
  // The lambda keeps a bare pointer, so the container must live as long as these sources; the log
  // list is read when the bundle asks, not here.
  state::Container* held = &container;
  s.sessionLog = [held] { return held->read(holders::logsProvider).items; };
  s.packageVersion = []() -> std::optional<QString> {
    const PackageInfo& package = globalAppState().packageInfo;
    // The placeholder names no package: the boot has not read it yet.
    if (package.packageName.empty() || package.version.empty()) return std::nullopt;
    return QString::fromStdString(package.version);
  };
  return s;
}

DiagnosticBundleBinding::DiagnosticBundleBinding(Clock& clock, state::Container& container,
                                                 screens::tools::FileSaveDialog* saveDialog,
                                                 DiagnosticSources checks) {
  // A null dialog is replaced by one the binding owns. noDialog_ is declared before files_, so it
  // is destroyed after the service that refers to it.
  if (!saveDialog) {
    noDialog_ = std::make_unique<NoFileSaveDialog>();
    saveDialog = noDialog_.get();
  }
  files_ = std::make_unique<screens::tools::FileExportService>(
      *saveDialog, [] { return appDirectories().downloadsDir(); });
  exporter_ = std::make_unique<screens::tools::DiagnosticBundleExporter>(
      clock, processDiagnosticSources(container, std::move(checks)), *files_);
}

QUrl networkErrorDialogUrl() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/NetworkErrorDialog.qml"));
}

namespace {
QCoro::Task<void> openNetworkErrorDialog(GlobalNavigator& navigator,
                                         panel_api::LoginFailureDialogContent content,
                                         panel_api::DiagnosticExporter& exporter) {
  // Asked when the opener runs; with no root navigator at that moment the failure content is
  // dropped and nothing is shown.
  RootNavigator* shown = navigator.current();
  if (!shown) co_return;
  QCoro::Task<void> showing = screens::tools::showNetworkErrorDialog(
      *shown, screens::tools::networkErrorInputsFrom(content), screens::tools::connectivityHintText,
      exporter);
  co_await std::move(showing);
}
}  // namespace

panel_api::AccountErrorDialogOpener networkErrorDialogOpener(
    panel_api::DiagnosticExporter& exporter) {
  panel_api::DiagnosticExporter* held = &exporter;
  return [held](GlobalNavigator& navigator, panel_api::LoginFailureDialogContent content) {
    return openNetworkErrorDialog(navigator, std::move(content), *held);
  };
}

}  // namespace vusk::shell
