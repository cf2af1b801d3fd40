/*
 * Measures proxy delays through the core's controller and publishes them to the app state. A
 * result has no value when no reply text came, 0 while a test runs, a negative number on failure
 * and milliseconds otherwise. A batch picks a group, drops nodes measured recently, sends a
 * limited number of requests at once and gathers the answers in pending_, which a timer and the
 * end of the batch publish. The service needs activate() before a batch can run, and its
 * coroutines check a shared alive_ flag after waiting, since the service may be gone by then.
 */
#include "core/delay_tests.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <set>

#include "core/controller_client.h"
#include "foundation/logger.h"
#include "foundation/user_messages.h"
#include "state/app_holders.h"
#include "state/group_views.h"

namespace vusk {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("auto_latency_service"));
  return l;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The cast to unsigned char is needed because std::toupper is undefined for negative char values.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool isSlowHandshakeType(const std::string& type) {
  const std::string t = upper(type);
  return t == "HYSTERIA" || t == "HYSTERIA2" || t == "TUIC";
}

}  // namespace

// Both limits are in milliseconds and ignore the case of the type: "hysteria2" gets 24000 in a
// batch and 12000 for a single test, other types 10000 and 5000.
int batchTimeoutFor(const std::string& type) { return isSlowHandshakeType(type) ? 24000 : 10000; }
int singleTimeoutFor(const std::string& type) { return isSlowHandshakeType(type) ? 12000 : 5000; }

// The source is asked anew on each call. Without a client the result is an empty string, which
// callers can tell apart from the JSON of a failed test.
QCoro::Task<QString> fetchProxyDelay(ControllerSource source, const QString& proxyName,
                                     const QString& testUrl, int timeoutMs) {
  ControllerClient* client = source ? source() : nullptr;
  if (!client) co_return QString();
  // The client encodes the name as one path segment, adds 2 s to the receive limit and turns
  // a 503 into -2 and any other failure into -1.
  QString json = co_await client->testDelay(proxyName, testUrl, timeoutMs);
  co_return json;
}

// Maps each outcome to one Delay: an exception gives -1, an empty reply no value, and a reply that
// is no object or has no numeric "value" gives -2. Fractions are cut off, so {"value": 42.9}
// becomes 42.
QCoro::Task<Delay> fetchNodeDelay(ControllerSource source, const std::string& testUrl,
                                  const std::string& proxyName, int timeoutMs) {
  QString text;
  try {
    // Named locals, because fetchProxyDelay takes them by reference and they have to live until
    // the await is over.
    const QString name = q(proxyName), url = q(testUrl);
    text = co_await fetchProxyDelay(source, name, url, timeoutMs);
  } catch (...) {
    co_return Delay{proxyName, testUrl, -1};
  }
  if (text.isEmpty()) co_return Delay{proxyName, testUrl, std::nullopt};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  const QJsonObject o = doc.object();
  if (!doc.isObject() || !o.value(QStringLiteral("value")).isDouble())
    co_return Delay{proxyName, testUrl, -2};
  co_return Delay{proxyName, testUrl,
                  static_cast<std::int64_t>(o.value(QStringLiteral("value")).toDouble())};
}

namespace {
// After the map is published, so that a list refreshing its rows reads the new values.
void announceDelayChanges(state::Container& container, std::vector<DelayKey> keys, bool whole) {
  // The serial grows with each announcement, so two in a row with the same keys still differ.
  auto& changes = container.holder(holders::delayMapChangesProvider);
  const std::uint64_t serial = changes.get().serial + 1;
  changes.set(DelayMapChanges{serial, std::move(keys), whole});
}
}  // namespace

// Writes the values that differ and returns their keys, each once. With 50 stored, a batch holding
// 0 and then 80 for the same node leaves 80 in the map and lists the key a single time. If nothing
// differs, the state is not updated and nothing is announced.
std::vector<DelayKey> setDelayBatchInMap(state::Container& container,
                                         const std::vector<Delay>& delays) {
  std::vector<DelayKey> changed;
  if (delays.empty()) return changed;
  const DelayMap& current = container.read(holders::delayDataSourceProvider);
  // Nothing is copied until a value really differs: an unchanged batch costs no state copy.
  std::optional<DelayMap> next;
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& d : delays) {
    // Once a copy exists the lookup uses it, so a repeated node is compared with the value written
    // a moment ago and the last one wins.
    const DelayMap& now = next ? *next : current;
    const auto inner = now.find(d.url);
    if (inner != now.end()) {
      const auto entry = inner->second.find(d.name);
      // A missing entry and an entry without a value count as the same.
      const std::optional<std::int64_t> stored =
          entry == inner->second.end() ? std::nullopt : entry->second;
      if (stored == d.value) continue;
    } else if (!d.value) {
      continue;  // no entry and no value: the same
    }
    if (!next) next = current;
    (*next)[d.url].insert_or_assign(d.name, d.value);
    if (seen.emplace(d.url, d.name).second) changed.push_back(DelayKey{d.url, d.name});
  }
  if (!next) return changed;
  // The map is moved out of next here, so next must not be read afterwards.
  updateRuntimeState(container, [&](const AppState& s) {
    AppState copy = s;
    copy.delayMap = std::move(*next);
    return copy;
  });
  announceDelayChanges(container, changed, false);
  return changed;
}

// An equal map changes nothing and is not announced. Otherwise the announcement carries no keys,
// only the flag for the whole map.
void replaceDelayMap(state::Container& container, DelayMap map) {
  if (stateValuesEqual(container.read(holders::delayDataSourceProvider), map)) return;
  updateRuntimeState(container, [&](const AppState& s) {
    AppState copy = s;
    copy.delayMap = std::move(map);
    return copy;
  });
  announceDelayChanges(container, {}, true);
}

// Returns the number from before the step: with 4 stored, 5 is written and 4 returned.
std::int64_t bumpDelayTestGeneration(state::Container& container) {
  auto& epoch = container.holder(holders::nodeOrderEpochProvider);
  const std::int64_t before = epoch.get();
  epoch.set(before + 1);
  return before;
}

// True when at least three values are present and 70 % or more of them are below 1. Absent values
// do not count. With ten present, seven bad ones suffice (70 >= 70) and six do not; with three,
// all must be bad (20 < 21). Whole numbers avoid rounding at the limit.
bool isMassTimeout(const std::vector<std::optional<std::int64_t>>& values) {
  int present = 0, bad = 0;
  for (const auto& v : values) {
    if (!v) continue;
    ++present;
    if (*v < 1) ++bad;
  }
  return present >= 3 && bad * 10 >= present * 7;
}

// Stricter than isMassTimeout: a single positive value rules the retest out, while absent values
// count as failed and towards the minimum of three. Without an earlier flush there is no spacing
// to wait for.
bool shouldRetestAfterDnsFlush(const std::vector<std::optional<std::int64_t>>& values,
                               std::optional<Millis> lastFlush, Millis now) {
  if (values.size() < 3) return false;
  for (const auto& v : values)
    if (v && *v >= 1) return false;
  return !lastFlush || now - *lastFlush >= AutoLatencyService::kDnsRetestSpacing;
}

// Either the name or the type being a built-in policy is enough to leave a node out.
bool isTestableNode(const Proxy& node) {
  return !isBuiltinPolicyName(q(node.name)) && !isBuiltinPolicyName(q(node.type));
}

// No value means the core is not running; 0 and negative values other than -2 read as a timeout.
QString trayConnectivityText(std::optional<std::int64_t> value) {
  if (!value)
    return userMessage("trayConnectivityNotRunning", "Connectivity Test: core not running");
  if (*value > 0) return userMessage("trayConnectivityResult", "Connectivity Test: {1} ms", *value);
  if (*value == -2) return userMessage("trayConnectivityFailed", "Connectivity Test: failed");
  return userMessage("trayConnectivityTimeout", "Connectivity Test: timed out");
}

AutoLatencyService::AutoLatencyService(Clock& clock, ControllerSource source, LatencyHooks hooks)
    : clock_(clock), source_(std::move(source)), hooks_(std::move(hooks)) {}

AutoLatencyService::~AutoLatencyService() { *alive_ = false; }

// Only the address is kept, so the container has to outlive its use here or be passed to
// deactivate() first.
void AutoLatencyService::activate(state::Container& container) {
  container_ = &container;
  active_ = true;
}

// A call for a container that is no longer the active one is ignored, so a late shutdown of an old
// one does not switch off its successor.
void AutoLatencyService::deactivate(const state::Container& container) {
  if (container_ != &container) return;
  active_ = false;
  container_ = nullptr;
}

// There is one slot: a new page replaces the previous one together with its callback and group.
void AutoLatencyService::registerDelayTestPage(const void* page, std::function<void()> callback,
                                               std::optional<std::string> groupName) {
  page_ = page;
  pageCallback_ = std::move(callback);
  pageGroup_ = std::move(groupName);
}

// Only the page registered last can clear the slot. One that closes after another has registered
// gets false and leaves the newer registration in place. A null page is refused because page_ is
// null too when nothing is registered.
bool AutoLatencyService::unregisterDelayTestPage(const void* page) {
  if (!page || page != page_) return false;
  page_ = nullptr;
  pageCallback_ = nullptr;
  pageGroup_.reset();
  return true;
}

void AutoLatencyService::notifyRegisteredPage() const {
  // A copy: the callback may unregister its page.
  if (std::function<void()> callback = pageCallback_) callback();
}

// A batch under way is not stopped. Requests waiting on it hold their own copy of its slot and are
// still woken, but the next request for that group starts a new batch.
void AutoLatencyService::clearCaches() {
  nodeCache_.clear();
  inFlight_.clear();
}

// Needs an active service, loaded groups and global or rule mode. An exception while reading the
// state is logged and counts as no.
bool AutoLatencyService::canRunDelayTest() {
  if (!active_ || !container_) {
    log().warn(QStringLiteral("服务未激活或ref为空"));
    return false;
  }
  if (!isDelayServiceAlive()) {
    log().warn(QStringLiteral("Ref已失效，服务不可用"));
    return false;
  }
  try {
    if (container_->read(holders::groupsProvider).empty()) {
      log().debug(QStringLiteral("代理组数据尚未加载，跳过测试"));
      return false;
    }
    const Mode mode = container_->read(holders::patchClashConfigProvider).mode;
    if (mode != Mode::global && mode != Mode::rule) {
      log().debug(QStringLiteral("当前模式(%1)不支持延迟测试")
                      .arg(QString::fromUtf8(enumName(mode).data())));
      return false;
    }
  } catch (const std::exception& e) {
    log().error(QStringLiteral("无法获取代理组或配置数据"), QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

// Returns a copy, so the caller can keep the group across awaits while the state changes. Global
// mode takes GLOBAL, or else the first group. Rule mode prefers the first visible group other than
// GLOBAL with a selection, then the first visible one without, and at last the first group of all,
// even a hidden one.
std::optional<Group> AutoLatencyService::currentGroupForDelayTest() {
  if (!container_) return std::nullopt;
  try {
    const auto& groups = container_->read(holders::groupsProvider);
    if (groups.empty()) return std::nullopt;
    const Mode mode = container_->read(holders::patchClashConfigProvider).mode;
    if (mode == Mode::global) {
      if (const Group* g = findGroup(groups, "GLOBAL")) return *g;
      return groups.front();
    }
    if (mode == Mode::rule) {
      const auto& selected = container_->read(holders::selectedMapProvider);
      for (const auto& g : groups) {
        if (g.hidden.value_or(false) || g.name == "GLOBAL") continue;
        auto it = selected.find(g.name);
        if (it != selected.end() && !it->second.empty()) return g;
      }
      for (const auto& g : groups)
        if (!g.hidden.value_or(false) && g.name != "GLOBAL") return g;
      return groups.front();
    }
    return std::nullopt;
  } catch (const std::exception& e) {
    log().error(QStringLiteral("获取当前组失败"), QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

// Stamps are written only for nodes with a positive delay, so a node that has never answered is
// due every time.
bool AutoLatencyService::needsRetest(const std::string& nodeName) const {
  const auto it = nodeCache_.find(nodeName);
  if (it == nodeCache_.end()) return true;
  // Whole minutes, the remainder dropped: 119 s is still fresh, 120 s is not.
  return (clock_.monotonic() - it->second) / Millis(60000) >= 2;
}

std::optional<std::int64_t> AutoLatencyService::shownDelayOf(const std::string& node) {
  if (!container_) return std::nullopt;
  const std::string url = container_->read(holders::appSettingProvider).testUrl;
  const auto& groups = container_->read(holders::groupsProvider);
  const auto& selected = container_->read(holders::selectedMapProvider);
  // runDelayBatch stores results under the resolved name, so the lookup has to resolve the node
  // the same way.
  const std::string target =
      resolveProxyCard(groups, selected, ProxyCardState{node, std::nullopt}).proxyName;
  return shownDelay(rawDelayOf(container_->read(holders::delayDataSourceProvider), url, target));
}

void AutoLatencyService::publishPending() {
  if (pending_.empty()) return;
  std::vector<Delay> batch;
  // Emptied before the hook is called, so results added during the publication go into the next
  // batch.
  batch.swap(pending_);
  ++publications_;
  if (hooks_.setDelays)
    hooks_.setDelays(batch);
  else if (container_)
    setDelayBatchInMap(*container_, batch);
}

// False means that no test could take place. True covers a finished batch, one joined while
// running, a group whose nodes are all fresh and a batch that ended in a logged error, so it does
// not say that nodes answered.
QCoro::Task<bool> AutoLatencyService::runBatchDelayTest(std::optional<std::string> groupName,
                                                        bool forceTest) {
  auto alive = alive_;
  if (!canRunDelayTest()) co_return false;
  if (!isDelayServiceAlive()) {
    log().warn(QStringLiteral("Ref已失效，跳过批量延迟测试"));
    co_return false;
  }
  if (!forceTest) {
    bool ready = hooks_.coreReadyForTests ? hooks_.coreReadyForTests() : true;
    // An automatic run waits up to 15 times 400 ms, 6 s in all, for the core; a forced run skips
    // the wait.
    for (int i = 0; i < 15 && !ready; ++i) {
      co_await clock_.sleep(Millis(400));
      if (!*alive) co_return false;
      ready = hooks_.coreReadyForTests ? hooks_.coreReadyForTests() : true;
    }
    if (!ready) {
      log().debug(QStringLiteral("核 ~6s 内未就绪,跳过自动批量测速(避免缓存假超时)"));
      co_return false;
    }
  }
  // deactivate() may have cleared the container during the wait above.
  if (!container_) co_return false;
  std::optional<Group> group;
  if (groupName) {
    if (const Group* g = findGroup(container_->read(holders::groupsProvider), *groupName))
      group = *g;
  } else {
    group = currentGroupForDelayTest();
  }
  if (!group || group->all.empty()) {
    log().debug(QStringLiteral("未找到当前组或组为空，跳过批量测试"));
    co_return false;
  }
  const std::string name = group->name;
  // A second request for the same group, forced or not, waits for the running batch and sends
  // nothing itself.
  if (auto it = inFlight_.find(name); it != inFlight_.end()) {
    log().debug(QStringLiteral("组 %1 已在测速中, await 已有任务完成").arg(q(name)));
    // Copied, because the batch erases its map entry before it wakes those waiting.
    const AsyncSlot<bool> running = it->second;
    co_await running;
    co_return true;
  }
  AsyncSlot<bool> done;
  inFlight_.emplace(name, done);
  ++batchesStarted_;
  // Erases the entry only if it is still this batch's own: after clearCaches() a newer batch may
  // stand under the same name. The slot is set even when the service is gone, since others may
  // still wait on it.
  auto finish = [this, alive, name, done] {
    if (*alive) {
      if (auto it = inFlight_.find(name); it != inFlight_.end() && it->second.sameAs(done))
        inFlight_.erase(it);
    }
    done.set(true);
  };
  // Every way out (an error of any type, the service going away, the frame being destroyed)
  // releases the entry and wakes the requests waiting on it; a second finish does nothing.
  struct FinishOnExit {
    std::function<void()> finish;
    ~FinishOnExit() { finish(); }
  } finishOnExit{finish};
  try {
    std::vector<Proxy> candidates;
    // Built-in entries are skipped before counting, so they take no place within kMaxNodes.
    for (const auto& p : group->all) {
      if (!isTestableNode(p)) continue;
      candidates.push_back(p);
      if (static_cast<int>(candidates.size()) == kMaxNodes) break;
    }
    if (candidates.empty()) {
      log().debug(QStringLiteral("组 %1 无可测节点(全是内置伪出口),跳过").arg(q(name)));
      finish();
      co_return false;
    }
    std::vector<Proxy> toTest;
    if (forceTest) {
      toTest = candidates;
    } else {
      for (const auto& p : candidates)
        if (needsRetest(p.name)) toTest.push_back(p);
    }
    if (toTest.empty()) {
      log().debug(QStringLiteral("组 %1 全部 %2 个节点缓存有效（%3min 内已测过），跳过")
                      .arg(q(name))
                      .arg(candidates.size())
                      .arg(2));
      finish();
      co_return true;
    }
    log().info(QStringLiteral("开始批量测试当前组 %1：%2/%3 节点（forceTest=%4）")
                   .arg(q(name))
                   .arg(toTest.size())
                   .arg(candidates.size())
                   .arg(forceTest ? QStringLiteral("true") : QStringLiteral("false")));
    QStringList names;
    for (const auto& p : toTest) names << q(p.name);
    log().debug(QStringLiteral("测试节点列表: ") + names.join(QStringLiteral(", ")));

    const std::string testUrl = container_->read(holders::appSettingProvider).testUrl;
    co_await runDelayBatch(toTest, testUrl);
    if (!*alive) co_return true;

    std::vector<std::optional<std::int64_t>> tested;
    tested.reserve(toTest.size());
    // Read back from the delay map, so runDelayBatch must have published its last results before
    // it returns.
    for (const auto& p : toTest) tested.push_back(shownDelayOf(p.name));
    const Millis now = clock_.monotonic();
    if (container_ && shouldRetestAfterDnsFlush(tested, lastDnsRetest_, now)) {
      // Stamped before the flush, so a failed attempt also starts the spacing.
      lastDnsRetest_ = now;
      bool flushed = false;
      if (hooks_.flushDnsCache) {
        flushed = co_await hooks_.flushDnsCache();
      } else if (ControllerClient* c = source_ ? source_() : nullptr) {
        flushed = co_await c->flushDnsCache();
      }
      if (!*alive) co_return true;
      log().info(QStringLiteral("整组 %1 个节点全部超时:").arg(toTest.size()) +
                 (flushed ? QStringLiteral("已清内核 DNS 缓存,重新测一次")
                          : QStringLiteral("清内核 DNS 缓存失败,不重测")));
      if (flushed && isDelayServiceAlive()) {
        co_await runDelayBatch(toTest, testUrl);
        if (!*alive) co_return true;
      }
    }
    if (container_) {
      // Set after a possible retest, with one time for the whole batch. Nodes without a positive
      // delay get no stamp and do not count as freshly measured.
      const Millis stamp = clock_.monotonic();
      for (const auto& p : toTest) {
        const auto v = shownDelayOf(p.name);
        if (v && *v > 0) nodeCache_[p.name] = stamp;
      }
    }
    log().info(QStringLiteral("批量延迟测试完成"));
  } catch (...) {
    if (!*alive) co_return true;
    log().error(QStringLiteral("批量延迟测试失败"), LoggedError::current());
  }
  finish();
  co_return true;
}

// Tests each distinct node name once. The nodes are resolved to the proxies behind them, marked as
// running with 0, and then worked through by a few workers sharing one job list.
QCoro::Task<void> AutoLatencyService::runDelayBatch(std::vector<Proxy> input, std::string testUrl) {
  auto alive = alive_;
  std::vector<Proxy> nodes;
  std::set<std::string> seen;
  for (auto& p : input) {
    if (!isTestableNode(p) || !seen.insert(p.name).second) continue;
    nodes.push_back(std::move(p));
  }
  struct Job {
    std::string card;
    std::string type;
  };
  std::vector<Job> jobs;
  const std::vector<Group> groups =
      container_ ? container_->read(holders::groupsProvider) : std::vector<Group>{};
  const TextMap<std::string> selected =
      container_ ? container_->read(holders::selectedMapProvider) : TextMap<std::string>{};
  // The effective test URL is the app's, whatever the group asks for.
  const std::string url =
      container_ ? container_->read(holders::appSettingProvider).testUrl : testUrl;
  for (const auto& p : nodes) {
    const std::string card =
        resolveProxyCard(groups, selected, ProxyCardState{p.name, std::nullopt}).proxyName;
    // A node that resolves to no proxy gets neither a running mark nor a request.
    if (card.empty()) continue;
    jobs.push_back({card, p.type});
    pending_.push_back(Delay{card, url, 0});
  }
  // Shows the running marks before the first request goes out.
  publishPending();
  // A periodic publication of whatever arrived meanwhile.
  auto timerAlive = std::make_shared<bool>(true);
  // The function holds a pointer to itself so that it can schedule its next run; emptying it after
  // the workers are done breaks that circle.
  std::shared_ptr<std::function<void()>> tick = std::make_shared<std::function<void()>>();
  // Each tick stores its newest id here, so the cancel below hits the one still pending.
  Clock::TimerId timer = 0;
  *tick = [this, alive, timerAlive, tick, &timer] {
    if (!*alive || !*timerAlive) return;
    publishPending();
    timer = clock_.schedule(kPublishEvery, [tick] { (*tick)(); });
  };
  timer = clock_.schedule(kPublishEvery, [tick] { (*tick)(); });

  std::vector<std::optional<std::int64_t>> values;
  std::size_t next = 0;
  // Everything comes in as a parameter, which the coroutine frame keeps; captures would stay in
  // the lambda object. The pointers lead into this function's locals, which remain while it awaits
  // the workers.
  auto worker = [](AutoLatencyService* self, std::shared_ptr<bool> alive, std::vector<Job>* jobs,
                   std::size_t* next, std::string url,
                   std::vector<std::optional<std::int64_t>>* values) -> QCoro::Task<void> {
    while (*alive && *next < jobs->size()) {
      // Taking a job and moving the index happen without an await in between, so no two workers
      // get the same one. With three jobs and two workers, whichever finishes first takes the
      // third.
      const Job job = (*jobs)[(*next)++];
      ++self->inFlightNow_;
      self->maxInFlight_ = std::max(self->maxInFlight_, self->inFlightNow_);
      Delay d = co_await fetchNodeDelay(self->source_, url, job.card, batchTimeoutFor(job.type));
      if (!*alive) co_return;
      --self->inFlightNow_;
      self->pending_.push_back(d);
      values->push_back(d.value);
    }
  };
  // No more workers than jobs; with no jobs none start and the awaits below fall away.
  const int workers = std::min<int>(static_cast<int>(jobs.size()), kMaxInFlight);
  std::vector<QCoro::Task<void>> running;
  running.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i)
    running.push_back(worker(this, alive, &jobs, &next, url, &values));
  // QCoro tasks start when called, so the workers already run side by side and waiting for them in
  // turn does not make them sequential.
  for (auto& t : running) co_await t;
  if (!*alive) co_return;
  *timerAlive = false;
  clock_.cancel(timer);
  *tick = nullptr;
  // Sends what arrived since the last tick, before the generation moves on.
  publishPending();
  if (hooks_.advanceDelayGeneration)
    hooks_.advanceDelayGeneration();
  else if (container_)
    bumpDelayTestGeneration(*container_);

  // Judges the replies of this batch alone, including those without a value, which isMassTimeout
  // leaves out.
  if (isMassTimeout(values) && hooks_.reportNodeFailure)
    hooks_.reportNodeFailure(QStringLiteral("批量测速大面积超时"));
}

// Tests one node on a tap. It goes round the mode check, the freshness cache and the in-flight
// list, so it also runs beside a batch.
QCoro::Task<void> AutoLatencyService::traceDelayTap(Proxy node, std::optional<std::string>) {
  auto alive = alive_;
  appLog(QStringLiteral("[delay-test] tap fired: name=%1 type=%2").arg(q(node.name), q(node.type)));
  if (!isTestableNode(node)) co_return;
  std::string card = node.name;
  std::string url;
  if (container_) {
    card = resolveProxyCard(container_->read(holders::groupsProvider),
                            container_->read(holders::selectedMapProvider),
                            ProxyCardState{node.name, std::nullopt})
               .proxyName;
    url = container_->read(holders::appSettingProvider).testUrl;
  }
  if (card.empty()) {
    appLog(QStringLiteral("[delay-test] early return: state.proxyName empty for %1")
               .arg(q(node.name)));
    co_return;
  }
  // Writes at once instead of through pending_, which would wait for the next publication.
  auto write = [this](const Delay& d) {
    if (hooks_.setDelays)
      hooks_.setDelays({d});
    else if (container_)
      setDelayBatchInMap(*container_, {d});
  };
  write(Delay{card, url, 0});
  appLog(QStringLiteral("[delay-test] setDelay(0) sent for %1").arg(q(card)));
  // The monotonic clock keeps the measured time right when the system time is changed.
  const Millis start = clock_.monotonic();
  Delay d = co_await fetchNodeDelay(source_, url, card, singleTimeoutFor(node.type));
  if (!*alive) co_return;
  const Millis took = clock_.monotonic() - start;
  appLog(QStringLiteral("[delay-test] getDelay returned in %1ms, value=%2")
             .arg(took.count())
             .arg(d.value ? QString::number(*d.value) : QStringLiteral("null")));
  // The running mark stays for at least a second so that a fast answer is visible.
  if (took < Millis(1000)) {
    // Only the rest of the second is waited: an answer after 300 ms sleeps for 700 ms more.
    co_await clock_.sleep(Millis(1000) - took);
    if (!*alive) co_return;
  }
  write(d);
  appLog(QStringLiteral("[delay-test] final setDelay(%1) sent for %2")
             .arg(d.value ? QString::number(*d.value) : QStringLiteral("null"), q(card)));
}

}  // namespace vusk
