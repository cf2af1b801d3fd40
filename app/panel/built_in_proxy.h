#pragma once

// The built-in proxy: the SOCKS5 proxy the remote configuration names, or the core's API
// inbound on 127.0.0.1 with its own user name and password. This holds the proxy text
// taken from the remote configuration, the SOCKS URL grammar, the proxy host resolution, and the
// API inbound's credentials (kept in the protected credential storage) and port.

#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include <qcoro/qcorotask.h>

#include "foundation/lifetime.h"
#include "panel/panel_domains.h"

namespace vusk {
class Clock;
class PreferencesStore;
namespace platform {
class CredentialStore;
}
}  // namespace vusk

namespace vusk::board {

namespace prefkey {
inline constexpr const char* kApiInboundAuth = "vusk_api_inbound_auth_v1";
inline constexpr const char* kApiInboundPort = "vusk_api_inbound_port_v1";
}  // namespace prefkey
// The credential-storage entry of the inbound's user name and password.
inline constexpr const char* kApiInboundAuthCredential = "vusk_api_inbound_auth_v1";

struct BuiltInProxyAddress {
  QString host;
  int port = 0;
  std::optional<QString> username;
  std::optional<QString> password;
  bool operator==(const BuiltInProxyAddress&) const = default;
};

bool isSocksUrl(const QString& text);
// Throws SocketError("内置代理地址格式不对").
BuiltInProxyAddress parseBuiltInProxyUrl(const QString& text);
QString decodeProxyCredential(const QString& text);
// Address literals as they are; names looked up within 3 s (first IPv4 answer, else the first).
// Throws SocketError("内置代理地址解析失败: ...") or SocketError("内置代理地址解析为空").
QCoro::Task<QHostAddress> resolveProxyHost(QString host, Clock& clock);
// The proxy text of the "contact" object ("api_proxy_nodes", else "api_proxy_url").
QString apiProxySpecFromContact(const Json& contact);
QString builtInProxySpec(const Json& value);
QString parseSocksNodeLines(const QString& text);
// The proxy text when it is one SOCKS URL, else "".
QString configuredApiProxyUrl(const QString& apiProxySpec);

// The API inbound's port range: 28910..28919 unless VUSK_API_INBOUND_PORT_BASE names another
// first port (parallel tests use their own ranges).
struct ApiInboundPortRange {
  int first = 28910;
  int count = 10;
  int last() const { return first + count - 1; }
  bool contains(int p) const { return p >= first && p <= last(); }
  static ApiInboundPortRange fromEnvironment();
};

bool isLocalPortFree(int port);

// What the running core tells about the inbound (wired by the core side).
struct ApiInboundRuntime {
  // Whether the running configuration carries the inbound listener.
  std::function<bool()> carriesInbound = [] { return false; };
  // The inbound's port in the running configuration.
  std::function<std::optional<int>()> runningPort = [] { return std::optional<int>(); };
  // Whether the core runs; errors count as false.
  std::function<QCoro::Task<bool>()> coreRunning;
};

class ApiInbound {
 public:
  ApiInbound(PreferencesStore& prefs, platform::CredentialStore& credentials,
             ApiInboundPortRange range = ApiInboundPortRange::fromEnvironment());

  ApiInboundRuntime& runtime() { return runtime_; }
  const ApiInboundPortRange& range() const { return range_; }

  // The user name (12) and password (32 lowercase hex digits). Made once per installation and
  // kept in the protected credential storage; an older copy in the preferences is moved there
  // and deleted from the preferences.
  QCoro::Task<std::pair<QString, QString>> apiInboundCredentials();
  QCoro::Task<int> loadApiInboundPort();
  QCoro::Task<void> saveApiInboundPort(int port);
  QCoro::Task<int> pickFreeApiInboundPort(std::set<int> inUse, int current,
                                          std::optional<int> runningPort);
  QCoro::Task<int> ensureUniqueApiInboundPort(std::set<int> inUse);
  QCoro::Task<QString> apiInboundSocksUrl();
  // The built-in proxy to use now: the configured SOCKS URL, else the inbound while the core
  // runs with it, else none. Never fails.
  QCoro::Task<std::optional<QString>> apiInboundProxyUrl(QString apiProxySpec);

  // Called with the new port when it changes (the panel SDK provider sets it).
  void setPortChangeListener(std::function<void(int)> listener) { listener_ = std::move(listener); }
  int currentPort() const { return port_; }

 private:
  PreferencesStore& prefs_;
  platform::CredentialStore& credentials_;
  ApiInboundPortRange range_;
  ApiInboundRuntime runtime_;
  std::optional<std::pair<QString, QString>> pair_;
  int port_;
  bool loaded_ = false;
  std::function<void(int)> listener_;
  Lifetime life_;
};

}  // namespace vusk::board
