#pragma once

// A local network inside the core's fake-IP range cannot be reached by address any more. After
// a connection the controller checks the interfaces against the range of the running DNS block
// and tells the user once per run.

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/network_change.h"
#include "foundation/clock.h"
#include "models/record.h"

namespace vusk {

// The range of a DNS block ("dns" map), none when fake-ip is not in use.
std::optional<QString> fakeIpRangeOfDns(const std::optional<Json>& dns);
// The block's "fake-ip-range6" entry, trimmed; none when there is no block, no entry or an
// empty one.
std::optional<QString> fakeIpRange6OfDns(const std::optional<Json>& dns);
bool isInCidr(const QString& address, const QString& cidr);
// The same for an IPv6 address and an IPv6 prefix (0 to 128).
bool isInCidr6(const QString& address, const QString& cidr);
// The IPv6 addresses inside an IPv6 range, except the range's own first address, in order.
QStringList fakeIpConflictAddresses6(const QString& range6, const QStringList& addresses);
// The addresses inside the range, except the range's own /30 and 172.19.0.0/30, in order.
QStringList fakeIpConflictAddresses(const QString& range, const QStringList& addresses);
QString fakeIpConflictWarningText(const QString& address, const QString& range);

class FakeIpConflictWarner {
 public:
  struct Hooks {
    std::function<std::optional<Json>()> runningDns;
    std::function<std::vector<NetworkInterfaceInfo>()> interfaces;  // may throw
    std::function<void(const QString& key, const QString& value)> setIssueTag;
    std::function<void(const QString& text, Millis duration)> toast;
    std::function<void(const QString&)> log;
  };
  explicit FakeIpConflictWarner(Hooks hooks);

  std::optional<QString> fakeIpRangeOfRunningDns() const;
  std::optional<QString> fakeIpRange6OfRunningDns() const;
  // Whether the running configuration has a DNS block at all.
  bool hasRunningDns() const;
  // Interface name -> the last conflicting address of it.
  std::map<QString, QString> localAddressesInFakeIpRange() const;
  // What the DNS page shows: interface name -> its last IPv4 address inside the running range,
  // or, for an interface without one, its last IPv6 address inside the IPv6 range; empty when
  // fake-ip is not in use; none when the interfaces could not be listed (nothing is known).
  std::optional<std::map<QString, QString>> adapterAddressesInFakeIpRanges() const;
  QCoro::Task<void> warnFakeIpConflict();
  bool noticeShown() const { return shown_; }

 private:
  Hooks hooks_;
  bool shown_ = false;
};

}  // namespace vusk
