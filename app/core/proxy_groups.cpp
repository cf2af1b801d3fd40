#include "core/proxy_groups.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "core/controller_client.h"
#include "core/node_regions.h"
#include "core_config/yaml_reader.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/task_registry.h"
#include "net/controller_error.h"
#include "state/app_holders.h"

namespace vusk {

namespace {

const QString kGlobal = QStringLiteral("GLOBAL");

std::optional<GroupType> groupTypeOf(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  return enumFromName<GroupType>(v.toString().toStdString());
}

QString supportedGroupTypes() {
  QStringList names;
  for (GroupType t : enumValues<GroupType>())
    names << QString::fromUtf8(enumName(t).data(), qsizetype(enumName(t).size()));
  return names.join(QStringLiteral(", "));
}

std::optional<std::string> optText(const QJsonObject& o, const char* key) {
  const auto v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString().toStdString();
}

// A node bound to this device (placed by region among the others).
bool isBoundEntry(const QJsonObject& e) {
  return e.value(QStringLiteral("type"))
             .toString()
             .compare(QLatin1String("veltra"), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool isBuiltinPolicyName(const QString& name) {
  static const QSet<QString> builtins = {"DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE", "PASS"};
  return builtins.contains(name.toUpper());
}

bool isHiddenApiName(const QString& name) {
  return !name.isEmpty() && vusk::isHiddenApiName(std::string_view(name.toStdString()));
}

bool isNetworkErrorText(const QString& text) {
  static const char* const needles[] = {"网络连接失败",         "下载超时",
                                        "HTTP请求失败",         "Connection reset",
                                        "connection timed out", "Failed host lookup"};
  for (const char* n : needles)
    if (text.contains(QString::fromUtf8(n))) return true;
  return false;
}

bool isNetworkError(const std::exception& error) {
  if (const auto* c = dynamic_cast<const ControllerError*>(&error)) {
    switch (c->kind()) {
      case ControllerError::Kind::connectionTimeout:
      case ControllerError::Kind::receiveTimeout:
      case ControllerError::Kind::connectionError:
        return true;
      default:
        break;
    }
  }
  if (dynamic_cast<const OverallTimeoutError*>(&error)) return true;
  return isNetworkErrorText(QString::fromUtf8(error.what()));
}

std::vector<QJsonObject> placeVeltraNodesByRegion(std::vector<QJsonObject> members) {
  const auto isBound = [](const QJsonObject& e) { return isBoundEntry(e); };
  auto regionOf = [](const QJsonObject& e) {
    return regionOfNodeName(e.value(QStringLiteral("name")).toString());
  };
  if (std::none_of(members.begin(), members.end(), isBound)) return members;
  struct Item {
    QJsonObject entry;
    std::optional<int> region;
    bool bound;
  };
  std::vector<Item> ordered;
  std::vector<QJsonObject> bound;
  for (auto& m : members) {
    if (isBound(m))
      bound.push_back(m);
    else
      ordered.push_back({m, regionOf(m), false});
  }
  std::vector<QJsonObject> tail;
  for (auto& b : bound) {
    const auto region = regionOf(b);
    if (!region) {
      tail.push_back(b);
      continue;
    }
    std::optional<std::size_t> at;
    for (std::size_t i = ordered.size(); i-- > 0;) {
      if (ordered[i].region == region) {
        at = i + 1;
        break;
      }
    }
    if (!at) {
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (!ordered[i].bound && ordered[i].region && *ordered[i].region > *region) {
          at = i;
          break;
        }
      }
    }
    if (!at) {
      tail.push_back(b);
      continue;
    }
    ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(*at), Item{b, region, true});
  }
  std::vector<QJsonObject> out;
  out.reserve(ordered.size() + tail.size());
  for (auto& i : ordered) out.push_back(std::move(i.entry));
  for (auto& t : tail) out.push_back(std::move(t));
  return out;
}

namespace {

// A member entry as a group lists it; throws for an entry without a name or a type.
Proxy memberOf(const QJsonObject& o, const std::string& groupName) {
  const QJsonValue name = o.value(QStringLiteral("name"));
  const QJsonValue type = o.value(QStringLiteral("type"));
  if (!name.isString() || !type.isString())
    throw std::invalid_argument("Proxy: a member of " + groupName + " has no name or type");
  return Proxy{name.toString().toStdString(), type.toString().toStdString(), optText(o, "now")};
}

// A group's own fields, without its members.
Group groupHeader(const QJsonObject& entry) {
  Group g;
  const auto name = entry.value(QStringLiteral("name"));
  if (!name.isString()) throw std::invalid_argument("Group: missing name");
  g.name = name.toString().toStdString();
  const auto type = groupTypeOf(entry.value(QStringLiteral("type")));
  if (!type)
    throw std::invalid_argument(
        QStringLiteral("Group %1: unsupported type \"%2\"; supported values: %3")
            .arg(name.toString(), entry.value(QStringLiteral("type")).toString(),
                 supportedGroupTypes())
            .toStdString());
  g.type = *type;
  g.now = optText(entry, "now");
  if (entry.value(QStringLiteral("hidden")).isBool())
    g.hidden = entry.value(QStringLiteral("hidden")).toBool();
  g.testUrl = optText(entry, "testUrl");
  g.icon = optText(entry, "icon").value_or(std::string());
  return g;
}

}  // namespace

Group groupFromEntry(const QJsonObject& entry) {
  Group g = groupHeader(entry);
  std::vector<Proxy> all;
  for (const auto& m : entry.value(QStringLiteral("all")).toArray())
    all.push_back(memberOf(m.toObject(), g.name));
  g.all = std::move(all);
  return g;
}

std::vector<Group> proxyGroupsFromProxies(const QJsonObject& proxies) {
  if (proxies.isEmpty()) return {};
  const auto global = proxies.value(kGlobal);
  if (!global.isObject() || !global.toObject().value(QStringLiteral("all")).isArray()) return {};
  // One walk over the answer: every entry by its name, each member read once however many
  // groups list it (a large subscription's nodes stand in several groups).
  struct Entry {
    QJsonObject object;
    std::optional<Proxy> member;
    bool bound = false;
  };
  QHash<QString, Entry> entries;
  entries.reserve(proxies.size());
  for (auto it = proxies.begin(); it != proxies.end(); ++it)
    if (it.value().isObject()) entries.insert(it.key(), Entry{it.value().toObject(), {}, false});
  auto find = [&](const QString& name) -> Entry* {
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : &it.value();
  };
  QStringList names{kGlobal};
  for (const auto& v : global.toObject().value(QStringLiteral("all")).toArray()) {
    if (!v.isString()) continue;
    const QString n = v.toString();
    if (isHiddenApiName(n)) continue;
    const Entry* e = find(n);
    if (!groupTypeOf(e ? e->object.value(QStringLiteral("type")) : QJsonValue())) continue;
    names << n;
  }
  std::vector<Group> out;
  for (const QString& n : names) {
    const Entry* groupEntry = find(n);
    if (!groupEntry) continue;
    Group g = groupHeader(groupEntry->object);
    std::vector<Entry*> members;
    bool anyBound = false;
    for (const auto& m : groupEntry->object.value(QStringLiteral("all")).toArray()) {
      const QString mn = m.toString();
      if (mn.isEmpty() || isHiddenApiName(mn)) continue;
      Entry* me = find(mn);
      if (!me) continue;
      if (!me->member) {
        me->member = memberOf(me->object, g.name);
        me->bound = isBoundEntry(me->object);
      }
      anyBound = anyBound || me->bound;
      members.push_back(me);
    }
    std::vector<Proxy> all;
    all.reserve(members.size());
    if (!anyBound) {
      for (const Entry* me : members) all.push_back(*me->member);
    } else {
      std::vector<QJsonObject> objects;
      objects.reserve(members.size());
      for (const Entry* me : members) objects.push_back(me->object);
      for (const QJsonObject& o : placeVeltraNodesByRegion(std::move(objects)))
        all.push_back(memberOf(o, g.name));
    }
    g.all = std::move(all);
    out.push_back(std::move(g));
  }
  return out;
}

QCoro::Task<QJsonObject> fetchProxies(ControllerSource source) {
  ControllerClient* client = source ? source() : nullptr;
  if (!client) co_return QJsonObject();
  // The client answers {} for any failure of the request.
  QJsonObject proxies = co_await client->fetchProxies();
  co_return proxies;
}

QCoro::Task<std::vector<Group>> fetchProxyGroups(ControllerSource source) {
  const QJsonObject proxies = co_await fetchProxies(source);
  co_return proxyGroupsFromProxies(proxies);
}

void setProxyGroupsState(state::Container& container, std::vector<Group> groups) {
  // Each name once: a large subscription's nodes stand in several groups.
  QStringList names;
  std::unordered_set<std::string_view> seen;
  auto add = [&](const std::string& name) {
    if (seen.insert(name).second) names << QString::fromStdString(name);
  };
  for (const auto& g : groups) {
    add(g.name);
    for (const auto& p : g.all) add(p.name);
  }
  registerRedactionNames(names);
  updateRuntimeState(container, [&](const AppState& s) {
    AppState next = s;
    next.groups = std::move(groups);
    return next;
  });
}

GroupsUpdater::GroupsUpdater(Clock& clock, state::Container& container, Debouncer& debouncer,
                             ControllerSource source, Reconcile reconcile)
    : clock_(clock),
      container_(container),
      debouncer_(debouncer),
      source_(std::move(source)),
      reconcile_(std::move(reconcile)) {}

GroupsUpdater::~GroupsUpdater() {
  *alive_ = false;
  if (backoffTimer_) clock_.cancel(*backoffTimer_);
  debouncer_.cancelTask(FunctionTag::updateGroups);
}

const std::vector<Millis>& GroupsUpdater::backoffDelays() {
  static const std::vector<Millis> d = {Millis(800), Millis(1500), Millis(3000), Millis(6000),
                                        Millis(12000)};
  return d;
}

void GroupsUpdater::scheduleUpdateGroups() {
  debouncer_.debounceTask(
      FunctionTag::updateGroups,
      [this, alive = alive_] {
        if (!*alive) return;
        [](GroupsUpdater* self) -> QCoro::Task<void> { co_await self->updateGroups(); }(this);
      },
      kDefaultDebounce);
}

QCoro::Task<void> GroupsUpdater::updateGroups() {
  auto alive = alive_;
  try {
    std::vector<Group> groups;
    for (int i = 0; i < 3; ++i) {
      groups = co_await fetchProxyGroups(source_);
      if (!*alive) co_return;
      if (!groups.empty()) break;
    }
    const std::vector<Group> previous = container_.read(holders::groupsProvider);
    const std::optional<std::string> profileId = container_.read(holders::currentProfileIdProvider);
    if (groups.empty()) {
      if (!previous.empty() && shownProfileId_ == profileId) {
        logInfo(QStringLiteral("[updateGroups] IPC returned empty, preserving %1 existing groups")
                    .arg(previous.size()));
        co_return;
      }
      if (!previous.empty())
        logInfo(QStringLiteral("[updateGroups] IPC returned empty, the %1 shown groups are another "
                               "profile's: cleared, polling for the current one's")
                    .arg(previous.size()));
      startGroupsBackoff();
    }
    showGroups(groups, profileId);
    if (reconcile_) reconcile_(groups);
    if (!previous.empty() && container_.read(holders::runTimeProvider).has_value()) {
      bool moved = false;
      for (const auto& g : groups) {
        for (const auto& p : previous) {
          if (p.name == g.name && p.now != g.now) moved = true;
        }
      }
      if (moved) {
        debouncer_.debounceTask(
            FunctionTag::addCheckIpNum,
            [c = &container_, alive] {
              if (!*alive) return;
              updateRuntimeState(*c, [](const AppState& s) {
                AppState next = s;
                next.checkIpNum += 1;
                return next;
              });
            },
            kDefaultDebounce);
      }
    }
  } catch (const std::exception& e) {
    if (!*alive) co_return;
    logInfo(QStringLiteral("[updateGroups] error: %1").arg(QString::fromUtf8(e.what())));
    const std::optional<std::string> profileId = container_.read(holders::currentProfileIdProvider);
    if (container_.read(holders::groupsProvider).empty() || shownProfileId_ != profileId) {
      showGroups({}, profileId);
      startGroupsBackoff();
    }
  }
}

void GroupsUpdater::showGroups(std::vector<Group> groups, std::optional<std::string> profileId) {
  shownProfileId_ = std::move(profileId);
  setProxyGroupsState(container_, std::move(groups));
}

void GroupsUpdater::startGroupsBackoff() {
  if (backoffRunning_) return;
  backoffRunning_ = true;
  scheduleBackoffStep(0, container_.read(holders::currentProfileIdProvider));
}

void GroupsUpdater::scheduleBackoffStep(std::size_t k, std::optional<std::string> profileId) {
  const auto& delays = backoffDelays();
  if (k >= delays.size()) {
    logInfo(
        QStringLiteral("[updateGroups-backoff] 23s 内 groups 仍空, 放弃 (用户点节点页会再触发)"));
    backoffRunning_ = false;
    return;
  }
  backoffTimer_ = clock_.schedule(delays[k], [this, k, profileId, alive = alive_] {
    if (!*alive) return;
    backoffTimer_.reset();
    runBackoffStep(k, profileId);
  });
}

QCoro::Task<void> GroupsUpdater::runBackoffStep(std::size_t k,
                                                std::optional<std::string> profileId) {
  auto alive = alive_;
  if (!container_.read(holders::groupsProvider).empty()) {
    logInfo(QStringLiteral("[updateGroups-backoff] 已被其他路径填充, 退出轮询"));
    backoffRunning_ = false;
    co_return;
  }
  try {
    std::vector<Group> list = co_await fetchProxyGroups(source_);
    if (!*alive) co_return;
    if (container_.read(holders::currentProfileIdProvider) != profileId) {
      logInfo(QStringLiteral("[updateGroups-backoff] 期间当前配置已变(登出/换号/换订阅),丢弃结果"));
      backoffRunning_ = false;
      co_return;
    }
    if (!list.empty()) {
      const auto n = list.size();
      showGroups(std::move(list), std::move(profileId));
      logInfo(
          QStringLiteral("[updateGroups-backoff] 第 %1 次轮询拿到 %2 个 groups").arg(k + 1).arg(n));
      backoffRunning_ = false;
      co_return;
    }
  } catch (const std::exception& e) {
    if (!*alive) co_return;
    logInfo(QStringLiteral("[updateGroups-backoff] 第 %1 次轮询异常: %2")
                .arg(k + 1)
                .arg(QString::fromUtf8(e.what())));
  }
  scheduleBackoffStep(k + 1, std::move(profileId));
}

}  // namespace vusk
