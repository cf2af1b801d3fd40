#pragma once

// The pieces the tests of the whole connect road share: the app controller, the core owner
// and the session over the stand-in core executable on the real clock, a toast recorder and
// an event-loop wait.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller_fakes.h"
#include "core/app_controller.h"
#include "core/controller_lifecycle.h"
#include "core/external_core_handler.h"
#include "core_test_support.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "state/app_holders.h"
#include "state/views.h"
#include "support/await.h"
#include "support/qml_scene.h"

namespace vusk::test {

// Runs the event loop (really waiting for events) until `done` holds or `limitMs` passed.
inline bool waitFor(const std::function<bool()>& done, int limitMs = 20000) {
  waitUntil(done, limitMs);
  return done();
}

// Keeps every toast asked for, in order.
struct RecordingToasts final : ToastHost {
  std::vector<ToastRequest> shown;
  bool showToastOnHost(const ToastRequest& r) override {
    shown.push_back(r);
    return true;
  }
  // The first toast's text, for failure messages.
  std::string firstText() const {
    return shown.empty() ? std::string("no toast") : shown[0].text.toStdString();
  }
};

// The app controller on the stand-in core executable, on the real clock.
class RealCoreRig : public TempDirFixture {
 protected:
  // Starts from clean state holders and builds the controller over `fakes`.
  void startRig() {
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
    setToastHost(&toasts);
    home = QString::fromStdString(tempPath("appdata/vusk").string());
    handler = std::make_unique<ExternalCoreHandler>(systemClock(), pause, dataPath, home,
                                                    standInExecutable());
    session = std::make_unique<VpnSession>(systemClock(), *handler);
    fakes.tun.container = &container;
    controller =
        std::make_unique<AppController>(systemClock(), container, *handler, *session, dataPath,
                                        intent, debouncer, traffic, fakes.seams());
    fakes.reapplier.controller = controller.get();
    ExternalCoreHandler::Hooks h;
    h.sessionConnected = [this] { return session->connected(); };
    h.disconnectQuietly = [this] { return controller->updateStatus(false, true, false); };
    handler->setHooks(h);
  }

  // Stops the core and drops the controller, the session and the core owner.
  void stopRig() {
    using namespace std::chrono_literals;
    awaitTask(handler->stopCore(), 20s);
    controller.reset();
    session.reset();
    handler.reset();
    setToastHost(nullptr);
  }

  // Makes the builder hand the stand-in's own configuration on the run's mixed port.
  void useStandInBuilder() {
    fakes.builder.build = [](ClashConfig clash) -> QCoro::Task<SetupParams> {
      SetupParams p;
      p.config = standInConfig(static_cast<int>(clash.mixedPort));
      co_return p;
    };
  }

  // Makes a profile with `id` the current one on this rig's mixed port; `adjust` may change
  // the profile and the rest of the configuration before it is stored.
  void useProfile(const std::string& id,
                  const std::function<void(Profile&, Config&)>& adjust = nullptr) {
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      Profile p;
      p.id = id;
      next.patchClashConfig.mixedPort = mixedPort;
      if (adjust) adjust(p, next);
      next.profiles = {p};
      next.currentProfileId = p.id;
      return next;
    });
  }

  SelfHealPause pause{systemClock()};
  DataPathTransition dataPath{systemClock()};
  state::Container container;
  Debouncer debouncer{systemClock()};
  ConnectIntent intent;
  TrafficStore traffic{systemClock(), [] { return std::shared_ptr<SharedPreferences>(); }};
  RecordingToasts toasts;
  FakeControllerSeams fakes;
  QString home;
  int mixedPort = freePort();
  std::unique_ptr<ExternalCoreHandler> handler;
  std::unique_ptr<VpnSession> session;
  std::unique_ptr<AppController> controller;
};

// The rig on one profile with a preference store in the temporary folder and the controller
// lifecycle around the controller.
class LifecycleRig : public RealCoreRig {
 protected:
  void startLifecycleRig(const std::string& profileId, ControllerLifecycle::Hooks hooks = {}) {
    prefs = std::make_unique<PreferencesStore>(
        SharedPreferences::load(tempPath("prefs.json").string()));
    useStandInBuilder();
    startRig();
    useProfile(profileId);
    lifecycle = std::make_unique<ControllerLifecycle>(
        ControllerLifecycle::Parts{systemClock(), *controller, *handler, *session, intent, pause,
                                   *prefs, container, debouncer},
        fakes.exitProxy, &fakes.helper, std::move(hooks));
  }
  void stopLifecycleRig() {
    lifecycle.reset();
    stopRig();
  }

  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<ControllerLifecycle> lifecycle;
};

}  // namespace vusk::test
