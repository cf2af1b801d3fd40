#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop_proxy.h"
#include "platform/error.h"
#include "platform/method_channel.h"
#include "platform/registry.h"

namespace vusk::platform {

// The Windows proxy settings of the user, on the registry emulation.
//
// LAN settings: HKCU "...\Internet Settings" values ProxyEnable (DWORD), ProxyServer,
// ProxyOverride, AutoConfigURL (REG_SZ) and AutoDetect (DWORD). Dial-up/VPN connections (RAS
// entries) keep the same values under HKCU "Software\VuskPlatform\RasConnections\<name>".
// The WinINet per-connection view reads and sets those values.

namespace proxyflags {  // INTERNET_PER_CONN_FLAGS
inline constexpr uint32_t kDirect = 0x1;
inline constexpr uint32_t kProxy = 0x2;
inline constexpr uint32_t kAutoProxyUrl = 0x4;
inline constexpr uint32_t kAutoDetect = 0x8;
}  // namespace proxyflags

struct ConnectionProxy {
  uint32_t flags = proxyflags::kDirect;
  std::string proxyServer;  // empty when none is stored
  std::string proxyBypass;
  std::string autoConfigUrl;
  bool operator==(const ConnectionProxy&) const = default;
};

// With a desktop backend, start and stop change the desktop's own proxy settings too; without
// one (tests) the registry view is all there is.
class SystemProxy {
 public:
  explicit SystemProxy(Registry& reg = registry(), DesktopProxy* desktop = nullptr)
      : reg_(&reg), desktop_(desktop) {}

  // The system-proxy plug-in's "StartProxy": puts the LAN proxy in force with the server text
  // exactly "127.0.0.1:<port>" and the bypass list (joined with ";"), then the desktop's. False
  // on a bad port, a registry failure or a desktop that could not be changed (the LAN proxy is
  // then off again).
  bool startProxy(int port, const std::vector<std::string>& bypass);
  // "StopProxy": switches the LAN proxy off (the server text stays, as WinINet leaves it) and
  // puts the desktop's earlier settings back while they still show ours.
  bool stopProxy();
  // The session end's share of the desktop: the same put-back as stopProxy, nothing else.
  bool releaseDesktop() { return desktop_ ? desktop_->release() : true; }
  DesktopProxy* desktop() const { return desktop_; }

  // WinINet per-connection options: "" is the LAN, else a RAS entry's name.
  Result<ConnectionProxy> queryConnection(const std::string& connection = {}) const;
  Status setConnection(const std::string& connection, const ConnectionProxy& settings);
  // Flags become PROXY_TYPE_DIRECT alone (auto-detect and the configuration script off); the
  // stored server text is left as it is.
  Status setDirect(const std::string& connection = {});
  std::vector<std::string> rasEntries() const;  // RasEnumEntries
  // INTERNET_OPTION_SETTINGS_CHANGED + REFRESH; counted so tests can see the announcement.
  void announceChange();
  int announcements() const { return announcements_; }

 private:
  std::string keyOf(const std::string& connection) const;
  Registry* reg_;
  DesktopProxy* desktop_;
  int announcements_ = 0;
};

// The process-wide system proxy on the process registry, with the desktop backend the platform
// setting picks (desktopProxyFromEnvironment).
SystemProxy& systemProxy();

// Serves the "proxy" channel: "StartProxy" {"port": int, "bypassDomain": [text]} and
// "StopProxy", each answering a truth value; a malformed call answers an error.
void registerSystemProxyChannel(MethodChannelHub& hub, SystemProxy& proxy);

}  // namespace vusk::platform
