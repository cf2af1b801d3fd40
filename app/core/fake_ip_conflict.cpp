/*
 * Derives the fake-ip range from a DNS block, compares interface addresses with it and reports
 * those that collide. The free functions work on their arguments alone; an address or range that
 * cannot be parsed gives false or an empty list, not an error. The class feeds them from its hooks
 * and reads the running DNS block anew on each call; the one thing it remembers is that the toast
 * was shown. The warning looks at IPv4 alone, the per-adapter map also at IPv6.
 */
#include "core/fake_ip_conflict.h"

#include <QHostAddress>

#include "core/quit_coordinator.h"
#include "foundation/user_messages.h"

namespace vusk {

namespace {
// The address as a host-order number, so masks apply directly; IPv6 and unparsable text both give
// none.
std::optional<quint32> ipv4(const QString& text) {
  QHostAddress a;
  if (!a.setAddress(text.trimmed()) || a.protocol() != QAbstractSocket::IPv4Protocol)
    return std::nullopt;
  return a.toIPv4Address();
}
}  // namespace

std::optional<QString> fakeIpRangeOfDns(const std::optional<Json>& dns) {
  if (!dns || !dns->is_object()) return std::nullopt;
  const auto enable = dns->find("enable");
  // Only an explicit false turns the block off; a missing or non-boolean "enable" counts as on.
  if (enable != dns->end() && enable->is_boolean() && !enable->get<bool>()) return std::nullopt;
  const auto mode = dns->find("enhanced-mode");
  if (mode == dns->end() || !mode->is_string()) return std::nullopt;
  if (QString::fromStdString(mode->get<std::string>()).trimmed().toLower() !=
      QStringLiteral("fake-ip"))
    return std::nullopt;
  const auto range = dns->find("fake-ip-range");
  if (range != dns->end() && range->is_string()) {
    const QString text = QString::fromStdString(range->get<std::string>()).trimmed();
    if (!text.isEmpty()) return text;
  }
  // A missing, non-string or blank range still leaves fake-ip in use, so a default is returned,
  // not none.
  return QStringLiteral("198.18.0.1/16");
}

std::optional<QString> fakeIpRange6OfDns(const std::optional<Json>& dns) {
  if (!dns || !dns->is_object()) return std::nullopt;
  const auto range = dns->find("fake-ip-range6");
  if (range == dns->end() || range->is_null()) return std::nullopt;
  // A non-string value is taken as its JSON text, because reading it as a string would throw.
  const QString text =
      QString::fromStdString(range->is_string() ? range->get<std::string>() : range->dump())
          .trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

bool isInCidr6(const QString& address, const QString& cidr) {
  QHostAddress addr;
  if (!addr.setAddress(address.trimmed()) || addr.protocol() != QAbstractSocket::IPv6Protocol)
    return false;
  const QStringList parts = cidr.split(QLatin1Char('/'));
  if (parts.size() != 2) return false;
  QHostAddress base;
  bool ok = false;
  const int prefix = parts[1].trimmed().toInt(&ok);
  if (!base.setAddress(parts[0].trimmed()) || base.protocol() != QAbstractSocket::IPv6Protocol ||
      !ok || prefix < 0 || prefix > 128)
    return false;
  return addr.isInSubnet(base, prefix);
}

QStringList fakeIpConflictAddresses6(const QString& range6, const QStringList& addresses) {
  QHostAddress own;
  // For "fc00::1/18" this is fc00::1, the one address left out below; the IPv4 check leaves out a
  // whole /30.
  own.setAddress(range6.section(QLatin1Char('/'), 0, 0).trimmed());
  QStringList out;
  for (const QString& a : addresses) {
    if (!isInCidr6(a, range6)) continue;
    if (QHostAddress(a.trimmed()).isEqual(own)) continue;
    out << a;
  }
  return out;
}

bool isInCidr(const QString& address, const QString& cidr) {
  const auto addr = ipv4(address);
  const QStringList parts = cidr.split(QLatin1Char('/'));
  if (!addr || parts.size() != 2) return false;
  const auto base = ipv4(parts[0]);
  bool ok = false;
  const int prefix = parts[1].trimmed().toInt(&ok);
  if (!base || !ok || prefix < 0 || prefix > 32) return false;
  const quint32 mask = prefix == 0 ? 0u : static_cast<quint32>(0xFFFFFFFFull << (32 - prefix));
  return (*addr & mask) == (*base & mask);
}

QStringList fakeIpConflictAddresses(const QString& range, const QStringList& addresses) {
  const QString own = range.section(QLatin1Char('/'), 0, 0) + QStringLiteral("/30");
  QStringList out;
  for (const QString& a : addresses) {
    if (!ipv4(a) || !isInCidr(a, range)) continue;
    if (isInCidr(a, own) || isInCidr(a, QStringLiteral("172.19.0.0/30"))) continue;
    out << a;
  }
  return out;
}

QString fakeIpConflictWarningText(const QString& address, const QString& range) {
  return userMessage("fakeIpConflictWarning",
                     "This network's address {1} is inside the virtual range {2} used for "
                     "acceleration; some intranet addresses may not open. Contact support if "
                     "this affects you",
                     address, range);
}

FakeIpConflictWarner::FakeIpConflictWarner(Hooks hooks) : hooks_(std::move(hooks)) {}

bool FakeIpConflictWarner::hasRunningDns() const {
  return hooks_.runningDns && hooks_.runningDns().has_value();
}

std::optional<QString> FakeIpConflictWarner::fakeIpRangeOfRunningDns() const {
  return fakeIpRangeOfDns(hooks_.runningDns ? hooks_.runningDns() : std::nullopt);
}

std::optional<QString> FakeIpConflictWarner::fakeIpRange6OfRunningDns() const {
  return fakeIpRange6OfDns(hooks_.runningDns ? hooks_.runningDns() : std::nullopt);
}

std::optional<std::map<QString, QString>> FakeIpConflictWarner::adapterAddressesInFakeIpRanges()
    const {
  std::map<QString, QString> map;
  const auto range = fakeIpRangeOfRunningDns();
  // Without fake-ip the map stays empty even if the block has an IPv6 range.
  if (!range) return map;
  const auto range6 = fakeIpRange6OfRunningDns();
  try {
    const auto nics = hooks_.interfaces ? hooks_.interfaces() : systemNetworkInterfaces();
    for (const auto& nic : nics) {
      for (const QString& a : fakeIpConflictAddresses(*range, nic.ipv4)) map[nic.name] = a;
      if (!range6 || map.count(nic.name)) continue;
      for (const QString& a : fakeIpConflictAddresses6(*range6, nic.ipv6)) map[nic.name] = a;
    }
  } catch (...) {
    if (hooks_.log)
      hooks_.log(QStringLiteral("[dns] 读取网卡地址失败: ") +
                 quitErrorText(std::current_exception()));
    return std::nullopt;
  }
  return map;
}

std::map<QString, QString> FakeIpConflictWarner::localAddressesInFakeIpRange() const {
  std::map<QString, QString> map;
  const auto range = fakeIpRangeOfRunningDns();
  if (!range) return map;
  try {
    const auto nics = hooks_.interfaces ? hooks_.interfaces() : systemNetworkInterfaces();
    for (const auto& nic : nics)
      for (const QString& a : fakeIpConflictAddresses(*range, nic.ipv4)) map[nic.name] = a;
  } catch (...) {
    if (hooks_.log)
      hooks_.log(QStringLiteral("[dns] 读取网卡地址失败: ") +
                 quitErrorText(std::current_exception()));
    // Unlike adapterAddressesInFakeIpRanges, a failed listing comes back as an empty map, which
    // the caller cannot tell from no conflict.
    map.clear();
  }
  return map;
}

QCoro::Task<void> FakeIpConflictWarner::warnFakeIpConflict() {
  const auto range = fakeIpRangeOfRunningDns();
  if (!range) co_return;
  const auto map = localAddressesInFakeIpRange();
  try {
    // The tag is set at each check with fake-ip in use, for "no" as well as "yes". An exception
    // from the hook is swallowed so that the log line and the toast still follow.
    if (hooks_.setIssueTag)
      hooks_.setIssueTag(QStringLiteral("fakeip_conflict"),
                         map.empty() ? QStringLiteral("no") : QStringLiteral("yes"));
  } catch (...) {
  }
  if (map.empty()) co_return;
  QStringList entries;
  for (const auto& [name, address] : map) entries << name + QLatin1Char(' ') + address;
  if (hooks_.log)
    hooks_.log(QStringLiteral("[dns] fake-ip 网段 ") + *range +
               QStringLiteral(" 与本机网卡地址冲突: ") + entries.join(QStringLiteral(", ")));
  // The log line is written at each check that finds a conflict; only the toast is limited to one
  // per object. The flag is set first, so a toast that throws is not repeated.
  if (shown_) co_return;
  shown_ = true;
  // The map is ordered by interface name, so the toast shows the first interface's address; the
  // log lists them all.
  if (hooks_.toast)
    hooks_.toast(fakeIpConflictWarningText(map.begin()->second, *range), Millis(8000));
}

}  // namespace vusk
