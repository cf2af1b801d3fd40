#pragma once

// The app controller, the core owner and the session on the virtual clock, with a launcher
// each test scripts standing in for the core process.

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <string>

#include "controller_fakes.h"
#include "core/app_controller.h"
#include "core/core_instance.h"
#include "core/core_launcher.h"
#include "core/external_core_handler.h"
#include "core_test_support.h"
#include "foundation/clock.h"
#include "foundation/shared_preferences.h"
#include "real_core_rig.h"
#include "state/app_holders.h"
#include "support/await.h"

namespace vusk::test {

// A launcher that keeps the state it was last put in and tells it on.
class StateKeepingLauncher : public CoreLauncher {
 public:
  MihomoState state() const override { return state_; }
  void set(MihomoState s) {
    state_ = s;
    emit stateChanged(s);
  }

 private:
  MihomoState state_ = MihomoState::idle;
};

// For tests whose roads end before a core would start: a start fails.
class IdleLauncher final : public StateKeepingLauncher {
 public:
  QCoro::Task<bool> start(QString) override { co_return false; }
  QCoro::Task<void> stop() override { co_return; }
  std::optional<QString> failureReason() const override { return std::nullopt; }
  QMap<QString, QString> exitInformation() const override { return {}; }
  QString kind() const override { return QStringLiteral("idle"); }
};

class ScriptedCoreRig : public TempDirFixture {
 protected:
  using LauncherMaker = std::function<std::unique_ptr<CoreLauncher>()>;

  // Starts from clean state holders and builds the controller over `fakes`; every core
  // instance runs launchers from `makeLauncher`, and `onInstance` hears of each instance
  // made with whether it goes through the helper.
  void startRig(LauncherMaker makeLauncher,
                std::function<void(bool useHelper)> onInstance = nullptr) {
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
    setToastHost(&toasts);
    home = QString::fromStdString(tempPath("appdata").string());
    handler = std::make_unique<ExternalCoreHandler>(
        clock, pause, dataPath, home, standInExecutable(),
        [this, makeLauncher = std::move(makeLauncher), onInstance = std::move(onInstance)](
            bool useHelper, int port, std::function<std::optional<Millis>()>) {
          if (onInstance) onInstance(useHelper);
          CoreInstance::Options o;
          o.presetControllerPort = port;
          return std::make_unique<CoreInstance>(
              clock, [makeLauncher](ControllerClient*) { return makeLauncher(); }, pause, o);
        });
    session = std::make_unique<VpnSession>(clock, *handler);
    fakes.tun.container = &container;
    controller = std::make_unique<AppController>(clock, container, *handler, *session, dataPath,
                                                 intent, debouncer, traffic, fakes.seams(wireTun));
    fakes.reapplier.controller = controller.get();
    handler->hooks().sessionConnected = [this] { return session->connected(); };
  }

  // Stops the core, runs the parts' background polls out and drops the controller, the
  // session and the core owner.
  void stopRig() {
    using namespace std::chrono_literals;
    awaitTask(handler->stopCore(), clock, 10s);
    // Background polls of the controller's parts wait on this clock: run them out while
    // their owners still exist, so none stays suspended.
    for (int i = 0; i < 40; ++i) {
      clock.advance(1s);
      QCoreApplication::processEvents();
    }
    controller.reset();
    session.reset();
    handler.reset();
    setToastHost(nullptr);
  }

  // Makes a profile with `id` the current one; `adjust` may change the rest of the
  // configuration before it is stored.
  void useProfile(const std::string& id, const std::function<void(Config&)>& adjust = nullptr) {
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      Profile p;
      p.id = id;
      next.profiles = {p};
      next.currentProfileId = p.id;
      if (adjust) adjust(next);
      return next;
    });
  }

  VirtualClock clock;
  SelfHealPause pause{clock};
  DataPathTransition dataPath{clock};
  state::Container container;
  Debouncer debouncer{clock};
  ConnectIntent intent;
  TrafficStore traffic{clock, [] { return std::shared_ptr<SharedPreferences>(); }};
  RecordingToasts toasts;
  FakeControllerSeams fakes;
  // Off: the controller is built without the TUN readiness step (no privileged helper).
  bool wireTun = true;
  QString home;
  std::unique_ptr<ExternalCoreHandler> handler;
  std::unique_ptr<VpnSession> session;
  std::unique_ptr<AppController> controller;
};

}  // namespace vusk::test
