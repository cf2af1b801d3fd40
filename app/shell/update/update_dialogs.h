#pragma once

// The view-models of the update dialog, the download progress dialog and the download failure
// dialog, and the "Update Now" road that uses them.
//
// Each dialog goes to the navigator as DialogContent whose kind names its QML view
// ("updateDialog", "updateProgressDialog", "updateFailureDialog", files of the Vusk.Shell
// module) and whose property "model" holds its view-model. The navigator pops the route when the
// model emits closeRequested(); the route's end (by that, by the barrier or by back) is what
// the presentation awaits. The views read their model as a plain object: the shell's QML module
// has no plug-in, so the models are handed over as values rather than registered as types.

#include <QObject>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/toasts.h"
#include "net/cancel_signal.h"
#include "shell/update/update_check.h"

namespace vusk::update {

// What the dialog models share: open while their route stands, a request to close it.
class UpdateDialogBase : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
 public:
  bool isOpen() const { return open_; }
  // Asks the navigator to pop the route (nothing when it is not open).
  Q_INVOKABLE void requestClose();

  // Pushes the route and completes when it has gone.
  QCoro::Task<void> present(RootNavigator& navigator, QString kind, bool barrierDismissible);

 signals:
  void openChanged();
  void closeRequested();

 protected:
  void setOpen(bool open);

 private:
  bool open_ = false;
};

class UpdateDialogModel : public UpdateDialogBase,
                          public std::enable_shared_from_this<UpdateDialogModel> {
  Q_OBJECT
  Q_PROPERTY(bool forced READ forced CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString contentTitle READ contentTitle CONSTANT)
  Q_PROPERTY(QString versionText READ versionText CONSTANT)
  Q_PROPERTY(QString releaseNotes READ releaseNotes CONSTANT)
  Q_PROPERTY(QString digestLine READ digestLine CONSTANT)
  Q_PROPERTY(QString updateNowText READ updateNowText CONSTANT)
  Q_PROPERTY(QString laterText READ laterText CONSTANT)
  Q_PROPERTY(bool showLater READ showLater CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
 public:
  UpdateDialogModel(state::Container& container, UpdateCheckState state);

  const UpdateCheckState& state() const { return state_; }
  state::Container& container() const { return container_; }
  bool forced() const { return state_.forceUpdate; }
  QString title() const;
  QString contentTitle() const;
  QString versionText() const;
  QString releaseNotes() const;
  // "SHA-256: " and the first 12 characters of the digest and "…"; empty without a digest.
  QString digestLine() const;
  QString updateNowText() const;
  QString laterText() const;
  bool showLater() const { return !state_.forceUpdate; }
  bool busy() const { return busy_; }
  void setBusy(bool busy);

  Q_INVOKABLE void updateNow();
  Q_INVOKABLE void later();

 signals:
  void busyChanged();

 private:
  state::Container& container_;
  UpdateCheckState state_;
  bool busy_ = false;
};

class UpdateProgressModel : public UpdateDialogBase {
  Q_OBJECT
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
  Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY progressChanged)
  Q_PROPERTY(QString statusText READ statusText NOTIFY progressChanged)
  Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
 public:
  explicit UpdateProgressModel(DownloadCancelTokenPtr token) : token_(std::move(token)) {}
  double progress() const { return progress_; }
  // A report below 0 or not a number: the size is not known.
  bool indeterminate() const { return !(progress_ >= 0); }
  QString statusText() const;
  QString cancelText() const;
  // Reports after the run is over are ignored.
  void report(double progress);
  void finish() { finished_ = true; }

  Q_INVOKABLE void cancel();

 signals:
  void progressChanged();

 private:
  DownloadCancelTokenPtr token_;
  double progress_ = -1;
  bool finished_ = false;
};

class UpdateFailureModel : public UpdateDialogBase {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString detailText READ detailText CONSTANT)
  Q_PROPERTY(QString laterText READ laterText CONSTANT)
  Q_PROPERTY(QString browserText READ browserText CONSTANT)
  Q_PROPERTY(bool showBrowser READ showBrowser CONSTANT)
 public:
  UpdateFailureModel(QString errorText, QString fallbackUrl)
      : errorText_(std::move(errorText)), fallbackUrl_(std::move(fallbackUrl)) {}
  QString title() const;
  QString detailText() const;
  QString laterText() const;
  QString browserText() const;
  bool showBrowser() const { return !fallbackUrl_.isEmpty(); }
  const QString& fallbackUrl() const { return fallbackUrl_; }

  Q_INVOKABLE void later() { requestClose(); }
  // Closes the dialog and opens the fallback link; a failure to open is ignored.
  Q_INVOKABLE void openInBrowser();

 private:
  QString errorText_;
  QString fallbackUrl_;
};

// The "Update Now" steps, as the dialog's action runs them.
// The refreshed state: the remote configuration within 5 s, the check within 8 s.
QCoro::Task<UpdateCheckState> refreshUpdateBeforeInstall(state::Container& container,
                                                         UpdateCheckState shown);
// Shows the progress dialog on the root navigator while the download runs; false when it was
// cancelled. Rethrows the download's failures.
QCoro::Task<bool> downloadWithProgress(state::Container& container, UpdateCheckState state);

}  // namespace vusk::update
