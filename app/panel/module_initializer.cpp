/*
 * Starts the configuration module: checks the settings, registers the services under fixed names
 * and publishes BoardConfig as the process-wide instance. Control runs from initBoardConfigModule
 * through registerConfigModule to initializeConfigModuleV2, and the lookup of BoardConfig that
 * follows is what builds the services it depends on. Separately, one process-wide slot holds the
 * proxy provider for the sources, so that sources made early can use a provider installed later.
 */
#include "panel/module_initializer.h"

#include <cstdio>

#include "foundation/clock.h"
#include "foundation/logger.h"
#include "panel/board_config.h"
#include "panel/built_in_proxy.h"
#include "panel/panel_errors.h"
#include "panel/remote_config_manager.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("module_initializer"));
  return l;
}

// Flushes after each line, so boot progress is visible at once even when stdout is a pipe or file.
void console(const QString& line) {
  std::fprintf(stdout, "%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// These names are the registry's keys. The typed lookup casts without a check, so the type asked
// for must be the one registered under that name.
const QString kSettings = QStringLiteral("ConfigSettings");
const QString kManager = QStringLiteral("RemoteConfigManager");
const QString kParser = QStringLiteral("ConfigParser");
const QString kBoardConfig = QStringLiteral("BoardConfig");

// The parser is stateless; the registry holds a marker for it.
struct ConfigParser {};

}  // namespace

// The board is looked up on each call, so one set or replaced later is picked up. Without a board
// the inbound is asked with an empty spec.
SimpleHttpClient::ProxyUrlProvider builtInProxyUrlProvider(ApiInbound& inbound) {
  return [&inbound]() -> QCoro::Task<std::optional<QString>> {
    // Computed before the await: the compiler mishandles a conditional inside one.
    QString spec;
    if (BoardConfig* board = boardConfigInstance()) spec = board->apiProxySpec();
    co_return co_await inbound.apiInboundProxyUrl(spec);
  };
}

namespace {
// The slot has no lock of its own, so install and read it on the same thread.
SimpleHttpClient::ProxyUrlProvider& sourcesProxyUrlSlot() {
  static SimpleHttpClient::ProxyUrlProvider slot;
  return slot;
}

QCoro::Task<std::optional<QString>> readInstalledSourcesProxyUrl() {
  // A copy: the composition may install another provider while this one is still asked.
  const SimpleHttpClient::ProxyUrlProvider provider = sourcesProxyUrlSlot();
  // An empty slot means no proxy rather than an error; calling an empty std::function would throw.
  if (!provider) co_return std::nullopt;
  co_return co_await provider();
}
}  // namespace

void installSourcesProxyUrl(SimpleHttpClient::ProxyUrlProvider provider) {
  sourcesProxyUrlSlot() = std::move(provider);
}

// The returned function holds no provider itself. It reads the slot when called, so sources built
// at boot follow later installs and removals.
SimpleHttpClient::ProxyUrlProvider installedSourcesProxyUrl() {
  return [] { return readInstalledSourcesProxyUrl(); };
}

// Dropping the factory of the same name keeps the name in one map only. References handed out for
// a replaced instance do not keep it alive.
void ServiceRegistry::registerServiceInstance(const QString& type, std::shared_ptr<void> object) {
  factories_.erase(type);
  instances_[type] = std::move(object);
}

void ServiceRegistry::registerServiceFactory(const QString& type,
                                             std::function<std::shared_ptr<void>()> creator) {
  // An old instance has to go, because serviceOf looks at instances first and would keep returning
  // it.
  instances_.erase(type);
  factories_[type] = std::move(creator);
}

std::shared_ptr<void> ServiceRegistry::serviceOf(const QString& type) {
  if (auto it = instances_.find(type); it != instances_.end()) return it->second;
  auto f = factories_.find(type);
  if (f == factories_.end())
    throw PlainError(QStringLiteral("Service of type ") + type +
                     QStringLiteral(" is not registered"));
  // The factory is taken out before it runs, so it runs at most once and may itself look up other
  // services. A creator that asks for its own name gets the "not registered" error instead of
  // endless recursion, and after a creator throws the name is no longer registered.
  auto creator = std::move(f->second);
  factories_.erase(f);
  auto object = creator();
  instances_[type] = object;
  return object;
}

void ServiceRegistry::clear() {
  instances_.clear();
  factories_.clear();
}

ConfigModule::ConfigModule(ConfigModuleContext context) : context_(std::move(context)) {
  // A missing clock becomes the system clock here, because registerServices dereferences the
  // pointer later.
  if (!context_.clock) context_.clock = &systemClock();
}

// The slot is cleared while registry_ still exists, before its services are destroyed with the
// module. Exceptions stop here because one leaving a destructor would end the process.
ConfigModule::~ConfigModule() {
  if (registry_.has(kBoardConfig) && boardConfigInstance()) {
    // Only clear the process-wide slot when it points into this module.
    try {
      if (&registry_.serviceOf<BoardConfig>(kBoardConfig) == boardConfigInstance())
        setProcessBoardConfig(nullptr);
    } catch (const std::exception&) {
    }
  }
}

void ConfigModule::registerServices(const ConfigSettings& settings) {
  log().debug(QStringLiteral("Registering services"));
  registry_.registerServiceInstance(kSettings, std::make_shared<ConfigSettings>(settings));
  Clock* clock = context_.clock;
  auto proxyUrl = context_.proxyUrl;
  // Captures copies of the settings, the clock pointer and the proxy provider, so the manager can
  // be built long after this call returns.
  registry_.registerServiceFactory(kManager, [settings, clock, proxyUrl] {
    log().info(QStringLiteral("Creating RemoteConfigManager with ") +
               QString::number(settings.remoteConfig.sources.size()) + QStringLiteral(" sources"));
    // A source's own timeout wins over the shared one: with 10 s shared and 4 s on one source,
    // that source gets 4 s and a source without a timeout gets 10 s.
    std::vector<RemoteConfigSourceEntry> sources;
    for (const auto& s : settings.remoteConfig.sources)
      sources.push_back(
          {s.url, s.name,
           std::chrono::duration_cast<Millis>(s.timeout.value_or(settings.remoteConfig.timeout))});
    return std::static_pointer_cast<void>(std::make_shared<RemoteConfigManager>(
        *clock, std::move(sources), settings.remoteConfig.maxRetries,
        std::chrono::duration_cast<Millis>(settings.remoteConfig.retryDelay), proxyUrl));
  });
  registry_.registerServiceFactory(
      kParser, [] { return std::static_pointer_cast<void>(std::make_shared<ConfigParser>()); });
  // Looking up BoardConfig first creates the manager and the parser marker. BoardConfig receives a
  // plain pointer to the manager, so the manager must stay in the registry as long as BoardConfig
  // is used.
  registry_.registerServiceFactory(kBoardConfig, [this, settings, clock] {
    auto& manager = registry_.serviceOf<RemoteConfigManager>(kManager);
    (void)registry_.serviceOf(kParser);
    return std::static_pointer_cast<void>(
        std::make_shared<BoardConfig>(&manager, *clock, settings.provider, settings.apiPrefix));
  });
  log().debug(QStringLiteral("Services registered successfully"));
}

// Takes the settings by value so the coroutine frame owns them. A second call after success only
// logs a warning and ignores its settings; after a failure initialized_ is still false, so another
// attempt is possible.
QCoro::Task<void> ConfigModule::initializeConfigModuleV2(ConfigSettings settings) {
  if (initialized_) {
    log().warn(QStringLiteral("Module already initialized"));
    co_return;
  }
  try {
    if (!isConfigSettingsValid(settings)) {
      QStringList errors = configSettingsErrors(settings);
      // The validity check and the error list are separate functions; when the list comes back
      // empty, this text keeps the message from ending without a reason.
      if (errors.isEmpty()) errors << QStringLiteral("Retry delay must be >= 0");
      throw PlainError(QStringLiteral("Invalid configuration: ") +
                       errors.join(QStringLiteral(", ")));
    }
    log().debug(QStringLiteral("Logger配置：") + settings.log.level);
    log().info(QStringLiteral("Initializing XBoard Config Module V2"));
    log().info(QStringLiteral("Panel type: ") + settings.provider);
    registerServices(settings);
    initialized_ = true;
    log().info(QStringLiteral("Module initialization completed"));
  } catch (const std::exception& e) {
    log().error(QStringLiteral("Module initialization failed"), LoggedError(errorText(e)));
    throw;
  }
}

// On a repeated call the new settings have no effect and the BoardConfig already in the registry
// is returned. The registry owns the object, so the pointer must not be used after the module is
// gone.
QCoro::Task<BoardConfig*> ConfigModule::registerConfigModule(
    std::optional<ConfigSettings> settings) {
  co_await initializeConfigModuleV2(settings.value_or(fallbackConfigSettings()));
  BoardConfig* config = &registry_.serviceOf<BoardConfig>(kBoardConfig);
  setProcessBoardConfig(config);
  co_return config;
}

// A failure in loading or in the module start is printed and then rethrown, so the caller still
// has to handle it.
QCoro::Task<void> ConfigModule::initBoardConfigModule(std::optional<QString> assetText) {
  try {
    console(QStringLiteral("[Main] 开始初始化XBoard配置模块..."));
    const ConfigSettings settings = loadBundledConfig(assetText);
    console(QStringLiteral("[Main] 配置文件加载成功，Provider: ") + settings.provider);
    // The built-in security configuration names no certificate: nothing to set.
    console(QStringLiteral("[Main] 安全配置加载成功"));
    co_await registerConfigModule(settings);
    console(QStringLiteral("[Main] XBoard配置模块初始化成功"));
    console(QStringLiteral("[Main] SDK 将在应用启动后由 boardSdkProvider 初始化"));
  } catch (const std::exception& e) {
    console(QStringLiteral("[Main] XBoard服务初始化失败: ") + errorText(e));
    throw;
  }
}

}  // namespace vusk::board
