/*
 * Finds a reachable panel address at start-up, starts the SDK on it and moves to another address
 * when the configured list drops the one in use. A start runs as one shared flight: it tries the
 * stored snapshot first, otherwise fetches the configuration, and with a usable list races the
 * addresses before the SDK starts. Later list changes come from the background refresh or from the
 * board's signal, and both lead to the same shared reselection. Progress is published by replacing
 * the whole state and calling the listeners. Waits can outlast the notifier, so resumed code tests
 * a copy of the alive_ flag before it touches members.
 */
#include "panel/panel_startup.h"

#include <QJsonDocument>

#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/redaction.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"
#include "panel/panel_http.h"
#include "panel/remote_config_refresh.h"

namespace vusk::board {
namespace {

// Built on first use and then shared by the functions here.
const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("initialization_provider"));
  return l;
}
// The texts of the start-up steps.
const Msg kLoadingCache{"xboardLoadingCacheConfig", "Loading cached configuration..."};
const Msg kFetching{"xboardFetchingConfig", "Fetching configuration..."};
const Msg kConnecting{"xboardConnectingServer", "Connecting to server..."};
const Msg kInitializing{"xboardInitializing", "Initializing..."};
const Msg kInitComplete{"xboardInitComplete", "Initialization complete"};
const Msg kInitFailed{"xboardInitFailed", "Initialization failed"};
// Shown when no panel address is known even after the direct fetch, so there is nothing to race.
const Msg kConnFailed{"errConnFailed",
                      "Can't reach the server, please check your network and retry"};

// Waits for `task` at most `limit`; true when it ended (its failure is rethrown).
QCoro::Task<bool> within(QCoro::Task<void> task, Clock& clock, Millis limit) {
  // The result is false when the limit passes first. Nothing in this function cancels the task
  // then, and a failure that comes later does not reach the caller.
  auto s = startTask(std::move(task));
  const bool done = co_await waitWithin<bool>(s, clock, limit);
  if (done && s->error) std::rethrow_exception(s->error);
  co_return done;
}

}  // namespace

QString toString(InitializationStatus s) {
  switch (s) {
    case InitializationStatus::idle:
      return QStringLiteral("idle");
    case InitializationStatus::checkingDomain:
      return QStringLiteral("checkingDomain");
    case InitializationStatus::initializingSDK:
      return QStringLiteral("initializingSDK");
    case InitializationStatus::ready:
      return QStringLiteral("ready");
    case InitializationStatus::failed:
      return QStringLiteral("failed");
  }
  return {};
}

QString InitializationState::toString() const {
  auto opt = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); };
  // The qualified name is needed because the member toString hides the free function of the same
  // name. The domain is masked since this text may end up in a log; absent values read null.
  return QStringLiteral("InitializationState(status: ") + vusk::board::toString(status) +
         QStringLiteral(", currentDomain: ") + maskHost(currentDomain.value_or(QString())) +
         QStringLiteral(", errorMessage: ") + opt(errorMessage) + QStringLiteral(", latency: ") +
         (latency ? QString::number(*latency) : QStringLiteral("null")) +
         QStringLiteral(", lastChecked: ") +
         (lastChecked ? lastChecked->toString(Qt::ISODate) : QStringLiteral("null")) +
         QStringLiteral(", currentStepDescription: ") + opt(currentStepDescription) + u')';
}

// The parameter is moved into deps_, so the later initialisers read deps_ instead. Members are
// initialised in declaration order: deps_ has to be declared before clock_, and both before
// racer_.
InitializationNotifier::InitializationNotifier(StartupDeps deps, DomainStatusNotifier& domainStatus)
    : deps_(std::move(deps)),
      clock_(deps_.clock ? *deps_.clock : systemClock()),
      domainStatus_(domainStatus),
      racer_(std::make_shared<DomainRacer>(clock_, deps_.apiPrefix)) {
  log().info(QStringLiteral("[Initialization] Provider 已创建"));
  // Without a board there is no subscription. The board is also the context of the connection, so
  // Qt drops the connection when the board goes first; the destructor covers the other order.
  if (BoardConfig* board = deps_.board ? deps_.board() : nullptr)
    configChanges_ = QObject::connect(board, &BoardConfig::remoteConfigChanges, board,
                                      [this](const Json&) { onRemoteConfigDomainsChanged(); });
}

InitializationNotifier::~InitializationNotifier() {
  // The order matters. The signal is cut first, so no change handler starts on a dying object. The
  // flag then has to be false before cancelAll, because cancelled waits resume during that call
  // and test it.
  QObject::disconnect(configChanges_);
  *alive_ = false;
  // The races may outlive the notifier, their probes' requests not: those go with the client.
  racer_->cancelAll();
}

void InitializationNotifier::setState(InitializationState s) {
  state_ = std::move(s);
  // The loop runs over a copy, so a listener may add or remove listeners while being called. A
  // listener that sets the state again makes the remaining ones receive the newer state.
  auto copy = listeners_;
  for (auto& l : copy) l(state_);
}

QStringList InitializationNotifier::allowed() const {
  BoardConfig* b = deps_.board ? deps_.board() : nullptr;
  // No board gives an empty list, which the callers treat as "no address known".
  return b ? allowedPanelDomains(*b) : QStringList{};
}

// As a set the list compares without regard to order or repeats, so a reordered list does not
// count as a change.
std::set<QString> InitializationNotifier::allowedSet() const {
  const QStringList l = allowed();
  return {l.begin(), l.end()};
}

// Only the status changes; domain, latency and texts stay. This is needed to start again after
// success, since initializePanelConnection returns at once while the status is ready.
void InitializationNotifier::resetToIdle() {
  InitializationState s = state_;
  s.status = InitializationStatus::idle;
  setState(s);
}

// A call during the race or the SDK start returns at once without waiting. A call during the
// earlier steps, when the status has not moved yet, waits for the running flight, and its own
// bypassCache is ignored. After a failure a new call starts over.
QCoro::Task<void> InitializationNotifier::initializePanelConnection(bool bypassCache) {
  if (state_.status == InitializationStatus::ready) {
    log().info(QStringLiteral("[Initialization] ✅ 已初始化，跳过重复执行"));
    co_return;
  }
  if (state_.status == InitializationStatus::checkingDomain ||
      state_.status == InitializationStatus::initializingSDK) {
    log().info(QStringLiteral("[Initialization] ⏳ 正在初始化中，跳过重复触发"));
    co_return;
  }
  auto flight = initInFlight_;
  if (flight) {
    log().info(QStringLiteral("[Initialization] ⏳ 已有 init 在飞, await 同一 Future"));
    co_await resultOf<bool>(flight);
    co_return;
  }
  // The lambda takes its values as parameters and captures nothing: parameters are copied into the
  // coroutine frame, whereas captures would live in the closure, which is gone once this statement
  // ends.
  flight = startTask<bool>([](InitializationNotifier* self, bool bypass) -> QCoro::Task<bool> {
    co_await self->run(bypass);
    co_return true;
  }(this, bypassCache));
  // The task can already be over when startTask returns. Such a flight is not stored, so it cannot
  // hold up a later start.
  if (!flight->done) {
    initInFlight_ = flight;
    whenDone<bool>(flight, [this, flight, alive = alive_] {
      // The comparison makes sure that only this flight is cleared, not a newer one stored in its
      // place.
      if (*alive && initInFlight_ == flight) initInFlight_.reset();
    });
  }
  co_await resultOf<bool>(flight);
}

QCoro::Task<void> InitializationNotifier::run(bool bypassCache) {
  log().info(QStringLiteral("[Initialization] 🚀 开始初始化流程 (bypassCache=") +
             (bypassCache ? QStringLiteral("true") : QStringLiteral("false")) + u')');
  // The failure is carried out of the handler in a variable because co_await is not allowed inside
  // a catch block, and the diagnostic log has to be awaited.
  std::optional<QString> failure;
  const auto stillHere = alive_;
  try {
    bool done = false;
    if (!bypassCache) {
      InitializationState s = state_;
      s.currentStepDescription = kLoadingCache.text();
      setState(s);
      const bool hit = co_await loadRemoteConfigSnapshot();
      // The snapshot is used only when it also yields an address; otherwise the full fetch below
      // runs.
      if (hit && !allowed().isEmpty()) {
        log().info(QStringLiteral("[Initialization] 💾 快照命中，面板数: ") +
                   QString::number(allowed().size()));
        const auto alive = alive_;
        co_await raceAndStartSdk();
        if (!*alive) co_return;
        // The list just raced becomes the baseline against which later configuration signals are
        // compared.
        known_ = allowedSet();
        // The background refresh runs as a task of its own; nobody waits for it.
        clock_.schedule(Millis(0), [this, alive = alive_] {
          // The notifier may be gone before the scheduled call runs, so the flag is tested before
          // the pointer is used.
          if (!*alive) return;
          startTask<bool>([](InitializationNotifier* self) -> QCoro::Task<bool> {
            co_await self->backgroundRemoteConfigRefresh();
            co_return true;
          }(this));
        });
        // Skips the full fetch. If the race or the SDK start throws, control goes to the handler,
        // so no full fetch follows in the same run.
        done = true;
      }
    }
    if (!done) {
      log().info(QStringLiteral("[Initialization] 🌐 走完整初始化 (OSS 实时拉取)"));
      co_await fullInitialization();
    }
  } catch (const std::exception& e) {
    if (!*stillHere) co_return;
    QString message = QString::fromUtf8(e.what());
    // PlainError puts "Exception: " in front of its text. Ten characters are cut and the blank is
    // trimmed, so "Exception: no route" is shown as "no route".
    if (message.startsWith(QStringLiteral("Exception:"))) message = message.mid(10).trimmed();
    log().error(QStringLiteral("[Initialization] ❌ 初始化失败"), LoggedError::fromException(e));
    failure = message;
  }
  if (!*stillHere) co_return;
  if (failure) {
    if (deps_.writePanelDiagnosticLog)
      co_await deps_.writePanelDiagnosticLog(*failure + QStringLiteral("\n堆栈: "));
    if (!*stillHere) co_return;
    // The state is copied only after the wait, so changes made during it are not overwritten.
    InitializationState s = state_;
    s.status = InitializationStatus::failed;
    s.errorMessage = failure;
    s.currentStepDescription = kInitFailed.text();
    setState(s);
    // The state is published before the throw: listeners learn of the failure through the state,
    // the waiting caller through the exception.
    throw PanelStartupError(*failure);
  }
}

// A missing store, missing text, bad JSON or a wrong shape gives false instead of an error, so the
// start goes on with the full fetch. True means that the applied document left at least one
// allowed address, not just that it could be read.
QCoro::Task<bool> InitializationNotifier::loadRemoteConfigSnapshot() {
  try {
    if (!deps_.prefs) co_return false;
    const auto text =
        co_await deps_.prefs->prefsGetString(QString::fromLatin1(prefkey::kConfigSnapshot));
    if (!text) co_return false;
    const Json doc = Json::parse(text->toStdString());
    if (!doc.is_object() || !doc.contains("data") || !doc.at("data").is_object()) co_return false;
    BoardConfig* board = deps_.board ? deps_.board() : nullptr;
    if (!board) co_return false;
    // The source name matters: onRemoteConfigDomainsChanged recognises it and leaves the node
    // lines alone for snapshot data.
    board->applyRemoteConfigJson(doc.at("data"), QStringLiteral("disk_snapshot"));
    co_return !allowed().isEmpty();
  } catch (...) {
    co_return false;
  }
}

// Refreshes the configuration, tries the direct fetch if no address is known, then stores the
// snapshot and races. When there is still no address it publishes the failed status and returns
// without an exception, so a normal return alone does not mean ready; the state has to be read.
QCoro::Task<void> InitializationNotifier::fullInitialization() {
  log().info(QStringLiteral("[Initialization] 当前面板URL数: ") +
             QString::number(allowed().size()));
  {
    InitializationState s = state_;
    s.currentStepDescription = kFetching.text();
    setState(s);
  }
  // Taken before the refresh, because the refresh may change the list in place.
  const std::set<QString> before = allowedSet();
  const auto stillHere = alive_;
  if (deps_.refreshRemoteConfigNow) {
    std::optional<QString> error;
    bool finished = true;
    try {
      // Running out of time is not an error here: the start continues with whatever list is known
      // by then.
      finished = co_await within(deps_.refreshRemoteConfigNow(), clock_, kRefreshLimit);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    if (!*stillHere) co_return;
    // A failed refresh is only logged, since an earlier list may still serve and the direct fetch
    // below covers an empty one.
    if (error)
      log().warn(QStringLiteral("[Initialization] 配置模块刷新失败: ") + *error);
    else {
      if (!finished) log().warn(QStringLiteral("[Initialization] 配置加载超时（20s）"));
      log().info(QStringLiteral("[Initialization] 远程配置加载完成，面板数: ") +
                 QString::number(allowed().size()));
    }
  }
  const std::set<QString> after = allowedSet();
  // Both sets must be filled. Going from {a} to {a, b} clears the cached race results; a first
  // load from an empty list or a list that became empty does not.
  if (!before.empty() && !after.empty() && before != after) {
    log().info(QStringLiteral("[Initialization] 域名列表已变化 (") +
               QString::number(before.size()) + QStringLiteral("→") +
               QString::number(after.size()) + QStringLiteral(")，清除竞速缓存"));
    if (deps_.clearRacingCache) co_await deps_.clearRacingCache();
    if (!*stillHere) co_return;
  }
  known_ = after;
  // The direct fetch is the last resort and runs only while no address is known. Its failure or
  // timeout is logged, and the check below decides by the list alone.
  if (allowed().isEmpty() && deps_.fetchFallbackOssConfig) {
    log().info(QStringLiteral("[Initialization] 🔄 启动直连 OSS fallback..."));
    std::optional<QString> error;
    bool finished = true;
    try {
      finished = co_await within(deps_.fetchFallbackOssConfig(), clock_, kFallbackLimit);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    if (!*stillHere) co_return;
    if (error) log().warn(QStringLiteral("[Initialization] 直连 OSS 失败: ") + *error);
    if (!finished) log().warn(QStringLiteral("[Initialization] 直连 OSS 超时（15s）"));
  }
  if (allowed().isEmpty()) {
    const QString message = kConnFailed.text();
    if (deps_.writePanelDiagnosticLog) co_await deps_.writePanelDiagnosticLog(message);
    if (!*stillHere) co_return;
    InitializationState s = state_;
    s.status = InitializationStatus::failed;
    s.errorMessage = message;
    s.currentStepDescription = kInitFailed.text();
    setState(s);
    co_return;
  }
  // Reached only with a filled list, so a configuration without addresses is not stored for the
  // next start.
  if (deps_.persistRemoteConfigSnapshot) co_await deps_.persistRemoteConfigSnapshot();
  if (!*stillHere) co_return;
  // The notifier's end stops the race at once: its waits resume inside the notifier's
  // destructor and leave at once.
  const auto alive = alive_;
  co_await raceAndStartSdk();
  if (!*alive) co_return;
  known_ = allowedSet();
}

// Moves the status through checkingDomain and initializingSDK to ready. Expects a filled list,
// which both callers check beforehand. A race without a winner does not stop the start, so ready
// does not prove that the address answered.
QCoro::Task<void> InitializationNotifier::raceAndStartSdk() {
  const QStringList list = allowed();
  log().info(QStringLiteral("[Initialization] 🏎️ 开始并发竞速 (共") +
             QString::number(list.size()) + QStringLiteral("个域名)"));
  {
    InitializationState s = state_;
    s.status = InitializationStatus::checkingDomain;
    s.errorMessage.reset();
    s.currentStepDescription = kConnecting.text();
    setState(s);
  }
  QStringList proxies;
  if (deps_.inboundProxyUrl) {
    // The proxy is only an additional route; if it cannot be had, the race runs directly.
    try {
      const auto p = co_await deps_.inboundProxyUrl();
      if (p && !p->isEmpty()) proxies << *p;
    } catch (...) {
    }
  }
  const auto alive = alive_;
  const auto winner = co_await racer_->racePanelDomains(list, true, proxies);
  if (!*alive) co_return;
  // Without a winner the first entry is used; value(0) would give an empty string for an empty
  // list instead of failing.
  const QString address = winner ? winner->domain : list.value(0);
  log().info(QStringLiteral("[Initialization] 🏆 最快域名: ") + maskHost(address) +
             QStringLiteral(" (") +
             (winner ? QString::number(winner->responseTime) : QStringLiteral("N/A")) +
             QStringLiteral("ms)"));
  if (winner) {
    // Counts each domain once directly and once per proxy: 3 domains with 1 proxy make 3 * (1 + 1)
    // = 6. The number only serves the log line.
    const int raced = int(list.size() * (proxies.size() + 1));
    startBackgroundFullRace(list, proxies, [this, alive, raced](QList<DomainRacingResult> all) {
      if (*alive) logBackgroundRaceResult(std::move(all), raced);
    });
  }
  // The address is set before readBoardSdk runs, so the SDK start can pick it up.
  domainStatus_.setPanelDomainDirectly(address);
  log().info(QStringLiteral("[Initialization] 🔧 初始化 SDK"));
  {
    InitializationState s = state_;
    s.status = InitializationStatus::initializingSDK;
    s.currentDomain = address;
    s.currentStepDescription = kInitializing.text();
    setState(s);
  }
  if (deps_.readBoardSdk) co_await deps_.readBoardSdk();
  log().info(QStringLiteral("[Initialization] ✅ SDK 初始化完成"));
  InitializationState s = state_;
  s.status = InitializationStatus::ready;
  s.lastChecked = clock_.now();
  s.currentStepDescription = kInitComplete.text();
  s.errorMessage.reset();
  setState(s);
}

// Runs the full race without holding anyone up and hands the results to done. The callback can run
// after the notifier's end, so it must test the alive flag itself, as both callers do.
void InitializationNotifier::startBackgroundFullRace(
    QStringList list, QStringList proxies, std::function<void(QList<DomainRacingResult>)> done) {
  // The race holds its racer and counter, so it may outlive the notifier.
  ++*backgroundRaces_;
  // Racer, counter and lists go in as parameters, which gives the coroutine frame its own copies
  // and keeps this out of it.
  startTask<bool>([](std::shared_ptr<DomainRacer> racer, std::shared_ptr<int> count, QStringList l,
                     QStringList p,
                     std::function<void(QList<DomainRacingResult>)> cb) -> QCoro::Task<bool> {
    auto gate = std::make_shared<Gate>();
    auto result = std::make_shared<std::optional<QList<DomainRacingResult>>>();
    // Named before the wait: a lambda temporary inside a co_await expression is destroyed
    // twice by this compiler.
    std::function<void(QList<DomainRacingResult>)> whenAll =
        [gate, result](QList<DomainRacingResult> all) {
          *result = std::move(all);
          // The results are stored before the gate opens, because the waiting coroutine reads them
          // as soon as it goes on.
          gate->open();
        };
    QCoro::Task<QList<DomainRacingResult>> racing =
        racer->racePanelDomainsFull(l, std::move(whenAll), p);
    const QList<DomainRacingResult> early = co_await std::move(racing);
    if (early.isEmpty()) gate->open();  // no callback comes
    co_await Gate::wait(gate);
    --*count;
    // Stays empty when the race brought no result at all; done is then not called.
    if (*result) cb(**result);
    co_return true;
  }(racer_, backgroundRaces_, std::move(list), std::move(proxies), std::move(done)));
}

void InitializationNotifier::logBackgroundRaceResult(QList<DomainRacingResult> results, int raced) {
  QList<DomainRacingResult> kept;
  // The list is read now and not taken from the race, since the configuration may have changed
  // meanwhile. Addresses no longer listed are dropped; an empty list accepts all of them.
  const QStringList list = allowed();
  for (const auto& r : results)
    if (panelListAccepts(list, r.domain)) kept << r;
  lastRaceResults_ = sortAndDedupeRaceResults(kept);
  log().info(QStringLiteral("[Initialization] 后台竞速完成: ") +
             QString::number(lastRaceResults_.size()) + u'/' + QString::number(raced) +
             QStringLiteral(" 可达"));
  for (int i = 0; i < lastRaceResults_.size(); ++i)
    log().info(QStringLiteral("[Initialization]   #") + QString::number(i + 1) +
               QStringLiteral(": ") + maskHost(lastRaceResults_[i].domain) + QStringLiteral(" (") +
               QString::number(lastRaceResults_[i].responseTime) + QStringLiteral("ms)"));
}

// Runs after a start from the snapshot, when the panel is already usable. That is why failures are
// only logged and the status stays as it is.
QCoro::Task<void> InitializationNotifier::backgroundRemoteConfigRefresh() {
  const auto alive = alive_;
  try {
    const std::set<QString> before = allowedSet();
    if (deps_.refreshRemoteConfigNow) {
      const bool finished = co_await within(deps_.refreshRemoteConfigNow(), clock_, kRefreshLimit);
      if (!*alive) co_return;
      // Turns a timeout into an exception so that it takes the same way out as a failed refresh,
      // skipping the comparison and the reselection.
      if (!finished) throw PlainError(QStringLiteral("refresh timed out after 20 s"));
    }
    if (deps_.reconcileNodeLines) deps_.reconcileNodeLines();
    const std::set<QString> after = allowedSet();
    // The same rule as in the full start: only a change between two filled lists clears the cached
    // results.
    if (!before.empty() && !after.empty() && before != after) {
      log().info(QStringLiteral("[Initialization] 后台刷新发现域名变化 → 清除竞速缓存"));
      if (deps_.clearRacingCache) co_await deps_.clearRacingCache();
      if (!*alive) co_return;
    }
    known_ = after;
    co_await reselectPanelOnce();
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("[Initialization] 后台 OSS 刷新失败（不影响使用）: ") +
               QString::fromUtf8(e.what()));
  }
}

// Runs inside the board's signal and cannot wait, so clearing the cache and reselecting are
// started as tasks of their own. The first signal without a baseline only sets known_.
void InitializationNotifier::onRemoteConfigDomainsChanged() {
  const std::set<QString> current = allowedSet();
  if (known_ && !current.empty() && *known_ != current) {
    log().info(QStringLiteral("[Initialization] 配置流检测到域名变化，清除竞速缓存"));
    if (deps_.clearRacingCache)
      startTask<bool>([](std::function<QCoro::Task<void>()> f) -> QCoro::Task<bool> {
        co_await f();
        co_return true;
      }(deps_.clearRacingCache));
    // Before ready, the start is still choosing an address itself, and a second choice would
    // compete with it.
    if (state_.status == InitializationStatus::ready) startTask<bool>(reselectPanelOnce());
  }
  known_ = current;
  BoardConfig* board = deps_.board ? deps_.board() : nullptr;
  // Snapshot data may be outdated, so it does not touch the node lines; the background refresh
  // reconciles them after its fetch.
  if (board && board->fields().source == QStringLiteral("disk_snapshot")) return;
  if (deps_.reconcileNodeLines) deps_.reconcileNodeLines();
}

// The signal and the background refresh can ask for the same change at nearly the same time. They
// share one flight, so there is one race and both get its result, true when the address moved.
QCoro::Task<bool> InitializationNotifier::reselectPanelOnce() {
  auto flight = reselectInFlight_;
  if (!flight) {
    flight = startTask<bool>(reselectPanelIfRemoved());
    // As with the start, a flight that is already over is not stored, so the next request checks
    // the list afresh.
    if (!flight->done) {
      reselectInFlight_ = flight;
      whenDone<bool>(flight, [this, flight, alive = alive_] {
        if (*alive && reselectInFlight_ == flight) reselectInFlight_.reset();
      });
    }
  }
  const bool moved = co_await resultOf<bool>(flight);
  co_return moved;
}

// Acts only when the address in use has left the list. The comparison goes by host and port, so an
// entry that merely changed its scheme or path does not count as removed.
QCoro::Task<bool> InitializationNotifier::reselectPanelIfRemoved() {
  const QStringList list = allowed();
  const QString selected = domainStatus_.currentPanelDomain();
  if (list.isEmpty() || selected.isEmpty() || panelListContains(list, selected)) co_return false;
  log().info(QStringLiteral("[Initialization] 在用地址 ") + maskHost(selected) +
             QStringLiteral(" 已不在 OSS 最新列表 → 在新列表里重新选"));
  auto alive = alive_;
  // This race is given no proxies, unlike the one at start-up.
  const auto winner = co_await racer_->racePanelDomains(list, true);
  if (!*alive) co_return false;
  // An unlisted address that may still work is better than none, so it stays until a later change
  // brings a reachable one.
  if (!winner) {
    log().info(QStringLiteral("[Initialization] OSS 新列表暂时一个都连不上,先沿用 ") +
               maskHost(selected));
    co_return false;
  }
  // Another step may have switched the address or replaced the list during the race. The result is
  // used only if the old address is still selected and the winner is still listed.
  if (domainStatus_.currentPanelDomain() == selected &&
      panelListContains(allowed(), winner->domain)) {
    // The winner stands alone as an interim result until the full race below brings the complete
    // list.
    lastRaceResults_ = {*winner};
    domainStatus_.setPanelDomainDirectly(winner->domain);
    InitializationState s = state_;
    s.currentDomain = winner->domain;
    setState(s);
    try {
      // The new address is already stored at this point, so a failure here is logged and does not
      // undo the switch.
      if (deps_.updateSdkBaseUrl) deps_.updateSdkBaseUrl(winner->domain);
    } catch (const std::exception& e) {
      log().warn(QStringLiteral("[Initialization] SDK 原地换地址失败(忽略,下次重建读新地址): ") +
                 QString::fromUtf8(e.what()));
    }
    log().info(QStringLiteral("[Initialization] 已切到 ") + maskHost(winner->domain));
    startBackgroundFullRace(list, {}, [this, alive](QList<DomainRacingResult> all) {
      if (!*alive) return;
      QList<DomainRacingResult> kept;
      for (const auto& r : all)
        if (panelListAccepts(allowed(), r.domain)) kept << r;
      // If no result passes the filter, the winner recorded above stays.
      if (!kept.isEmpty()) lastRaceResults_ = kept;
    });
    co_return true;
  }
  log().info(QStringLiteral("[Initialization] 竞速期间地址 / 列表已被其他流程更新,放弃本次切换"));
  co_return false;
}

}  // namespace vusk::board
