#include "gallery_client.h"

#include <QDir>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "core/app_controller.h"
#include "core/user_core_launcher.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "panel/build_constants.h"
#include "panel/module_initializer.h"
#include "panel/panel_startup.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "panel_api/account/sign_in.h"
#include "platform/credential_store.h"
#include "shell/composition/app_composition.h"
#include "shell/tray/tray_icon.h"
#include "state/app_holders.h"
#include "state/tun_switch.h"
#include "support/free_port.h"

namespace vusk::gallery {

namespace {

using namespace std::chrono_literals;

// How long the client may take to come up or report a sample: within the gallery's own limit
// for a state, so that the reason reaches the report.
constexpr Millis kReachLimit{15000};
constexpr Millis kPoll{50};

// The gallery draws no notification-area icon.
class NoTray final : public shell::TrayPlatform {
 public:
  bool systemTrayAvailable() const override { return false; }
  std::unique_ptr<shell::TrayIcon> createTrayIcon() override { return nullptr; }
};

// Waits on the wall clock until `done` holds; throws `what` once the limit passed.
QCoro::Task<void> waitUntil(std::function<bool()> done, const char* what) {
  Clock& clock = systemClock();
  const Millis start = clock.monotonic();
  while (!done()) {
    if (clock.monotonic() - start > kReachLimit)
      throw std::runtime_error(std::string("the client did not ") + what);
    co_await clock.sleep(kPoll);
  }
}

}  // namespace

CompositionClient::CompositionClient(const QString& dataFolder, QString coreExecutable) {
  // The build settings are read once per process; the peers' addresses were put in the
  // environment after the process started, so they are read again here.
  board::setBuildSettingsForTest(board::BuildSettings::fromEnvironment());
  const QString appData = QDir(dataFolder).filePath(QStringLiteral("Vusk"));
  QDir().mkpath(appData);
  shared_ = SharedPreferences::load(
      QDir(appData).filePath(QStringLiteral("shared_preferences.json")).toStdString());
  prefs_ = std::make_unique<PreferencesStore>(shared_);
  credentials_ = std::make_unique<platform::MemoryCredentialStore>();
  container_ = std::make_unique<state::Container>();
  // What the root view's container carries: no stored token at start, the account store.
  container_->overrideValue(panel_api::hasStoredTokenHolder, false);
  container_->overrideValue(panel_api::storageProvider,
                            std::shared_ptr<panel_api::AccountStorage>(
                                std::make_shared<panel_api::SharedPrefsStorage>(shared_)));
  tray_ = std::make_unique<NoTray>();
  configModule_ =
      std::make_unique<board::ConfigModule>(board::ConfigModuleContext{&systemClock(), {}});
  composition_ = std::make_unique<shell::AppComposition>(shell::AppCompositionParts{
      .clock = systemClock(),
      .container = *container_,
      .prefs = *prefs_,
      .credentials = *credentials_,
      .appDataDir = appData,
      .coreExecutable = coreExecutable.isEmpty() ? coreExecutablePath() : coreExecutable,
      .trayPlatform = *tray_,
      .assetFolder = appData,
  });
  // The gallery's core listens on a free port of its own and leaves this machine's proxy and
  // DNS settings alone.
  const int port = test::freePort();
  updateAppConfig(*container_, [port](const Config& c) {
    Config next = c;
    next.patchClashConfig.mixedPort = port;
    next.networkProps.systemProxy = false;
    next.networkProps.autoSetSystemDns = false;
    return next;
  });
}

CompositionClient::~CompositionClient() = default;

QCoro::Task<void> CompositionClient::signIn(const QString& email, const QString& password) {
  // The boot's step, then the panel start the application view warms up before anyone signs
  // in.
  if (!configModule_->initialized()) {
    auto module = configModule_->initBoardConfigModule();
    co_await std::move(module);
  }
  auto starting = composition_->initialization().initializePanelConnection();
  co_await std::move(starting);
  panel_api::SignIn& signIn = composition_->accountSignIn();
  auto login = signIn.loginFlow(email, password, std::nullopt);
  const bool signedIn = co_await std::move(login);
  const panel_api::AccountState account = container_->read(panel_api::accountProvider).state;
  if (!signedIn || !account.isAuthenticated)
    throw std::runtime_error(
        "the sign-in failed: " +
        account.errorMessage.value_or(QStringLiteral("no reason given")).toStdString());
  // The import of the account's subscription the sign-in started in the background.
  const StartedPtr<bool> import = signIn.lastBackgroundImport();
  if (!import) throw std::runtime_error("the sign-in started no subscription import");
  auto importing = resultOf(import);
  const bool imported = co_await std::move(importing);
  if (!imported || !container_->read(holders::currentProfileIdProvider))
    throw std::runtime_error("the demo subscription was not imported");
}

QCoro::Task<void> CompositionClient::connect() {
  auto connecting = composition_->controller().updateStatus(true, false);
  co_await std::move(connecting);
  auto up = waitUntil([this] { return composition_->graph().session().connected(); }, "connect");
  co_await std::move(up);
  auto sample = waitUntil([this] { return container_->read(holders::trafficsProvider).size() > 0; },
                          "report a traffic sample");
  co_await std::move(sample);
}

QCoro::Task<void> CompositionClient::disconnect() {
  if (!composition_->graph().session().connected()) co_return;
  auto stopping = composition_->controller().updateStatus(false, false);
  co_await std::move(stopping);
  auto down =
      waitUntil([this] { return !composition_->graph().session().connected(); }, "disconnect");
  co_await std::move(down);
}

void CompositionClient::setLanguage(const QString& lang) {
  const std::string locale = lang.toStdString();
  if (container_->read(holders::appSettingProvider).locale == locale) return;
  updateAppSettings(*container_, [&locale](AppSettingProps& s) { s.locale = locale; });
}

QCoro::Task<void> CompositionClient::stop() {
  if (stopped_) co_return;
  stopped_ = true;
  auto stopping = composition_->stop();
  co_await std::move(stopping);
}

}  // namespace vusk::gallery
