#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "helper_client/helper_client.h"
#include "helper_client/helper_installer.h"

namespace vusk {

// What the TUN flows use of the application around them; each has a harmless default.
struct TunFlowHooks {
  std::function<bool()> realTunEnable;  // the running TUN state
  std::function<void(bool)> setRealTunEnable;
  std::function<bool()> tunSetting;          // the user's `tun.enable`
  std::function<void(bool)> setTunFallback;  // TunFallbackFlag
  std::function<void()> showMainWindow;
  std::function<void()> invalidateCoreConfigCache;
  std::function<void()> clearTunPending;
  // The install was refused, failed, or cannot help in this session: the controller notes it
  // (the user's next switch-on clears it with clearTunPending).
  std::function<void()> noteTunInstallDeclined;
  std::function<void()> scheduleCoreSetup;
  // The app controller's steps around a removal: TUN setting off and saved, pending
  // "setupClashConfig"/"updateClashConfig" cancelled; afterwards the core set up again.
  std::function<void()> beforeRemoval;
  std::function<QCoro::Task<void>()> afterRemoval;
  // Stores the user's `tun.enable` off (and saves it): the user said no to the install, so
  // no start asks again until the user turns TUN on once more.
  std::function<void()> storeTunOff;
  // The catalogue text of a key (English defaults otherwise).
  std::function<QString(const QString& key)> text;
  std::function<void(const QString& type, const std::optional<QString>& message)> reportIssue;
};

// The English defaults of the texts these flows show.
QString tunFlowDefaultText(const QString& key);
// The text of a key in the user's language from the message catalogue (its English default
// without one).
QString tunFlowCatalogueText(const QString& key);

// The user-facing side of the helper: switching TUN on when the helper is missing (one
// confirmation, one elevation, or the system proxy instead), offering an update when the
// installed helper no longer answers for this client, and removing it from the settings.
class TunHelperFlow {
 public:
  TunHelperFlow(HelperClient& client, HelperInstaller& installer, Clock& clock, TunFlowHooks hooks);

  const TunFlowHooks& hooks() const { return hooks_; }
  // Gives the TUN state actually set. A "no" to the install dialog is told as a cancel and
  // stores TUN off; the next time the user turns TUN on the dialog comes again.
  QCoro::Task<bool> enableTunOnWindows(bool wanted);
  // The text that tells a declined install: "<install title>: <cancelled>".
  QString installCancelledText() const;
  // Callers share one running install.
  QCoro::Task<HelperInstallOutcome> installHelperOnce();
  void showSession0Dialog();
  QCoro::Task<void> recoverTunHelperOnConnect();
  // The settings action; none while a removal runs (the page is busy) or when not confirmed.
  // `started` runs once the user has confirmed, before the removal begins (the tile turns busy).
  QCoro::Task<std::optional<bool>> confirmAndUninstallTunHelper(std::function<void()> started = {});
  QCoro::Task<bool> uninstallTunHelper();

  bool installFailedThisRun() const { return installFailedThisRun_; }
  bool tunFallbackActive() const { return tunFallbackActive_; }
  bool recoveryPromptShown() const { return recoveryPromptShown_; }
  bool installPreConfirmed() const { return installPreConfirmed_; }

 private:
  QCoro::Task<void> recoverInstalledHelper();
  QString text(const char* key) const;
  QString reasonOr(const char* fallback) const;

  HelperClient* client_;
  HelperInstaller* installer_;
  Clock* clock_;
  TunFlowHooks hooks_;
  bool installFailedThisRun_ = false;
  bool tunFallbackActive_ = false;
  bool recoveryPromptShown_ = false;
  bool installPreConfirmed_ = false;
  bool recoveryInFlight_ = false;
  bool removing_ = false;
  // The running install and the callers waiting for it.
  bool installRunning_ = false;
  std::vector<std::function<void(HelperInstallOutcome)>> installWaiters_;
  Lifetime life_;
};

}  // namespace vusk
