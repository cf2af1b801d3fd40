#pragma once

// The network error dialog: a failed network action (a failed sign-in, mostly) in plain words.
// A connectivity check started by the opener runs while it is shown; once it finds a cause the
// message becomes a hint about it. It offers the technical details on demand and exports the
// diagnostic bundle for support, one export at a time. The same dialog serves every account
// page's connection failure.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "models/enums.h"
#include "panel_api/account/login_errors.h"
#include "panel_api/screen_actions/log_rows.h"

namespace vusk::screens::tools {

// What the connectivity check answered: its verdict and its one-line summary.
using DialogConnectivity = panel_api::ConnectivityReport;

struct NetworkErrorDialogInputs {
  // Empty: "Login Failed".
  QString title;
  QString message;
  std::optional<QString> detailText;
  // None when the failure was not a connection-level one.
  StartedPtr<DialogConnectivity> connectivityCheck;
  bool isCertificateError = false;
};

// The hint a verdict gives the user.
using VerdictHint = std::function<QString(NetVerdict)>;

// The view kind the root navigator shows this dialog with.
inline const QString kNetworkErrorDialogKind = QStringLiteral("networkErrorDialog");

class NetworkErrorDialogModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)
  Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY changed)
  Q_PROPERTY(QString detailsText READ detailsText NOTIFY changed)
  Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY changed)
  Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
  Q_PROPERTY(QString checkingText READ checkingText CONSTANT)
  Q_PROPERTY(QString detailsLabel READ detailsLabel CONSTANT)
  Q_PROPERTY(QString understandText READ understandText CONSTANT)
  Q_PROPERTY(QString exportText READ exportText NOTIFY changed)
 public:
  // `exporter` outlives the model.
  NetworkErrorDialogModel(NetworkErrorDialogInputs inputs, VerdictHint hint,
                          panel_api::DiagnosticExporter& exporter, QObject* parent = nullptr);
  ~NetworkErrorDialogModel() override;

  QString title() const { return title_; }
  QString message() const;
  bool checking() const { return checking_; }
  bool hasDetails() const { return !detailsText().isEmpty(); }
  QString detailsText() const;
  bool detailsOpen() const { return detailsOpen_; }
  bool exporting() const { return exporting_; }
  QString checkingText() const;
  QString detailsLabel() const;
  QString understandText() const;
  QString exportText() const;
  const std::optional<DialogConnectivity>& report() const { return report_; }
  bool shown() const { return shown_; }

  Q_INVOKABLE void toggleDetails();
  // "Export logs": a press while an export runs does nothing.
  Q_INVOKABLE void exportLogs();
  // "I Understand".
  Q_INVOKABLE void close();
  // The dialog is gone (closed or dismissed): late answers change nothing from here on.
  void markClosed();

 signals:
  void changed();
  void closeRequested();

 private:
  friend QCoro::Task<void> runDialogExport(QPointer<NetworkErrorDialogModel> model);

  QString title_;
  QString message_;
  std::optional<QString> detail_;
  StartedPtr<DialogConnectivity> check_;
  bool certificate_ = false;
  VerdictHint hint_;
  panel_api::DiagnosticExporter& exporter_;
  bool checking_ = false;
  std::optional<DialogConnectivity> report_;
  bool detailsOpen_ = false;
  bool exporting_ = false;
  bool shown_ = true;
};

// Shows the dialog on `navigator` and waits until it is closed.
QCoro::Task<void> showNetworkErrorDialog(RootNavigator& navigator, NetworkErrorDialogInputs inputs,
                                         VerdictHint hint, panel_api::DiagnosticExporter& exporter);

// The account pages' failure (title, message, detail, TLS flag and the running verdict check)
// as this dialog's inputs.
NetworkErrorDialogInputs networkErrorInputsFrom(
    const panel_api::LoginFailureDialogContent& content);

}  // namespace vusk::screens::tools
