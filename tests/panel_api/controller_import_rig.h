#pragma once

// The app controller on the stand-in core executable with the account's subscription import
// reaching it through the real apply hook: the core runs the current profile's own
// configuration (a profile without a URL, or none: the stand-in's default) on this run's mixed
// port, and the account store sits over a real preferences file.

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <thread>

#include "core/app_controller.h"
#include "core_config/yaml_reader.h"
#include "foundation/shared_preferences.h"
#include "net/download_backoff.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/controller_apply_hook.h"
#include "platform/credential_store.h"
#include "real_core_rig.h"
#include "state/app_holders.h"
#include "subscription/download_orchestration.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_origins.h"
#include "subscription/subscription_settings.h"
#include "support/qml_scene.h"

namespace vusk::panel_api {

class ControllerImportRig : public test::RealCoreRig {
 protected:
  void startImportRig() {
    installSubscriptionSettings({});
    resetSubscriptionOriginHooks();
    fakes.builder.build = [this](ClashConfig clash) -> QCoro::Task<SetupParams> {
      SetupParams p;
      const auto profile = currentProfile(container.read(holders::configHolder));
      if (profile && !profile->url.empty()) {
        const QString text =
            files.readProfileFileText(files.profileFilePath(QString::fromStdString(profile->id)));
        p.config = parseProfileYaml(text.toStdString()).map.value_or(Json::object());
      } else {
        p.config = test::standInConfig();
      }
      p.config["mixed-port"] = static_cast<int>(clash.mixedPort);
      co_return p;
    };
    startRig();
    updateAppConfig(container, [this](const Config& c) {
      Config next = c;
      next.patchClashConfig.mixedPort = mixedPort;
      return next;
    });

    BootstrapHooks b;
    b.disconnect = [this] { return controller->updateStatus(false, true, false); };
    bootstrap = std::make_unique<LoggedOutBootstrap>(b);
    hook = std::make_unique<ControllerApplyHook>(ControllerApplyHook::Parts{
        *controller, container, dataPath, downloader, *bootstrap, files, nullptr});
    ImportEnvironment env;
    env.container = &container;
    env.files = &files;
    env.core = hook.get();
    env.downloadSubscription = [this](QString url) {
      return orchestrator.downloadSubscription(url);
    };
    service = std::make_unique<ProfileImportService>(systemClock(), env);
    board::setProfileImportWiring({&systemClock(), service.get()});
    container.overrideValue<std::shared_ptr<AccountStorage>>(
        storageProvider, std::make_shared<SharedPrefsStorage>(shared));
    container.overrideValue(hasStoredTokenHolder, true);
  }

  void stopImportRig() {
    // The profile-file removals run on threads and report back through the event loop: let
    // them report before the rig goes, so none is left waiting.
    vusk::test::settle(200);
    board::setProfileImportWiring({});
    resetSubscriptionOriginHooks();
    stopRig();
  }

  AccountNotifier& notifier() { return *container.read(accountProvider).notifier; }

  std::shared_ptr<SharedPreferences> shared =
      SharedPreferences::load(tempPath("support/shared_preferences.json"));
  platform::MemoryCredentialStore creds;
  DownloadBackoff backoff{systemClock()};
  SubscriptionDownloader downloader{systemClock(), backoff};
  ProfileFileStore files{tempPath("support"), creds, systemClock()};
  DownloadOrchestrator orchestrator{systemClock(), downloader, files, nullptr, {}};
  std::unique_ptr<LoggedOutBootstrap> bootstrap;
  std::unique_ptr<ControllerApplyHook> hook;
  std::unique_ptr<ProfileImportService> service;
};

}  // namespace vusk::panel_api
