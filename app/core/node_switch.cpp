/*
 * Turns a tap on a node into a debounced request to the controller, then reads the refreshed
 * groups to see whether the choice took effect, and separately fetches and caches the weight lists
 * of groups. selectNodeInGroup schedules a timer whose callback runs runDebouncedChangeProxy,
 * changeProxyUnlessSmart, changeProxy and putProxySelection in turn. These steps share timers_ and
 * pending_: a group leaves pending_ only when no newer timer stands for it. Both classes share an
 * alive_ flag with their coroutines, which test it after a wait before they touch members.
 */
#include "core/node_switch.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "core/controller_client.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"

namespace vusk {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// For these types changeProxy compares the node in use with the requested one; for the others an
// accepted request counts as success.
bool isAutoSelect(GroupType t) {
  return t == GroupType::URLTest || t == GroupType::Fallback || t == GroupType::Smart;
}

// The group's current node; for a Smart group only when it is one of its members.
std::string currentNodeOf(const Group& g) {
  // A group that reports no node yields an empty name, which changeProxy does not take as proof
  // that the switch failed.
  const std::string now = g.now.value_or(std::string());
  if (g.type != GroupType::Smart) return now;
  for (const auto& p : g.all)
    if (p.name == now) return now;
  return {};
}
}  // namespace

NodeSwitcher::NodeSwitcher(Clock& clock, ControllerSource source, NodeSwitchHooks hooks)
    : clock_(clock), source_(std::move(source)), hooks_(std::move(hooks)) {}

// Suspended coroutines hold their own reference to the flag, so they can still read it after this
// object is gone.
NodeSwitcher::~NodeSwitcher() {
  *alive_ = false;
  for (const auto& [group, id] : timers_) clock_.cancel(id);
}

// None for an unknown group or a missing hook. None does not equal Smart, so
// changeProxyUnlessSmart then goes ahead with the switch.
std::optional<GroupType> NodeSwitcher::typeOf(const std::string& group) const {
  if (!hooks_.currentGroups) return std::nullopt;
  for (const auto& g : hooks_.currentGroups())
    if (g.name == group) return g.type;
  return std::nullopt;
}

void NodeSwitcher::selectNodeInGroup(const std::string& group, const std::string& node,
                                     GroupType type) {
  switch (type) {
    case GroupType::Smart:
      showToast(userMessage("smartCannotPin",
                            "Smart picks a node per site automatically and can't be pinned. To "
                            "pin a node, choose it in another group"));
      return;
    case GroupType::Selector:
    case GroupType::URLTest:
    case GroupType::Fallback:
      break;
    default:
      showToast(userMessage("notSelectedTip", "The current proxy group cannot be selected."));
      return;
  }
  // The choice is saved before anything is sent.
  if (hooks_.rememberSelectedProxy) hooks_.rememberSelectedProxy(group, node);
  // Marked now and not when the timer fires, so that switchPending covers the debounce wait too.
  pending_.insert(group);
  // Each group debounces on its own: within a group the latest tap wins, a tap in another
  // group does not drop this one.
  if (auto it = timers_.find(group); it != timers_.end()) clock_.cancel(it->second);
  // With taps on A at 0 ms and on B at 400 ms in one group, only B is sent, at 1000 ms.
  timers_[group] = clock_.schedule(kSwitchDebounce, [this, alive = alive_, group, node] {
    if (!*alive) return;
    // The entry must go before the switch runs: later steps read an entry in timers_ as a newer
    // tap and would keep the group pending.
    timers_.erase(group);
    // The task is not awaited. It starts at once, and its by-value parameters keep both names once
    // this closure is gone.
    runDebouncedChangeProxy(group, node);
  });
}

QCoro::Task<void> NodeSwitcher::runDebouncedChangeProxy(std::string group, std::string node) {
  auto alive = alive_;
  // The error is put aside so that the pending mark is cleared after success and failure alike.
  std::exception_ptr error;
  try {
    co_await changeProxyUnlessSmart(group, node);
  } catch (...) {
    error = std::current_exception();
  }
  // A tap made during the request has set a new timer, and the mark then belongs to that switch.
  if (*alive && !timers_.count(group)) pending_.erase(group);
  if (error) {
    // Errors end here as a log line, because selectNodeInGroup does not await the task and a
    // rethrow would reach nobody.
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      logWarn(QStringLiteral("[changeProxy] %1 → %2: %3")
                  .arg(q(group), q(node), QString::fromUtf8(e.what())));
    } catch (...) {
    }
  }
}

QCoro::Task<bool> NodeSwitcher::changeProxyUnlessSmart(std::string group, std::string node) {
  if (typeOf(group) == GroupType::Smart) co_return false;
  auto alive = alive_;
  // Needed for callers that come here without the debounce; after a tap the group is already in
  // the set and this changes nothing.
  pending_.insert(group);
  try {
    const bool ok = co_await changeProxy(group, node);
    if (*alive && !timers_.count(group)) pending_.erase(group);
    co_return ok;
  } catch (...) {
    if (*alive && !timers_.count(group)) pending_.erase(group);
    throw;
  }
}

QCoro::Task<bool> NodeSwitcher::changeProxy(std::string group, std::string node) {
  auto alive = alive_;
  // A named argument: GCC 12 destroys a temporary aggregate of a co_await expression twice.
  ChangeProxyParams params{group, node};
  // An empty answer also stands for "no core runs", so the steps after an accepted change follow
  // in that case too.
  const QString answer = co_await putProxySelection(params);
  if (!*alive) co_return false;
  if (!answer.isEmpty()) {
    // Takes back the choice that selectNodeInGroup saved before sending.
    if (hooks_.clearSelectedProxy) hooks_.clearSelectedProxy(group);
    logInfo(QStringLiteral("[changeProxy] %1 → %2 失败,已清掉本地记录").arg(q(group), q(node)));
    showErrorToast(
        userMessage("nodeSwitchFailed", "Failed to switch node. The core rejected the change."));
    if (hooks_.updateGroups) co_await hooks_.updateGroups();
    co_return false;
  }
  if (hooks_.closeConnections && hooks_.closeConnections()) {
    // The client is asked for again, since source_ may give another one or none after the wait.
    if (ControllerClient* c = source_ ? source_() : nullptr) c->closeAllConnections();
  }
  if (hooks_.scheduleCheckIp) hooks_.scheduleCheckIp();
  // The refresh has to come before the comparison below, or currentGroups could still show the
  // node from before the switch.
  if (hooks_.updateGroups) co_await hooks_.updateGroups();
  if (!*alive) co_return false;
  if (hooks_.currentGroups) {
    for (const auto& g : hooks_.currentGroups()) {
      if (g.name != group) continue;
      const std::string current = currentNodeOf(g);
      // Example: a URLTest group was asked for A and now reports B. The saved choice is dropped,
      // the toast names B and the result is false.
      if (isAutoSelect(g.type) && !current.empty() && current != node) {
        if (hooks_.clearSelectedProxy) hooks_.clearSelectedProxy(group);
        logInfo(
            QStringLiteral("[changeProxy] %1 钉 %2 没生效(内核仍用 %3),多半是该节点健康检查不通过")
                .arg(q(group), q(node), q(current)));
        showToast(userMessage("nodeUnavailableFallback",
                              "That node isn't reachable right now, still using {1}", q(current)));
        co_return false;
      }
      break;
    }
  }
  co_return true;
}

QCoro::Task<QString> NodeSwitcher::putProxySelection(ChangeProxyParams params) {
  ControllerClient* client = source_ ? source_() : nullptr;
  // Without a running core the choice stays in the profile and reaches the core with the
  // selection replay after the next start.
  if (!client) co_return QString();
  auto alive = alive_;
  try {
    const QString group = q(params.groupName), node = q(params.proxyName);
    co_await client->putProxySelection(group, node);
    // Reached only when the request did not throw. Without a client nothing is recorded here,
    // although the answer is empty as well.
    if (*alive) applied_.insert_or_assign(params.groupName, params.proxyName);
    co_return QString();
  } catch (const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    logInfo(QStringLiteral("[changeProxy] PUT /proxies/%1 → %2 失败: %3")
                .arg(q(params.groupName), q(params.proxyName), text));
    co_return text.isEmpty() ? QStringLiteral("error") : text;
  }
}

// ---------------------------------------------------------------------------------------------

std::vector<SmartNodeWeight> parseSmartWeights(const std::optional<QJsonDocument>& answer) {
  // No answer, an answer that is not an object and a missing or non-array "weights" all end in an
  // empty list. Rows keep the order of the answer, because smartWeightOf derives the rank from it.
  std::vector<SmartNodeWeight> out;
  if (!answer || !answer->isObject()) return out;
  for (const auto& v : answer->object().value(QStringLiteral("weights")).toArray()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    if (!o.value(QStringLiteral("Name")).isString() ||
        !o.value(QStringLiteral("Weight")).isDouble())
      continue;
    out.push_back({o.value(QStringLiteral("Name")).toString().toStdString(),
                   o.value(QStringLiteral("Weight")).toDouble()});
  }
  return out;
}

QString smartRankLabel(int index, double weight) {
  // The index counts from 0: index 0 with weight 12.6 gives "#1 · 13".
  return QStringLiteral("#%1 · %2").arg(index + 1).arg(static_cast<qint64>(std::llround(weight)));
}

std::optional<SmartRank> smartWeightOf(
    const std::map<std::string, std::vector<SmartNodeWeight>>& rankings, const std::string& group,
    const std::string& node) {
  const auto it = rankings.find(group);
  if (it == rankings.end()) return std::nullopt;
  // The rank is the position plus one; weights are not compared.
  for (std::size_t i = 0; i < it->second.size(); ++i)
    if (it->second[i].name == node) return SmartRank{static_cast<int>(i) + 1, it->second[i].weight};
  return std::nullopt;
}

SmartRankingCache::SmartRankingCache(Clock& clock, ControllerSource source)
    : clock_(clock), source_(std::move(source)) {}

SmartRankingCache::~SmartRankingCache() { *alive_ = false; }

void SmartRankingCache::requestRanking(const std::string& group) {
  if (inFlight_.count(group)) return;
  // The comparison is strict: a list fetched at 10 s is kept until just before 70 s, and a request
  // at 70 s starts a new one.
  if (auto it = fetchedAt_.find(group);
      it != fetchedAt_.end() && clock_.monotonic() - it->second < kCacheTime)
    return;
  rankSmartGroup(group);
}

QCoro::Task<void> SmartRankingCache::rankSmartGroup(std::string group) {
  auto alive = alive_;
  const std::uint64_t id = nextRequest_++;
  // Replaces the mark of an older request. If request 1 ends while the map holds 2, its release
  // finds a different id and leaves the mark alone.
  inFlight_[group] = id;
  ++requestsStarted_;
  // The in-flight mark goes whatever happens, unless a newer request took its place.
  auto release = [this, &group, id] {
    if (auto it = inFlight_.find(group); it != inFlight_.end() && it->second == id)
      inFlight_.erase(it);
  };
  std::optional<QJsonDocument> answer;
  if (ControllerClient* c = source_ ? source_() : nullptr) {
    const QString name = q(group);
    std::optional<QByteArray> body;
    try {
      body = co_await c->fetchGroupWeights(name);
    } catch (...) {
      // release reaches into this object, so it may run only while the object lives. After a throw
      // no fetch time is stored, and the next requestRanking may start at once.
      if (*alive) release();
      throw;
    }
    if (!*alive) co_return;
    if (body) {
      QJsonParseError err{};
      const QJsonDocument doc = QJsonDocument::fromJson(*body, &err);
      // A body that does not parse leaves the answer unset and is handled like a failed request.
      if (err.error == QJsonParseError::NoError) answer = doc;
    }
  }
  const auto rows = parseSmartWeights(answer);
  QString tail;
  if (!answer) {
    tail = QStringLiteral("请求失败");
  } else if (rows.empty()) {
    const QJsonObject o = answer->object();
    QString why = o.value(QStringLiteral("message")).toString();
    if (why.isEmpty()) why = o.value(QStringLiteral("error")).toString();
    tail = QStringLiteral("内核暂无数据 ") + why;
  } else {
    tail = QStringLiteral("%1 个节点").arg(rows.size());
  }
  logInfo(QStringLiteral("[smart] 排名 %1: %2").arg(q(group), tail));
  // Stamped after the answer came, so the cache time runs from the end of the request.
  fetchedAt_[group] = clock_.monotonic();
  rankings_[group] = rows;
  // The mark goes before the callbacks, which therefore see this request as finished.
  release();
  if (onChanged) onChanged();
  // A listener may add listeners; walk a copy.
  const auto listeners = listeners_;
  for (const auto& l : listeners) l(group);
}

}  // namespace vusk
