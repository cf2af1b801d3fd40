/*
 * Carries the user through the life of the TUN helper: switching TUN on, repairing a helper that
 * stopped answering, and removing it. The flows are coroutines on one object that meet through its
 * flags: a yes in the recovery dialog sets installPreConfirmed_, which lets a later
 * enableTunOnWindows skip its own question, and installFailedThisRun_, which nothing here resets,
 * stops further prompts and installs. Dialogs and helper calls suspend, and the object may be
 * destroyed meanwhile, so a LifeWatch is taken beforehand and tested before members are touched
 * again. Effects on the application go through the hooks, while the client and installer do the
 * system work.
 */
#include "helper_client/tun_helper_flow.h"

#include <QMap>
#include <coroutine>

#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"

namespace vusk {

using namespace std::chrono_literals;

QString tunFlowDefaultText(const QString& key) {
  static const QMap<QString, QString> texts{
      {"tunInstallTitle", "Install TUN component"},
      {"tunInstallMessageWindows",
       "TUN mode needs a small system service that stays installed and routes traffic for all "
       "apps.\n\n· You confirm administrator access only once\n· Switching TUN later won't ask "
       "again\n· You can remove it any time in Settings"},
      {"tunPeerUserMismatchMessage",
       "The TUN component is registered to another user account on this computer and needs to "
       "be authorized again for the current account.\n\n· You will be asked for your password "
       "once (on Windows, one administrator prompt)\n· After that, the other account will need "
       "to authorize it again to use TUN"},
      {"tunInstallConfirm", "Install now"},
      {"tunInstalling", "Installing the TUN component, please wait…"},
      {"tunInstallDone", "TUN component installed"},
      {"tunInstallFailedTitle", "TUN component installation failed"},
      {"tunInstallFailedHint",
       "Restart your computer and try again. If it still fails, export the logs and contact "
       "support."},
      {"tunAuthDenied",
       "TUN mode requires administrator authorization, which was denied, so TUN is off."},
      {"tunStartFailedService",
       "Failed to start TUN mode (admin rights available but service not started). Please "
       "restart or reinstall the app."},
      {"tunUnavailableTitle", "TUN mode is unavailable"},
      {"tunPeerSession0Message",
       "This app is running in a Windows system service session (for example, started by a "
       "scheduled task or as a service), not on your signed-in desktop. TUN mode cannot be used "
       "this way, and reinstalling will not help.\n\nOpen the app directly on your signed-in "
       "desktop, then turn on TUN. Until then, the system proxy is used."},
      {"tunFallbackToSystemProxy",
       "The TUN component is unavailable. Connected via system proxy this time (apps that "
       "ignore the system proxy are not proxied)."},
      {"tunUninstall", "Remove TUN component"},
      {"tunUninstallConfirm",
       "TUN mode will be turned off and will need authorization again next time. Remove the "
       "component?"},
      {"tunUninstalled", "TUN component removed"},
      {"tunUninstallFailed", "Could not remove the component. Please try again later."},
      {"tunUpgradeTitle", "Update TUN component"},
      {"tunUpgradeMessageWindows",
       "The TUN service on this computer needs to be updated along with the app, which requires "
       "authorizing it once more."},
      {"tunUpgradeConfirm", "Update now"},
      {"impCanceled", "Canceled"}};
  // An unknown key comes back as its own text, so a missing entry shows up as the key name rather
  // than as an empty label.
  return texts.value(key, key);
}

QString tunFlowCatalogueText(const QString& key) {
  // Both byte arrays are named locals because the call below gets raw pointers into them; they
  // have to live until it returns.
  const QByteArray name = key.toLatin1();
  const QByteArray english = tunFlowDefaultText(key).toUtf8();
  return detail::userMessageText(name.constData(), english.constData(), {});
}

TunHelperFlow::TunHelperFlow(HelperClient& client, HelperInstaller& installer, Clock& clock,
                             TunFlowHooks hooks)
    : client_(&client), installer_(&installer), clock_(&clock), hooks_(std::move(hooks)) {
  // Calling an empty std::function throws, so the hooks are filled in here and the flows call them
  // without a test. The exception is afterRemoval, which may stay empty and is tested in
  // uninstallTunHelper; a new hook needs either a default here or such a test.
  if (!hooks_.realTunEnable) hooks_.realTunEnable = [] { return false; };
  if (!hooks_.setRealTunEnable) hooks_.setRealTunEnable = [](bool) {};
  if (!hooks_.tunSetting) hooks_.tunSetting = [] { return false; };
  if (!hooks_.setTunFallback) hooks_.setTunFallback = [](bool) {};
  if (!hooks_.showMainWindow) hooks_.showMainWindow = [] {};
  if (!hooks_.invalidateCoreConfigCache) hooks_.invalidateCoreConfigCache = [] {};
  if (!hooks_.clearTunPending) hooks_.clearTunPending = [] {};
  if (!hooks_.noteTunInstallDeclined) hooks_.noteTunInstallDeclined = [] {};
  if (!hooks_.scheduleCoreSetup) hooks_.scheduleCoreSetup = [] {};
  if (!hooks_.beforeRemoval) hooks_.beforeRemoval = [] {};
  if (!hooks_.storeTunOff) hooks_.storeTunOff = [] {};
  if (!hooks_.text) hooks_.text = tunFlowDefaultText;
  if (!hooks_.reportIssue)
    hooks_.reportIssue = [](const QString& type, const std::optional<QString>& message) {
      vusk::reportIssue(type, message);
    };
}

QString TunHelperFlow::text(const char* key) const { return hooks_.text(QString::fromLatin1(key)); }

QString TunHelperFlow::installCancelledText() const {
  // With the default texts this reads "Install TUN component: Canceled".
  return text("tunInstallTitle") + QStringLiteral(": ") + text("impCanceled");
}

// A missing reason and an empty one both give the fallback. With "install" as the fallback, the
// failure dialog ends in "(install)" and the issue report says "windows|install".
QString TunHelperFlow::reasonOr(const char* fallback) const {
  const auto& reason = client_->lastHandshakeReason();
  return reason && !reason->isEmpty() ? *reason : QString::fromLatin1(fallback);
}

namespace {

// Awaiter for a caller that arrives while an install is running. It lives in the suspended
// caller's coroutine frame, so the stored callback may keep a pointer to it. The outcome has to be
// written before the resume, because await_resume hands it out at once.
struct InstallWait {
  std::vector<std::function<void(HelperInstallOutcome)>>* waiters;
  HelperInstallOutcome outcome = HelperInstallOutcome::none;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    waiters->push_back([this, h](HelperInstallOutcome o) {
      outcome = o;
      h.resume();
    });
  }
  HelperInstallOutcome await_resume() const noexcept { return outcome; }
};

}  // namespace

// The first caller runs the installer; callers that come in before it ends queue in
// installWaiters_ and get the same outcome, so there is one elevation prompt at most per run of
// the installer.
QCoro::Task<HelperInstallOutcome> TunHelperFlow::installHelperOnce() {
  if (installRunning_) co_return co_await InstallWait{&installWaiters_};
  // Set before the first suspension, so a second call made while the installer works already finds
  // it.
  installRunning_ = true;
  const LifeWatch life = life_.watch();
  // Stays at error when the installer throws a std::exception, which the callers then handle like
  // a reported failure.
  HelperInstallOutcome outcome = HelperInstallOutcome::error;
  try {
    outcome = co_await installer_->installTunHelper();
  } catch (const std::exception& e) {
    logWarn(QStringLiteral("[helper] install: ") + QString::fromUtf8(e.what()));
  }
  if (!life) co_return HelperInstallOutcome::error;
  installRunning_ = false;
  // The flag is down and the list is moved to a local before anyone is resumed. A waiter runs
  // inline inside the loop and may call installHelperOnce again; that call must start a new
  // install or queue in the member list, not grow the vector being iterated.
  auto waiters = std::move(installWaiters_);
  installWaiters_.clear();
  for (auto& resume : waiters) resume(outcome);
  co_return outcome;
}

// Shows the notice without waiting for it to be closed, so enableTunOnWindows can go on and finish
// with TUN off.
void TunHelperFlow::showSession0Dialog() {
  auto dialog = showConfirmDialog(DialogText{text("tunPeerSession0Message")},
                                  text("tunUnavailableTitle"), false);
  Q_UNUSED(dialog);
}

// Switching off, or on when TUN is already on, skips straight to the end and stores the wanted
// value. Otherwise the steps are probe, question, install, second probe, and result holds what TUN
// may really be set to. If the object goes away during a wait, the answer is false and no further
// hook runs.
QCoro::Task<bool> TunHelperFlow::enableTunOnWindows(bool wanted) {
  const bool current = hooks_.realTunEnable();
  bool result = wanted;
  const LifeWatch life = life_.watch();
  bool declined = false;
  if (wanted && !current) {
    const bool running = co_await client_->isHelperRunning();
    if (!life) co_return false;
    // After a failure or refusal in this run there is no dialog and no install, but a helper that
    // answers the probe still lets TUN come on.
    if (installFailedThisRun_) {
      result = running;
    } else {
      // The handshake reason counts only when the helper did not answer. Installing cannot help in
      // this session, so the run is marked as failed and later calls take the short branch above.
      const bool session0 =
          !running && client_->lastHandshakeReason() == QStringLiteral("peer_session0");
      if (session0) {
        installFailedThisRun_ = true;
        declined = true;
        hooks_.showMainWindow();
        showSession0Dialog();
        hooks_.reportIssue(QStringLiteral("tun_helper_install_failed"),
                           QStringLiteral("windows|peer_session0"));
        result = false;
      }
      // The question is skipped for a running helper and after a yes in the recovery dialog. That
      // earlier yes is good for one pass: it is cleared here whether or not it was needed.
      const bool ask = !session0 && !running && !installPreConfirmed_;
      installPreConfirmed_ = false;
      if (ask) hooks_.showMainWindow();
      bool confirmed = !session0;
      if (ask) {
        const bool mismatch =
            client_->lastHandshakeReason() == QStringLiteral("peer_user_mismatch");
        DialogText message{
            text(mismatch ? "tunPeerUserMismatchMessage" : "tunInstallMessageWindows")};
        QString title = text("tunInstallTitle");
        std::optional<QString> confirm = text("tunInstallConfirm");
        auto dialog =
            showConfirmDialog(std::move(message), std::move(title), true, std::move(confirm));
        // Comparing with true makes a dialog closed without an answer count as a no.
        confirmed = (co_await std::move(dialog)) == true;
        if (!life) co_return false;
      }
      if (confirmed && !running) showToast(text("tunInstalling"));
      std::optional<HelperInstallOutcome> outcome;
      // This is also reached when the helper already runs: no question and no "installing" toast,
      // yet the installer is still called and its outcome decides.
      if (confirmed) {
        outcome = co_await installHelperOnce();
        if (!life) co_return false;
      } else if (!session0) {
        // The user said no to our own dialog: a cancel, not a refused authorisation. TUN is
        // stored off, so no start asks again on its own; turning TUN on again asks again.
        hooks_.storeTunOff();
        showToast(installCancelledText());
        outcome = HelperInstallOutcome::none;
        result = false;
        declined = true;
      } else {
        // Session 0 was fully dealt with above, where result became false; none makes the switch
        // below do nothing.
        outcome = HelperInstallOutcome::none;
      }
      switch (*outcome) {
        case HelperInstallOutcome::error: {
          installFailedThisRun_ = true;
          declined = true;
          // The same reason goes into the dialog and the issue report, so what a user quotes can
          // be matched with the report.
          const QString reason = reasonOr("install");
          DialogText message{text("tunInstallFailedHint") + QStringLiteral("\n\n(") + reason +
                             u')'};
          QString title = text("tunInstallFailedTitle");
          auto dialog = showConfirmDialog(std::move(message), std::move(title), false);
          Q_UNUSED(dialog);
          hooks_.reportIssue(QStringLiteral("tun_helper_install_failed"),
                             QStringLiteral("windows|") + reason);
          result = false;
          break;
        }
        case HelperInstallOutcome::cancelled:
          // The administrator prompt was refused: no further prompts in this run, and TUN is
          // stored off so that the next start does not ask either.
          installFailedThisRun_ = true;
          declined = true;
          hooks_.storeTunOff();
          showErrorToast(text("tunAuthDenied"));
          result = false;
          break;
        case HelperInstallOutcome::success: {
          // A successful install does not prove that the service answers, so it is probed again.
          // Only then does result keep its true; an installed but silent service counts as a
          // failure for this run.
          const bool started = co_await client_->isHelperRunning();
          if (!life) co_return false;
          if (started) {
            hooks_.invalidateCoreConfigCache();
            showSuccessToast(text("tunInstallDone"));
          } else {
            installFailedThisRun_ = true;
            declined = true;
            showErrorToast(text("tunStartFailedService"));
            hooks_.reportIssue(QStringLiteral("tun_helper_start_failed"), std::nullopt);
            result = false;
          }
          break;
        }
        // Leaves result as it is: false after a no or in session 0, still true if the installer
        // itself gave none.
        case HelperInstallOutcome::none:
          break;
      }
    }
  }
  if (declined) hooks_.noteTunInstallDeclined();
  hooks_.setRealTunEnable(result);
  // True only when TUN was asked for and not obtained; wanted true with result false gives true,
  // and switching off gives false. The hook is called just for the true case, so this function
  // never lowers the application's flag.
  tunFallbackActive_ = wanted && !result;
  if (tunFallbackActive_) hooks_.setTunFallback(true);
  co_return result;
}

QCoro::Task<void> TunHelperFlow::recoverTunHelperOnConnect() {
  // Recovery makes sense only when the user's setting is on while TUN is really off, and not while
  // another recovery runs or after the prompt was answered.
  if (recoveryPromptShown_ || recoveryInFlight_ || !hooks_.tunSetting() || hooks_.realTunEnable())
    co_return;
  std::error_code ec;
  // With the error code overload a file system error reads as "no file" instead of throwing, and
  // the service query then decides.
  if (!std::filesystem::exists(client_->locations().helperAuthFilePath(), ec)) {
    // Nothing was ever installed unless the service is at least registered.
    const LifeWatch life = life_.watch();
    const WindowsHelperServiceStatus presence = co_await client_->queryHelperPresence();
    if (!life || presence != WindowsHelperServiceStatus::presence) co_return;
  }
  recoveryInFlight_ = true;
  const LifeWatch life = life_.watch();
  try {
    auto recovery = recoverInstalledHelper();
    co_await std::move(recovery);
  } catch (...) {
    // Lowered on the throwing path too; a flag left up would block recovery for the rest of the
    // run.
    if (life) recoveryInFlight_ = false;
    throw;
  }
  if (life) recoveryInFlight_ = false;
}

QCoro::Task<void> TunHelperFlow::recoverInstalledHelper() {
  const LifeWatch life = life_.watch();
  // Probes at most three times with a one second pause between, about two seconds plus the probes
  // themselves, so a service that is still starting up does not cause a prompt. The first positive
  // answer ends the recovery silently.
  for (int i = 0; i < 3; ++i) {
    const bool running = co_await client_->isHelperRunning();
    if (!life || running) co_return;
    if (i < 2) co_await clock_->sleep(1s);
    if (!life) co_return;
  }
  // Tested again because the flag may have changed during the waits above.
  if (recoveryPromptShown_) co_return;
  hooks_.showMainWindow();
  if (client_->lastHandshakeReason() == QStringLiteral("peer_session0")) {
    recoveryPromptShown_ = true;
    auto dialog = showConfirmDialog(DialogText{text("tunPeerSession0Message")},
                                    text("tunUnavailableTitle"), false);
    co_await std::move(dialog);
    co_return;
  }
  const bool mismatch = client_->lastHandshakeReason() == QStringLiteral("peer_user_mismatch");
  DialogText message{text(mismatch ? "tunPeerUserMismatchMessage" : "tunUpgradeMessageWindows")};
  QString title = text("tunUpgradeTitle");
  std::optional<QString> confirm = text("tunUpgradeConfirm");
  auto dialog = showConfirmDialog(std::move(message), std::move(title), true, std::move(confirm));
  const std::optional<bool> answer = co_await std::move(dialog);
  // A dialog closed without an answer leaves recoveryPromptShown_ down, so a later connect asks
  // again; a yes or a no settles it for this run.
  if (!life || !answer) co_return;
  recoveryPromptShown_ = true;
  if (*answer) {
    // Has to be set before the core setup is scheduled, since enableTunOnWindows would otherwise
    // ask a second time for what was just confirmed.
    installPreConfirmed_ = true;
    hooks_.clearTunPending();
    hooks_.scheduleCoreSetup();
  } else {
    showToast(text("tunFallbackToSystemProxy"));
  }
}

QCoro::Task<bool> TunHelperFlow::uninstallTunHelper() {
  // Keeps enableTunOnWindows from offering or running an install for the rest of this run,
  // including during the setup that follows the removal.
  installFailedThisRun_ = true;
  hooks_.beforeRemoval();
  const LifeWatch life = life_.watch();
  const bool ok = co_await installer_->uninstallTunHelper();
  if (!life) co_return ok;
  // The cache is dropped and the follow-up setup runs whether or not the removal succeeded, as
  // beforeRemoval has already run by then.
  hooks_.invalidateCoreConfigCache();
  if (hooks_.afterRemoval) {
    // A std::exception from the follow-up setup is logged only; the returned value tells about the
    // removal alone.
    try {
      auto setup = hooks_.afterRemoval();
      co_await std::move(setup);
    } catch (const std::exception& e) {
      logWarn(QStringLiteral("[helper] 卸载后重起内核失败: ") + QString::fromUtf8(e.what()));
    }
  }
  co_return ok;
}

// None means there is no result to show: a removal was already running, the user did not confirm,
// or the object went away. True and false are the outcome of a removal that ran to its end.
QCoro::Task<std::optional<bool>> TunHelperFlow::confirmAndUninstallTunHelper(
    std::function<void()> started) {
  if (removing_) co_return std::nullopt;
  DialogText message{text("tunUninstallConfirm")};
  QString title = text("tunUninstall");
  std::optional<QString> confirm = text("tunUninstall");
  const LifeWatch life = life_.watch();
  auto dialog = showConfirmDialog(std::move(message), std::move(title), true, std::move(confirm));
  if ((co_await std::move(dialog)) != true || !life) co_return std::nullopt;
  // A second confirmation that was open meanwhile does not start a second removal.
  if (removing_) co_return std::nullopt;
  // Raised before the started callback and the first wait, so a call made from either finds the
  // removal in progress.
  removing_ = true;
  if (started) started();
  bool ok = false;
  try {
    ok = co_await uninstallTunHelper();
  } catch (...) {
    if (life) removing_ = false;
    throw;
  }
  if (!life) co_return std::nullopt;
  removing_ = false;
  if (ok)
    showToast(text("tunUninstalled"));
  else
    showToast(text("tunUninstallFailed"));
  co_return ok;
}

}  // namespace vusk
