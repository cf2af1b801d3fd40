/*
 * Drives the update dialogs and the run behind "Update Now". The models give the views fixed texts
 * and a few live flags; their actions start coroutines that hold the model through a shared
 * pointer, so a view may go while work goes on. A run refreshes the update state, probes the link,
 * then either downloads with a progress dialog or hands the link to the browser. The container can
 * be destroyed during any wait, so the code after a wait tests a QPointer to it before using it or
 * its parts again. Only one run goes at a time, by the shared in-progress flag.
 */
#include "shell/update/update_dialogs.h"

#include <QPointer>
#include <QVariant>

#include "foundation/error_text.h"
#include "foundation/gate.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "shell/update/update_deps.h"
#include "shell/update/update_install.h"
#include "shell/update/update_notifier.h"
#include "shell/update/update_rules.h"

namespace vusk::update {

namespace {

constexpr Millis kRemoteConfigRefreshWait{5000};
constexpr Millis kRecheckWait{8000};

// Gives a void task a value, for startTask<bool> and valueWithin<bool>. With valueWithin a filled
// optional then means "it ended in time"; an exception still passes through the co_await.
QCoro::Task<bool> asFlag(QCoro::Task<void> task) {
  co_await std::move(task);
  co_return true;
}

// The shared pointer is a by-value parameter, so the coroutine frame owns the model until the
// route has gone, even when the caller drops its own.
QCoro::Task<bool> presentHeld(std::shared_ptr<UpdateDialogBase> dialog, RootNavigator* navigator,
                              QString kind, bool dismissible) {
  co_await dialog->present(*navigator, std::move(kind), dismissible);
  co_return true;
}

// Shows the failure dialog on the root navigator and leaves it to the user.
void showFailureDialog(const QString& errorText, const QString& fallbackUrl) {
  // Without a navigator there is nowhere to show the failure, and it is dropped silently.
  RootNavigator* navigator = GlobalNavigator::instance().current();
  if (!navigator) return;
  auto model = std::make_shared<UpdateFailureModel>(errorText, fallbackUrl);
  // The task is not awaited: the caller goes on while the dialog still stands.
  startTask<bool>(presentHeld(model, navigator, QStringLiteral("updateFailureDialog"), true));
}

// An UpdateInstallError carries text already made for the user; for the rest what() is decoded as
// UTF-8.
QString errorTextOf(const std::exception& e) {
  if (const auto* install = dynamic_cast<const UpdateInstallError*>(&e)) return install->message();
  return QString::fromStdString(e.what());
}

// Clears the "Update Now" flag on every way out of a run.
struct InProgressScope {
  InProgressScope() { setUpdateInProgress(true); }
  ~InProgressScope() { setUpdateInProgress(false); }
  // A copy would clear the flag when it died, while the first run was still going.
  InProgressScope(const InProgressScope&) = delete;
  InProgressScope& operator=(const InProgressScope&) = delete;
};

}  // namespace

// ---- the shared dialog base ----

void UpdateDialogBase::setOpen(bool open) {
  if (open_ == open) return;
  open_ = open;
  emit openChanged();
}

// Only asks: open_ stays true until present() sees the route end. A call before present() or after
// the route's end does nothing.
void UpdateDialogBase::requestClose() {
  if (open_) emit closeRequested();
}

QCoro::Task<void> UpdateDialogBase::present(RootNavigator& navigator, QString kind,
                                            bool barrierDismissible) {
  // The model can be destroyed while its route stands, so after the wait its members are touched
  // only through this pointer.
  QPointer<UpdateDialogBase> self(this);
  // Set before the push, since requestClose() drops requests while open_ is false.
  setOpen(true);
  DialogContent content{
      std::move(kind),
      {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(this))}}};
  auto pushed = navigator.pushDialog(std::move(content), barrierDismissible);
  co_await std::move(pushed);
  if (self) self->setOpen(false);
}

// ---- the update dialog ----

UpdateDialogModel::UpdateDialogModel(state::Container& container, UpdateCheckState state)
    : container_(container), state_(std::move(state)) {}

QString UpdateDialogModel::title() const {
  return state_.forceUpdate ? userMessage("updateCheckMustUpdate", "Important Update")
                            : userMessage("xboardNewVersionFound", "New version found");
}

QString UpdateDialogModel::contentTitle() const {
  return userMessage("xboardUpdateContent", "Update content:");
}

// Version 1.4.0 gives "v1.4.0"; a missing version leaves the bare "v".
QString UpdateDialogModel::versionText() const {
  return u'v' + state_.latestVersion.value_or(QString());
}

QString UpdateDialogModel::releaseNotes() const {
  const QString notes = state_.releaseNotes.value_or(QString());
  // Trimming only decides whether the notes are blank; notes with text are returned with their own
  // spacing and line breaks.
  return notes.trimmed().isEmpty()
             ? userMessage("noReleaseNotes", "No release notes for this version.")
             : notes;
}

QString UpdateDialogModel::digestLine() const {
  const QString digest = state_.sha256.value_or(QString()).trimmed();
  if (digest.isEmpty()) return QString();
  // For display only: a digest starting 0123456789abcdef shows as "SHA-256: 0123456789ab…". The
  // check of the download uses the whole digest.
  return QStringLiteral("SHA-256: ") + digest.left(12) + QStringLiteral("…");
}

QString UpdateDialogModel::updateNowText() const {
  return userMessage("xboardUpdateNow", "Update Now");
}

QString UpdateDialogModel::laterText() const {
  return userMessage("xboardHandleLater", "Handle later");
}

void UpdateDialogModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged();
}

// shared_from_this() keeps the model alive for the whole run, which outlasts this call.
void UpdateDialogModel::updateNow() {
  startTask<bool>(asFlag(startUpdateNow(container_, shared_from_this())));
}

void UpdateDialogModel::later() {
  startTask<bool>(asFlag(dismissUpdate(container_, shared_from_this())));
}

std::shared_ptr<UpdateDialogModel> makeUpdateDialog(state::Container& container,
                                                    UpdateCheckState state) {
  // The model must be owned by a shared_ptr: updateNow() and later() call shared_from_this(),
  // which throws on an object that is not.
  return std::make_shared<UpdateDialogModel>(container, std::move(state));
}

QCoro::Task<void> presentUpdateDialog(RootNavigator& navigator,
                                      std::shared_ptr<UpdateDialogModel> dialog) {
  // A forced update cannot be dismissed by the barrier, and showLater() is false for it as well.
  const bool dismissible = !dialog->forced();
  co_await dialog->present(navigator, QStringLiteral("updateDialog"), dismissible);
}

void closeUpdateDialog(UpdateDialogModel& dialog) { dialog.requestClose(); }

// ---- the progress dialog ----

QString UpdateProgressModel::statusText() const { return progressStatusText(progress_); }

QString UpdateProgressModel::cancelText() const { return userMessage("cancel", "Cancel"); }

void UpdateProgressModel::report(double progress) {
  if (finished_) return;
  // With an unknown size each chunk reports -1, which is also the starting value, so no signal
  // goes out. A step from 0.25 to 0.26 does emit.
  if (progress == progress_) return;
  progress_ = progress;
  emit progressChanged();
}

void UpdateProgressModel::cancel() {
  // Only the token is cancelled here. The dialog closes when the download has ended and
  // downloadWithProgress() asks for it.
  if (token_) token_->cancel();
}

// ---- the failure dialog ----

QString UpdateFailureModel::title() const {
  return userMessage("updDownloadFailed", "Update download failed");
}

QString UpdateFailureModel::detailText() const {
  return userMessage("upgradeFailedDetail", "Upgrade failed: {1}\nPlease contact support",
                     friendlyErrorText(errorText_)) +
         QStringLiteral("\n\n") +
         userMessage("updBrowserFallbackHint",
                     "In-app download failed. You can download and install it manually in a "
                     "browser.");
}

QString UpdateFailureModel::laterText() const {
  return userMessage("xboardHandleLater", "Handle later");
}

QString UpdateFailureModel::browserText() const {
  return userMessage("updOpenInBrowser", "Download in browser");
}

void UpdateFailureModel::openInBrowser() {
  requestClose();
  try {
    openUpdateInBrowser(fallbackUrl_);
  } catch (...) {
    // the user still has the link's failure text; nothing more to do here
  }
}

// ---- the road ----

QCoro::Task<UpdateCheckState> refreshUpdateBeforeInstall(state::Container& container,
                                                         UpdateCheckState shown) {
  // The container (and the parts wired into it) may go while a wait runs: each step after one
  // checks it first, and a road whose container went keeps what was shown.
  const QPointer<state::Container> alive(&container);
  const UpdateDeps& deps = updateDeps(container);
  Clock& clock = *deps.clock;
  {
    // The result is ignored: the check below runs with whatever configuration is there. At worst
    // the two waits add up to 13 s.
    auto refreshed = valueWithin<bool>(asFlag(deps.remoteConfig->refreshRemoteConfigNow()), clock,
                                       kRemoteConfigRefreshWait);
    co_await std::move(refreshed);  // a failure or a time-out is no reason to stop
  }
  if (!alive) co_return shown;
  UpdateCheckState s = shown;
  auto checked = valueWithin<bool>(asFlag(checkForUpdate(container)), clock, kRecheckWait);
  const std::optional<bool> done = co_await std::move(checked);
  if (!alive) co_return shown;
  // Tests whether the optional is filled, not its flag. A check that failed or ran out of time
  // leaves s as the state the user was shown.
  if (done) s = pickRefreshedUpdateState(updateCheckState(container), shown);
  const QString latest = s.latestVersion.value_or(QString());
  // The toast needs a known version that differs from the shown one: 1.4.0 shown and 1.5.0 found
  // gives a toast, 1.4.0 twice gives none.
  if (!latest.isEmpty() && latest != shown.latestVersion.value_or(QString()))
    showToast(userMessage("updUsingLatest", "Found a newer version: v{1}", latest));
  co_return s;
}

QCoro::Task<bool> downloadWithProgress(state::Container& container, UpdateCheckState state) {
  const UpdateDeps& deps = updateDeps(container);
  // One token for three parties: the dialog's Cancel, the end of the container, and the download
  // that listens to it.
  DownloadCancelTokenPtr token = newCancelToken();
  auto progress = std::make_shared<UpdateProgressModel>(token);
  StartedPtr<bool> shown;
  // Without a navigator the download still runs, only with no dialog; shown then stays null and is
  // not awaited below.
  if (RootNavigator* navigator = GlobalNavigator::instance().current())
    shown = startTask<bool>(
        presentHeld(progress, navigator, QStringLiteral("updateProgressDialog"), false));

  DownloadRequest request;
  request.clock = deps.clock;
  request.prefs = deps.prefs;
  request.connection = deps.connection;
  request.cancel = token;
  request.sha256 = state.sha256.value_or(QString());
  // A weak pointer, so the callback does not keep the model alive and a report to a model that has
  // gone is dropped.
  request.progress = [weak = std::weak_ptr<UpdateProgressModel>(progress)](double p) {
    if (auto m = weak.lock()) m->report(p);
  };
  request.url = state.updateUrl.value_or(QString()).trimmed();
  request.appVersion = deps.appVersion;
  request.buildNumber = deps.buildNumber;
  request.tempDir = deps.tempDir;
  request.trustedRoots = deps.trustedRoots;

  // A container that goes during the download (the app quits) ends it as cancelled: the parts
  // the download reports to go with it.
  QObject watch;
  // watch is the connection's context object. It dies with this coroutine's frame, which ends the
  // connection, so a container destroyed later no longer reaches the token.
  QObject::connect(&container, &QObject::destroyed, &watch, [token] { token->cancel(); });
  bool completed = false;
  std::exception_ptr held;
  try {
    auto download = downloadUpdate(std::move(request));
    co_await std::move(download);
    completed = true;
  } catch (const UpdateDownloadCancelled&) {
    completed = false;
  } catch (...) {
    // C++ allows no co_await inside a handler, so the failure is kept, the dialog is closed and
    // awaited below, and only then is it rethrown.
    held = std::current_exception();
  }
  // Comes before the close request, so a late report cannot move a dialog that is going away.
  progress->finish();
  progress->requestClose();
  // Waits for the route to go, so a failure dialog shown by the caller is not pushed on top of the
  // progress dialog.
  if (shown) co_await awaitEnded<bool>(shown);
  if (held) std::rethrow_exception(held);
  co_return completed;
}

QCoro::Task<void> dismissUpdate(state::Container& container,
                                std::shared_ptr<UpdateDialogModel> dialog) {
  const QString latest = dialog->state().latestVersion.value_or(QString());
  // Without a version there is nothing to remember, and the dialog just closes.
  if (!latest.isEmpty()) {
    try {
      const QPointer<state::Container> alive(&container);
      const UpdateDeps& deps = updateDeps(container);
      PreferencesStore* prefs = deps.prefs;
      Clock* clock = deps.clock;
      co_await prefs->prefsSetString(QString::fromLatin1(prefkey::kUpdateDismissedVersion), latest);
      // The clock and the store come from the container's parts, so the time is written only if
      // the container outlived the first write.
      if (alive)
        co_await prefs->prefsSetInt(QString::fromLatin1(prefkey::kUpdateDismissedAt),
                                    clock->nowMs());
    } catch (...) {
      // the dismissal is a courtesy: the dialog still closes
    }
  }
  dialog->requestClose();
}

QCoro::Task<void> startUpdateNow(state::Container& container,
                                 std::shared_ptr<UpdateDialogModel> dialog) {
  // Must come before InProgressScope, which sets the very flag tested here. A second press during
  // a run ends here and leaves the first run's flag alone.
  if (updateInProgress()) co_return;
  InProgressScope running;
  dialog->setBusy(true);
  // Clears busy on every way out, exceptions included. Declared after running, it is destroyed
  // first, so the button is released before the in-progress flag falls.
  struct BusyOff {
    std::shared_ptr<UpdateDialogModel> d;
    ~BusyOff() { d->setBusy(false); }
  } busyOff{dialog};

  const QPointer<state::Container> alive(&container);
  const UpdateDeps& deps = updateDeps(container);
  Clock& clock = *deps.clock;
  // A copy, since the probe needs the roots after a wait and deps may not outlast the container.
  const std::optional<QList<QSslCertificate>> roots = deps.trustedRoots;
  auto refreshing = refreshUpdateBeforeInstall(container, dialog->state());
  const UpdateCheckState s = co_await std::move(refreshing);
  // The user may have closed the dialog during the refresh; that ends the run before anything is
  // fetched or opened.
  if (!alive || !dialog->isOpen()) co_return;

  const QString url = s.updateUrl.value_or(QString()).trimmed();
  if (!url.isEmpty()) {
    try {
      // Code from the network runs only when its digest is known: without one the link goes
      // to the browser, as a link that is no installer does.
      const bool digestKnown = !s.sha256.value_or(QString()).trimmed().isEmpty();
      bool installer = false;
      if (digestKnown) {
        auto probing = probeInstallerUrl(clock, url, roots);
        installer = co_await std::move(probing);
        if (!alive || !dialog->isOpen()) co_return;
      }
      if (installer) {
        auto downloading = downloadWithProgress(container, s);
        const bool done = co_await std::move(downloading);
        if (!done) co_return;  // cancelled: the update dialog stays
      } else {
        openUpdateInBrowser(url);
      }
    } catch (const std::exception& e) {
      // A failure is reported only while the update dialog stands; once the user has left it, the
      // run ends quietly.
      if (dialog->isOpen()) {
        const QString text = errorTextOf(e);
        const QString invalid = userMessage(
            "updPackageInvalid",
            "The downloaded file is not an installer. The download link may have expired, "
            "please contact support.");
        // The kind of failure is told by its text, so the message above must match the one
        // downloadUpdate() throws, word for word. For that failure the link is left empty, which
        // hides the browser button.
        showFailureDialog(text, text.contains(invalid) ? QString() : url);
      }
      // The update dialog stays open, so the user can try again.
      co_return;
    }
  }
  // Reached after the installer or browser was opened, or when there was no link at all. A forced
  // dialog stays up even then.
  if (!dialog->forced()) dialog->requestClose();
}

}  // namespace vusk::update
