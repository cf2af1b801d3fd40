#include "platform/system_proxy.h"

#include <memory>

namespace vusk::platform {

namespace {
constexpr const char* kRasRoot = "Software\\VuskPlatform\\RasConnections";
}

std::string SystemProxy::keyOf(const std::string& connection) const {
  return connection.empty() ? std::string(regkeys::kInternetSettings)
                            : std::string(kRasRoot) + "\\" + connection;
}

bool SystemProxy::startProxy(int port, const std::vector<std::string>& bypass) {
  if (port < 1 || port > 65535) return false;
  std::string override;
  for (const auto& b : bypass) {
    if (b.empty() || b.find(';') != std::string::npos) continue;
    if (!override.empty()) override += ';';
    override += b;
  }
  const std::string key = regkeys::kInternetSettings;
  if (!reg_->setString(RegHive::CurrentUser, key, "ProxyServer",
                       "127.0.0.1:" + std::to_string(port)))
    return false;
  if (!reg_->setString(RegHive::CurrentUser, key, "ProxyOverride", override)) return false;
  if (!reg_->setDword(RegHive::CurrentUser, key, "ProxyEnable", 1)) return false;
  announceChange();
  // in force only when reading it back gives exactly what was asked
  auto now = queryConnection();
  if (!now.ok() || !(now->flags & proxyflags::kProxy) ||
      now->proxyServer != "127.0.0.1:" + std::to_string(port))
    return false;
  if (desktop_ && !desktop_->apply(port, bypass)) {
    // Saying "on" while the desktop's programs go direct would mislead the user.
    reg_->setDword(RegHive::CurrentUser, key, "ProxyEnable", 0);
    announceChange();
    return false;
  }
  return true;
}

bool SystemProxy::stopProxy() {
  if (!reg_->setDword(RegHive::CurrentUser, regkeys::kInternetSettings, "ProxyEnable", 0))
    return false;
  announceChange();
  return releaseDesktop();
}

Result<ConnectionProxy> SystemProxy::queryConnection(const std::string& connection) const {
  const std::string key = keyOf(connection);
  if (!connection.empty() && !reg_->keyExists(RegHive::CurrentUser, key))
    return Status::error(win32::kFileNotFound);
  ConnectionProxy p;
  auto enable = reg_->getDword(RegHive::CurrentUser, key, "ProxyEnable");
  if (!enable.ok() && enable.code() != win32::kFileNotFound) return enable.status;
  if (enable.ok() && *enable) p.flags |= proxyflags::kProxy;
  if (auto s = reg_->getString(RegHive::CurrentUser, key, "ProxyServer")) p.proxyServer = *s;
  if (auto s = reg_->getString(RegHive::CurrentUser, key, "ProxyOverride")) p.proxyBypass = *s;
  if (auto s = reg_->getString(RegHive::CurrentUser, key, "AutoConfigURL"); s.ok() && !s->empty()) {
    p.autoConfigUrl = *s;
    p.flags |= proxyflags::kAutoProxyUrl;
  }
  if (auto d = reg_->getDword(RegHive::CurrentUser, key, "AutoDetect"); d.ok() && *d)
    p.flags |= proxyflags::kAutoDetect;
  return p;
}

Status SystemProxy::setConnection(const std::string& connection, const ConnectionProxy& s) {
  const std::string key = keyOf(connection);
  if (auto st = reg_->setDword(RegHive::CurrentUser, key, "ProxyEnable",
                               (s.flags & proxyflags::kProxy) ? 1 : 0);
      !st)
    return st;
  if (auto st = reg_->setString(RegHive::CurrentUser, key, "ProxyServer", s.proxyServer); !st)
    return st;
  if (auto st = reg_->setString(RegHive::CurrentUser, key, "ProxyOverride", s.proxyBypass); !st)
    return st;
  if (auto st = reg_->setString(RegHive::CurrentUser, key, "AutoConfigURL",
                                (s.flags & proxyflags::kAutoProxyUrl) ? s.autoConfigUrl : "");
      !st)
    return st;
  return reg_->setDword(RegHive::CurrentUser, key, "AutoDetect",
                        (s.flags & proxyflags::kAutoDetect) ? 1 : 0);
}

Status SystemProxy::setDirect(const std::string& connection) {
  auto now = queryConnection(connection);
  if (!now) return now.status;
  ConnectionProxy direct = *now;
  direct.flags = proxyflags::kDirect;
  return setConnection(connection, direct);
}

std::vector<std::string> SystemProxy::rasEntries() const {
  auto subs = reg_->subKeys(RegHive::CurrentUser, kRasRoot);
  return subs.ok() ? *subs : std::vector<std::string>{};
}

void SystemProxy::announceChange() { ++announcements_; }

SystemProxy& systemProxy() {
  static const std::unique_ptr<DesktopProxy> desktop = desktopProxyFromEnvironment(registry());
  static SystemProxy proxy(registry(), desktop.get());
  return proxy;
}

void registerSystemProxyChannel(MethodChannelHub& hub, SystemProxy& proxy) {
  hub.setHandler(channels::kProxy, [&proxy](const std::string& method, const nlohmann::json& args,
                                            MethodReply reply) {
    if (method == "StartProxy") {
      if (!args.is_object() || !args.contains("port") || !args["port"].is_number_integer()) {
        reply(MethodResult::error("bad_arguments", "StartProxy needs an integer port"));
        return;
      }
      std::vector<std::string> bypass;
      if (args.contains("bypassDomain") && args["bypassDomain"].is_array())
        for (const auto& b : args["bypassDomain"])
          if (b.is_string()) bypass.push_back(b.get<std::string>());
      reply(MethodResult::success(proxy.startProxy(args["port"].get<int>(), bypass)));
    } else if (method == "StopProxy") {
      reply(MethodResult::success(proxy.stopProxy()));
    } else {
      reply(MethodResult::notImplemented());
    }
  });
}

}  // namespace vusk::platform
