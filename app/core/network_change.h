#pragma once

// A changed network leaves the core's DNS cache and open connections on the old path. The
// handler compares the connection types (a VPN adapter of another program coming or going
// does not count) and the address fingerprint with the last event and, when either really
// changed, flushes the DNS cache, re-judges IPv6, closes the connections and clears the app's
// per-network caches.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/lifetime.h"

namespace vusk {

struct NetworkInterfaceInfo {
  QString name;
  QStringList ipv4;  // address texts
  QStringList ipv6;
};

// The address text of the first address of the first interface that has any, Wi-Fi and
// the usual primary names ("wlan", "wi-fi" in the name, "en0", "eth0") first, IPv4 before
// IPv6; empty when no interface has an address.
QString networkFingerprint(const std::vector<NetworkInterfaceInfo>& interfaces);
// The machine's interfaces (up, not loopback).
std::vector<NetworkInterfaceInfo> systemNetworkInterfaces();

class NetworkChangeHandler {
 public:
  struct Hooks {
    std::function<std::vector<NetworkInterfaceInfo>()> interfaces;  // default: the system's
    std::function<void()> clearLookupCaches;
    std::function<QCoro::Task<bool>()> flushDnsCache;
    std::function<QCoro::Task<void>()> reapplyIpv6;
    std::function<QCoro::Task<bool>()> closeAllConnections;
    std::function<void()> clearNodeDelays;
    std::function<void()> scheduleCheckIpNumIncrement;
    std::function<void(const QString&)> log;
    // In service mode the service handler takes the event instead of the app's clean-up,
    // with a real change as a network switch.
    std::function<bool()> serviceMode;
    std::function<QCoro::Task<void>(bool isSwitch)> serviceChange;
  };
  explicit NetworkChangeHandler(Hooks hooks);

  // Connection types as the platform names them ("wifi", "ethernet", "mobile", "vpn",
  // "none", ...). Gives whether the clean-up ran.
  QCoro::Task<bool> cleanupAfterNetworkChange(QStringList connectionTypes);

  const std::optional<std::set<QString>>& lastConnectionTypes() const { return lastTypes_; }
  const std::optional<QString>& lastNetworkFingerprint() const { return lastFingerprint_; }

 private:
  void log(const QString& line) const;
  Hooks hooks_;
  std::optional<std::set<QString>> lastTypes_;
  std::optional<QString> lastFingerprint_;
  Lifetime life_;
};

}  // namespace vusk
