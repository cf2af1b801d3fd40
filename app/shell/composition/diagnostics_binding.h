#pragma once

// The diagnostic bundle's export bound to its sources in this process: the process-wide log
// writer (its start, flush and files), the in-app log list and the package version. The
// connection self-check and the log writer's and core's reports come through `checks`.

#include <QUrl>
#include <memory>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/account/account_action_error.h"
#include "screens/tools/diagnostics/diagnostic_bundle.h"
#include "screens/tools/diagnostics/network_error_dialog.h"

namespace vusk::shell {

// The save dialog used while the runner provides none: it saves nothing and says so in the log.
class NoFileSaveDialog final : public screens::tools::FileSaveDialog {
 public:
  QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QString startFolder,
                                               QByteArray bytes) override;
};

// `checks` brings the self-check, the log status, the core's snapshot and the boot
// diagnostics (any left unset gives nothing); the rest is filled from the process.
screens::tools::DiagnosticSources processDiagnosticSources(
    state::Container& container, screens::tools::DiagnosticSources checks = {});

class DiagnosticBundleBinding {
 public:
  // `clock` and `container` outlive the binding; null `saveDialog`: NoFileSaveDialog.
  DiagnosticBundleBinding(Clock& clock, state::Container& container,
                          screens::tools::FileSaveDialog* saveDialog,
                          screens::tools::DiagnosticSources checks = {});

  screens::tools::DiagnosticBundleExporter& exporter() { return *exporter_; }

 private:
  std::unique_ptr<NoFileSaveDialog> noDialog_;
  std::unique_ptr<screens::tools::FileExportService> files_;
  std::unique_ptr<screens::tools::DiagnosticBundleExporter> exporter_;
};

// qrc:/Vusk/Screens/Tools/qml/NetworkErrorDialog.qml
QUrl networkErrorDialogUrl();

// The account pages' error dialog: the network error dialog with its log export over
// `exporter` (which outlives every dialog it opens).
panel_api::AccountErrorDialogOpener networkErrorDialogOpener(
    panel_api::DiagnosticExporter& exporter);

}  // namespace vusk::shell
