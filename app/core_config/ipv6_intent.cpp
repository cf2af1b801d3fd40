#include "core_config/ipv6_intent.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "core_config/ip_text.h"
#include "core_config/one_shot.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"

namespace vusk {

std::map<std::string, bool>& aaaaCache() {
  static std::map<std::string, bool> cache;
  return cache;
}

bool isIpv6Literal(const ConfigValue& value) {
  if (!value.is_string()) return false;
  std::string t = cfg::trim(value.get<std::string>());
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  if (t.find(':') == std::string::npos) return false;
  if (auto pct = t.find('%', 1); pct != std::string::npos) t = t.substr(0, pct);
  return cfg::isIpv6Text(t);
}

bool hasIpv6LiteralNode(const ConfigValue& config) {
  const ConfigValue* proxies = cfg::get(config, "proxies");
  if (!cfg::isList(proxies)) return false;
  return std::any_of(proxies->begin(), proxies->end(), [](const ConfigValue& p) {
    const ConfigValue* server = p.is_object() ? cfg::get(p, "server") : nullptr;
    return server != nullptr && isIpv6Literal(*server);
  });
}

std::vector<std::string> collectDomainServers(const ConfigValue& config) {
  std::vector<std::string> out;
  const ConfigValue* proxies = cfg::get(config, "proxies");
  if (!cfg::isList(proxies)) return out;
  std::set<std::string> seen;
  for (const auto& p : *proxies) {
    if (out.size() >= 20) break;
    const ConfigValue* server = p.is_object() ? cfg::get(p, "server") : nullptr;
    if (!cfg::isText(server)) continue;
    std::string host = cfg::lower(cfg::trim(server->get<std::string>()));
    if (host.empty() || isIpv6Literal(ConfigValue(host))) continue;
    if (!QHostAddress(QString::fromStdString(host)).isNull() || cfg::isIpText(host)) continue;
    if (seen.insert(host).second) out.push_back(host);
  }
  return out;
}

QCoro::Task<std::optional<bool>> probeAaaaOnly(std::string domain, Ipv6IntentEnv env) {
  if (!env.lookupHasFamily) co_return std::nullopt;
  auto v4Task = env.lookupHasFamily(domain, HostFamily::ipv4);
  auto v6Task = env.lookupHasFamily(domain, HostFamily::ipv6);
  const std::optional<bool> v4 = co_await std::move(v4Task);
  const std::optional<bool> v6 = co_await std::move(v6Task);
  if (!v4 || !v6) co_return std::nullopt;
  if (*v4) co_return false;
  if (*v6) co_return true;
  co_return std::nullopt;
}

QCoro::Task<bool> hasAaaaOnlyNode(const ConfigValue& config, Ipv6IntentEnv env) {
  std::vector<std::string> domains = collectDomainServers(config);
  if (domains.empty()) co_return false;
  std::vector<std::string> sorted = domains;
  std::sort(sorted.begin(), sorted.end());
  const std::string key = cfg::join(sorted, ",");
  if (auto it = aaaaCache().find(key); it != aaaaCache().end()) co_return it->second;
  bool connected = false;
  if (env.isSessionConnected) {
    try {
      connected = co_await env.isSessionConnected();
    } catch (const std::exception&) {
      connected = false;
    }
  }
  if (connected) co_return false;
  // Every probe starts before the first is awaited, so they run at the same time.
  std::vector<QCoro::Task<std::optional<bool>>> probes;
  probes.reserve(domains.size());
  for (const auto& d : domains) probes.push_back(probeAaaaOnly(d, env));
  bool anyTrue = false;
  bool allNone = true;
  for (auto& p : probes) {
    const std::optional<bool> r = co_await std::move(p);
    if (r) allNone = false;
    if (r && *r) anyTrue = true;
  }
  if (!anyTrue && allNone) co_return false;
  aaaaCache()[key] = anyTrue;
  co_return anyTrue;
}

std::function<QCoro::Task<void>()>& enableIpv6Hook() {
  static std::function<QCoro::Task<void>()> hook;
  return hook;
}

QCoro::Task<void> rememberIpv6UserChoice(Ipv6IntentEnv env) {
  if (env.setUserChoiceState) env.setUserChoiceState(true);
  if (env.prefs == nullptr) co_return;
  try {
    co_await env.prefs->prefsSetBool(QString::fromLatin1(prefkey::kIpv6UserChoice), true);
  } catch (const std::exception&) {
    // A preference store that cannot write leaves the flag for this run only.
  }
}

QCoro::Task<bool> autoEnableIpv6ForNodes(const ConfigValue& config, bool intent,
                                         Ipv6IntentEnv env) {
  if (!env.switchOn) env.switchOn = enableIpv6Hook();
  if (!env.switchOn || intent) co_return false;
  std::string error;
  try {
    if (env.prefs != nullptr) {
      const bool chosen =
          co_await env.prefs->prefsGetBool(QString::fromLatin1(prefkey::kIpv6UserChoice));
      if (chosen) co_return false;
      const bool migrated =
          co_await env.prefs->prefsGetBool(QString::fromLatin1(prefkey::kIpv6LegacyGuideMigrated));
      const bool guideShown =
          co_await env.prefs->prefsGetBool(QString::fromLatin1(prefkey::kIpv6NodesGuideShown));
      if (!migrated && guideShown) {
        co_await env.prefs->prefsSetBool(QString::fromLatin1(prefkey::kIpv6LegacyGuideMigrated),
                                         true);
        co_await rememberIpv6UserChoice(env);
        co_return false;
      }
    }
    std::string reason;
    if (hasIpv6LiteralNode(config)) {
      reason = "订阅里有 IPv6 地址的节点";
    } else {
      const bool aaaaOnly = co_await hasAaaaOnlyNode(config, env);
      if (!aaaaOnly) co_return false;
      reason = "订阅里有域名只有 IPv6 地址(AAAA)的节点";
    }
    co_await env.switchOn();
    if (env.log) env.log("[ipv6] " + reason + " → 自动打开 IPv6 开关");
    co_return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (env.log) env.log("[ipv6] 自动打开 IPv6 失败(忽略): " + error);
  co_return false;
}

QCoro::Task<std::optional<bool>> systemLookupHasFamily(std::string domain, HostFamily family,
                                                       Clock& clock) {
  OneShot<std::optional<bool>> answer;
  // The blocking resolver runs on a thread of its own; its answer is handed back to the event
  // loop. A lookup that outlives the limit finishes there unobserved.
  std::thread([answer, domain, family] {
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(domain));
    bool found = false;
    if (info.error() == QHostInfo::NoError) {
      const auto wanted = family == HostFamily::ipv4 ? QAbstractSocket::IPv4Protocol
                                                     : QAbstractSocket::IPv6Protocol;
      for (const auto& a : info.addresses()) found = found || a.protocol() == wanted;
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          app, [answer, found] { answer.set(found); }, Qt::QueuedConnection);
    }
  }).detach();
  const Clock::TimerId timer = clock.schedule(Millis(2000), [answer] { answer.set(std::nullopt); });
  const LifeWatch clockLife = clock.life();
  const std::optional<bool> result = co_await answer;
  if (clockLife) clock.cancel(timer);
  co_return result;
}

}  // namespace vusk
