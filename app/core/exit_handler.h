#pragma once

// The exit order run once per process after the quit: save the preferences, give the system
// back (system DNS, system proxy) and guard the core start side by side; then stop the core
// and the helper's core side by side; finally destroy the window. Every step has its own
// limit so that nothing hung can keep the app from closing.

#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "foundation/serial_chain.h"

namespace vusk {

// Serialises the automatic system-DNS switch: each request runs its platform step after all
// earlier ones, and an error of one step never breaks the chain.
class AutoSystemDnsSwitch {
 public:
  // The platform step gets the negation of the requested state (it asks to restore).
  using Step = std::function<QCoro::Task<void>(bool restore)>;
  explicit AutoSystemDnsSwitch(Step platformStep = nullptr);
  QCoro::Task<void> applyAutoSystemDns(bool on);
  QCoro::Task<void> chainAutoSystemDnsChange(std::function<QCoro::Task<void>()> step);
  bool lastRequested() const { return lastRequested_; }

 private:
  Step platformStep_;
  SerialChain chain_;
  bool lastRequested_ = false;
};

// The system proxy as the exit order gives it back (the helper client's proxy manager and
// applier implement it).
class ExitProxySteps {
 public:
  virtual ~ExitProxySteps() = default;
  // Freezes the proxy manager and gives a task that ends when its queued updates ended.
  virtual QCoro::Task<void> freezeProxyManager() = 0;
  // Releases the proxy the client set for `port`, waiting at most `limit` for the switch.
  virtual QCoro::Task<bool> releaseOwnSystemProxy(int port, Millis limit) = 0;
};

// The privileged helper service's core (the helper client implements it).
class HelperCoreStopper {
 public:
  virtual ~HelperCoreStopper() = default;
  // Asks the helper service to stop its core.
  virtual QCoro::Task<bool> stopHelperCore() = 0;
};

class ExitHandler {
 public:
  struct Hooks {
    // Bumps the connect generation and cancels the VPN session's start attempts.
    std::function<void()> supersedeConnects;
    std::function<QCoro::Task<void>()> savePreferences;
    std::function<QCoro::Task<void>(bool on)> applyAutoSystemDns;
    // The mixed port in effect: the fallback port of the last start, else the setting.
    std::function<int()> mixedPortInEffect;
    // The owner's exit flag; stops a core being started without waiting.
    std::function<void()> markCoreExiting;
    // The configuration setup in flight, none when idle.
    std::function<std::optional<QCoro::Task<void>>()> setupInFlight;
    // stopCoreForExit on the owner.
    std::function<QCoro::Task<void>()> stopCore;
    // Saves the traffic totals that grew since the last save.
    std::function<QCoro::Task<void>()> saveTrafficTotals;
    // Asks the window manager to destroy the window (when there is one).
    std::function<void()> destroyWindow;
    std::function<void(const QString&)> log;
  };

  static constexpr Millis kPreferencesLimit{2000};
  static constexpr Millis kDnsLimit{4000};
  static constexpr Millis kProxyIdleLimit{3000};
  static constexpr Millis kProxyReleaseLimit{5000};
  static constexpr Millis kSetupWaitLimit{10000};
  static constexpr Millis kCoreStopLimit{3000};
  static constexpr Millis kHelperStopLimit{3000};
  static constexpr Millis kTrafficSaveLimit{2000};

  // `systemProxy` and `helper` outlive the handler; `helper` is none where no privileged helper
  // service runs a core (nothing to stop).
  ExitHandler(Clock& clock, ExitProxySteps& systemProxy, HelperCoreStopper* helper, Hooks hooks);

  // One exit per process: every caller waits for the same one.
  QCoro::Task<void> handleExit();
  bool inProgress() const { return exit_.has_value(); }
  bool windowClosed() const { return windowClosed_; }

  // The steps (public for the wiring's own use and for tests).
  QCoro::Task<void> restoreSystemOnExit();
  QCoro::Task<void> shutdownCoreForExit();
  QCoro::Task<void> shutdownCoreAtExit();
  QCoro::Task<void> stopHelperCoreAtExit();
  void closeWindowAtExit();

 private:
  CorrelatedTask<void> run();
  QCoro::Task<void> savePreferencesAtExit();
  QCoro::Task<void> saveTrafficAtExit();
  void log(const QString& line) const;

  Clock& clock_;
  ExitProxySteps& systemProxy_;
  HelperCoreStopper* helper_;
  Hooks hooks_;
  std::optional<SharedResult<void>> exit_;
  bool windowClosed_ = false;
  Lifetime life_;
};

}  // namespace vusk
