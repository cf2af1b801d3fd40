#pragma once

// The configuration module start: turns the settings into the process-wide services of the
// panel connection (the settings, the RemoteConfigManager, the parser, BoardConfig and its
// accessor), held in a small registry and created on first lookup.

#include <QString>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "panel/config_file_loader.h"
#include "panel/simple_http_client.h"

namespace vusk {
class Clock;
}

namespace vusk::board {

class ApiInbound;
class BoardConfig;
class RemoteConfigManager;

// The sources' built-in proxy: the process-wide BoardConfig's SOCKS URL, else the API inbound
// while the core runs with it. `inbound` must outlive the provider.
SimpleHttpClient::ProxyUrlProvider builtInProxyUrlProvider(ApiInbound& inbound);

// The sources of the process's configuration module are made at boot, before the app's inbound
// exists: they read the provider installed now at each proxied attempt (none while none is
// installed). The app's composition installs builtInProxyUrlProvider of its inbound and removes
// it (an empty provider) when it ends.
void installSourcesProxyUrl(SimpleHttpClient::ProxyUrlProvider provider);
SimpleHttpClient::ProxyUrlProvider installedSourcesProxyUrl();

// Services keyed by name; a name is either an instance or a factory, never both.
class ServiceRegistry {
 public:
  void registerServiceInstance(const QString& type, std::shared_ptr<void> object);
  void registerServiceFactory(const QString& type, std::function<std::shared_ptr<void>()> creator);
  // Throws PlainError("Service of type <type> is not registered").
  std::shared_ptr<void> serviceOf(const QString& type);
  template <class T>
  T& serviceOf(const QString& type) {
    return *static_cast<T*>(serviceOf(type).get());
  }
  bool has(const QString& type) const { return instances_.count(type) || factories_.count(type); }
  void clear();

 private:
  std::map<QString, std::shared_ptr<void>> instances_;
  std::map<QString, std::function<std::shared_ptr<void>()>> factories_;
};

// What the services are built with.
struct ConfigModuleContext {
  Clock* clock = nullptr;
  // The built-in proxy for the sources' proxied road (none: direct only).
  SimpleHttpClient::ProxyUrlProvider proxyUrl;
};

class ConfigModule {
 public:
  explicit ConfigModule(ConfigModuleContext context);
  ~ConfigModule();

  // Validates and registers the services once. Throws PlainError("Invalid configuration: ...").
  QCoro::Task<void> initializeConfigModuleV2(ConfigSettings settings);
  // Initialises with the settings (the fallback settings when none) and makes BoardConfig the
  // process-wide instance.
  QCoro::Task<BoardConfig*> registerConfigModule(
      std::optional<ConfigSettings> settings = std::nullopt);
  // The boot step: the bundled configuration, the security configuration, the module start.
  QCoro::Task<void> initBoardConfigModule(std::optional<QString> assetText = std::nullopt);

  bool initialized() const { return initialized_; }
  ServiceRegistry& registry() { return registry_; }

 private:
  void registerServices(const ConfigSettings& settings);

  ConfigModuleContext context_;
  ServiceRegistry registry_;
  bool initialized_ = false;
};

}  // namespace vusk::board
