#pragma once

// The "Export logs" button of the network-check dialog: one export at a time, the button reading
// "Exporting..." meanwhile, and a toast with the outcome while the dialog is still open.

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "settings_actions/settings_actions.h"

namespace vusk::shell {

class DiagnosticExportButton : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
  Q_PROPERTY(QString label READ label NOTIFY exportingChanged)
 public:
  // `hooks` outlives the button; its exportDiagnosticBundle builds and saves the archive.
  explicit DiagnosticExportButton(const SettingsActionHooks& hooks, QObject* parent = nullptr)
      : QObject(parent), hooks_(hooks) {}

  bool exporting() const { return exporting_; }
  QString label() const;
  // The dialog went away: an export still running ends without a toast.
  void closeDialog() { open_ = false; }
  bool dialogOpen() const { return open_; }

  // The button's press: starts exportDiagnosticLogsAction without waiting.
  Q_INVOKABLE void press();

 signals:
  void exportingChanged();

 private:
  friend QCoro::Task<void> exportDiagnosticLogsAction(QPointer<DiagnosticExportButton> button);
  void setExporting(bool on);

  const SettingsActionHooks& hooks_;
  bool exporting_ = false;
  bool open_ = true;
};

// The export itself; nothing when one is already running. The button may be destroyed while it
// waits (the dialog closed): then it ends quietly.
QCoro::Task<void> exportDiagnosticLogsAction(QPointer<DiagnosticExportButton> button);

}  // namespace vusk::shell
