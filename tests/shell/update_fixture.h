#pragma once

// The update road against real loopback peers: the stand-in object storage serves the remote
// configuration with its update section, the installer host serves the installers over HTTPS
// with the stand-in CA, the launcher and the browser are one recording opener, and the root
// navigator records the dialogs it is given and pops them when their model asks.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/gate.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel/remote_config_manager.h"
#include "platform/shell.h"
#include "shell/update/update_deps.h"
#include "shell/update/update_dialogs.h"
#include "shell/update/update_notifier.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/http/installer_host.h"
#include "testbed/storage/storage_server.h"

namespace vusk::update::test {

using testbed::InstallerHost;
using testbed::StorageServer;

// Runs the event loop until `done` holds (false after 20 s).
template <class F>
bool spinUntil(F done) {
  vusk::test::waitUntil(done, 20000);
  return done();
}

// The navigator of the app as the update road sees it.
class RecordingNavigator final : public RootNavigator {
 public:
  struct Route {
    DialogContent content;
    bool dismissible = false;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    bool open = true;
    template <class M>
    M* model() const {
      return qobject_cast<M*>(content.properties.value(QStringLiteral("model")).value<QObject*>());
    }
  };

  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                  bool barrierDismissible) override {
    auto route = std::make_shared<Route>();
    route->content = std::move(content);
    route->dismissible = barrierDismissible;
    routes.push_back(route);
    QObject ctx;
    if (auto* m = route->model<UpdateDialogBase>())
      QObject::connect(m, &UpdateDialogBase::closeRequested, &ctx,
                       [route] { route->gate->open(); });
    co_await Gate::wait(route->gate);
    route->open = false;
    co_return std::nullopt;
  }

  std::vector<std::shared_ptr<Route>> of(const QString& kind) const {
    std::vector<std::shared_ptr<Route>> out;
    for (const auto& r : routes)
      if (r->content.kind == kind) out.push_back(r);
    return out;
  }

  std::vector<std::shared_ptr<Route>> routes;
};

class NoConnection final : public ConnectionProbe {
 public:
  bool isConnected() override { return connected; }
  bool connected = false;
};

// Refetches the remote configuration from the stand-in storage.
class StorageRefresh final : public RemoteConfigRefresh {
 public:
  explicit StorageRefresh(board::BoardConfig& config) : config_(config) {}
  QCoro::Task<void> refreshRemoteConfigNow() override {
    ++refreshes;
    co_await config_.refreshBoardConfig();
  }
  int refreshes = 0;

 private:
  board::BoardConfig& config_;
};

// The panel's answer as a fixed map, or the real source over the SDK when one is set.
class FixedPanelVersions final : public PanelVersionSource {
 public:
  QCoro::Task<PanelVersionMap> fetchPanelVersionIfSignedIn() override {
    ++asked;
    if (delegate) {
      auto fetching = delegate->fetchPanelVersionIfSignedIn();
      co_return co_await std::move(fetching);
    }
    if (fail) throw std::runtime_error("panel unreachable");
    co_return answer;
  }
  PanelVersionMap answer;
  PanelVersionSource* delegate = nullptr;
  bool fail = false;
  int asked = 0;
};

class UpdateRoadFixture : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    setUserMessageSource(nullptr);  // the English texts, whatever an earlier test installed
    installerUrl = host.addHttps("dl").baseUrl();
    storageBase = storage.addHttp().baseUrl();
    sharedTemp = tempPath("SharedTemp");
    std::filesystem::create_directories(sharedTemp);
    shared = SharedPreferences::load(tempPath("prefs.json"));
    prefs = std::make_unique<PreferencesStore>(shared);
    manager = std::make_unique<board::RemoteConfigManager>(
        systemClock(),
        std::vector<board::RemoteConfigSourceEntry>{
            {QString::fromStdString(storageBase + "/config.json"), QStringLiteral("oss"),
             Millis(5000)}},
        0, Millis(0));
    config = std::make_unique<board::BoardConfig>(manager.get(), clock, QStringLiteral("xboard"),
                                                  QStringLiteral("/api/v1"));
    board::setProcessBoardConfig(config.get());
    refresh = std::make_unique<StorageRefresh>(*config);
    platform::setShellOpener([this](const std::string& target) {
      opened.push_back(target);
      return launcherAnswer;
    });
    GlobalNavigator::instance().mount(&navigator);
    setUpdateInProgress(false);
    setPanelVersionKnown(std::nullopt);

    UpdateDeps deps;
    deps.clock = &clock;
    deps.prefs = prefs.get();
    deps.panel = &panel;
    deps.remoteConfig = refresh.get();
    deps.connection = &connection;
    deps.appVersion = QStringLiteral("1.0.0");
    deps.buildNumber = QStringLiteral("42");
    deps.tempDir = sharedTemp;
    deps.trustedRoots = QSslCertificate::fromData(QByteArray::fromStdString(host.ca().certPem()));
    container.overrideValue(updateDepsProvider, deps);
  }

  void TearDown() override {
    // Dialogs a test left open end here, so that no presentation outlives the test.
    for (const auto& route : navigator.routes) route->gate->open();
    QCoreApplication::processEvents();
    GlobalNavigator::instance().unmount(&navigator);
    platform::setShellOpener({});
    board::setProcessBoardConfig(nullptr);
    host.stop();
    storage.stop();
  }

  // Serves the remote configuration with this update section and loads it.
  void publish(const std::vector<StorageServer::UpdateEntry>& entries,
               const std::string& minVersion = "", const std::string& changelog = "",
               const std::string& source = "") {
    storage.putPlain("/config.json",
                     StorageServer::remoteConfig(
                         "xboard", {"https://panel.example"},
                         StorageServer::updateSection(entries, minVersion, changelog, source)));
    vusk::test::awaitTask(config->refreshBoardConfig());
  }

  std::string url(const std::string& path) const { return installerUrl + path; }

  std::filesystem::path privateDir() const { return sharedTemp / "vusk-update"; }

  std::vector<std::string> filesIn(const std::filesystem::path& dir) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  VirtualClock clock;
  InstallerHost host;
  StorageServer storage;
  std::string installerUrl;
  std::string storageBase;
  std::filesystem::path sharedTemp;
  std::shared_ptr<SharedPreferences> shared;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<board::RemoteConfigManager> manager;
  std::unique_ptr<board::BoardConfig> config;
  std::unique_ptr<StorageRefresh> refresh;
  FixedPanelVersions panel;
  NoConnection connection;
  RecordingNavigator navigator;
  std::vector<std::string> opened;
  bool launcherAnswer = true;
  state::Container container;
};

}  // namespace vusk::update::test
