/*
 * Finds the machine's public address by racing several HTTP sources and publishes the outcome as
 * state. A trigger change goes through the debouncer to startRun and runCheckIp, which awaits
 * lookupEgressIp; that starts one SourceQuery per source, and these meet in a shared LookupRun
 * whose slot the first verdict fills. Results come back on the event loop, so after each await a
 * run checks that the service still exists and that lookupToken_ is still its own before it
 * touches state.
 */
#include "core/check_ip_service.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkReply>
#include <QPointer>
#include <stdexcept>

#include "net/async_slot.h"
#include "state/app_holders.h"
#include "state/views.h"

namespace vusk {

const state::HolderDef<NetworkDetectionState> networkDetectionStateProvider{
    QStringLiteral("networkDetectionStateProvider"),
    [](state::Ref&) { return NetworkDetectionState{.isLoading = true}; }};

namespace {

// What the sources of one lookup share: the first completion and the failure count.
struct LookupRun {
  AsyncSlot<EgressLookupResult> first;
  std::size_t failures = 0;
  std::size_t sourceCount = 0;
};

EgressLookupResult answered(IpInfo info) { return {info, ResultType::success, {}}; }
// No answer is a success without data, which lets runCheckIp tell it from a cancelled lookup and
// go on to the reachability check and follow-ups.
EgressLookupResult noAnswer() { return {std::nullopt, ResultType::success, {}}; }
EgressLookupResult cancelled() { return {std::nullopt, ResultType::error, "cancelled"}; }

// One source's request (queryEgressSource): a client of its own, a limit until the answer's
// head and one from there to its end, and a close on the lookup's shared token. Whatever ends
// the request closes its client at once.
class SourceQuery : public std::enable_shared_from_this<SourceQuery> {
 public:
  SourceQuery(ExitIpService source, std::shared_ptr<LookupRun> run,
              std::shared_ptr<CancelSignal> token, Clock& clock, EgressSourceLimits limits)
      : source_(std::move(source)),
        run_(std::move(run)),
        token_(std::move(token)),
        clock_(clock),
        limits_(limits) {}
  // Dropping the last reference mid-request, as when the awaiting coroutine is destroyed, still
  // ends the request and takes its listener off the token.
  ~SourceQuery() { close(); }
  SourceQuery(const SourceQuery&) = delete;
  SourceQuery& operator=(const SourceQuery&) = delete;

  void start(RequestService& requests) {
    std::weak_ptr<SourceQuery> weak = weak_from_this();
    cancelId_ = token_->addCancelListener([weak] {
      if (auto self = weak.lock()) self->complete(cancelled());
    });
    if (ended_) return;  // the token was cancelled already
    client_ = requests.newProxiedClient();
    QNetworkRequest request = requests.prepareProxied(QNetworkRequest(QUrl(source_.url)));
    // The limits below run on the injected clock instead.
    request.setTransferTimeout(0);
    request.setRawHeader("Accept", "application/json");
    reply_ = client_->get(request);
    // Receiver of both connections below; close() destroys it before abort(), which emits finished
    // synchronously and would otherwise re-enter onFinished().
    context_ = std::make_unique<QObject>();
    armLimit(limits_.connect);
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, context_.get(), [weak] {
      auto self = weak.lock();
      // metaDataChanged can fire more than once, and only the first may restart the limit. With
      // the default 8 s limits, a head arriving after 3 s leaves the body until 11 s.
      if (!self || self->headArrived_) return;
      self->headArrived_ = true;
      self->armLimit(self->limits_.receive);
    });
    QObject::connect(reply_, &QNetworkReply::finished, context_.get(), [weak] {
      if (auto self = weak.lock()) self->onFinished();
    });
  }

 private:
  void armLimit(Millis limit) {
    if (limitTimer_) clock_.cancel(limitTimer_);
    std::weak_ptr<SourceQuery> weak = weak_from_this();
    limitTimer_ = clock_.schedule(limit, [weak] {
      auto self = weak.lock();
      if (!self) return;
      // The timer has fired, so its id is forgotten before close() could cancel it.
      self->limitTimer_ = 0;
      self->fail();
    });
  }

  void onFinished() {
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply_->readAll();
    if (reply_->error() != QNetworkReply::NoError || status != 200 || body.isEmpty()) return fail();
    try {
      complete(answered(source_.read(body)));
    } catch (const std::exception&) {
      fail();
    }
  }

  // A failure completes the lookup only when it is the last source to fail.
  void fail() {
    if (ended_) return;
    auto run = run_;
    close();
    // With three sources, the first two failures only raise the count to 2; the third makes it 3
    // and sets the empty verdict.
    if (++run->failures >= run->sourceCount) run->first.set(noAnswer());
  }

  void complete(EgressLookupResult result) {
    if (ended_) return;
    auto run = run_;
    close();
    run->first.set(std::move(result));
  }

  // Ends the request without a verdict: its signals off, the request aborted, the client
  // released on the event loop (this may run inside one of the reply's own signals).
  void close() {
    if (ended_) return;
    // Set before the teardown steps, so that calls arriving during them return at once.
    ended_ = true;
    if (limitTimer_) clock_.cancel(std::exchange(limitTimer_, 0));
    if (cancelId_) token_->removeCancelListener(std::exchange(cancelId_, 0));
    context_.reset();
    if (reply_ && !reply_->isFinished()) reply_->abort();
    if (client_) {
      std::shared_ptr<QNetworkAccessManager> client(client_.release());
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [client]() mutable { client.reset(); },
          Qt::QueuedConnection);
    }
  }

  ExitIpService source_;
  std::shared_ptr<LookupRun> run_;
  std::shared_ptr<CancelSignal> token_;
  Clock& clock_;
  EgressSourceLimits limits_;
  std::unique_ptr<QNetworkAccessManager> client_;
  QPointer<QNetworkReply> reply_;
  std::unique_ptr<QObject> context_;
  Clock::TimerId limitTimer_ = 0;
  CancelSignal::ListenerId cancelId_ = 0;
  bool headArrived_ = false;
  bool ended_ = false;
};

}  // namespace

QCoro::Task<EgressLookupResult> lookupEgressIp(RequestService& requests,
                                               std::shared_ptr<CancelSignal> token,
                                               const std::vector<ExitIpService>& sources,
                                               Clock& clock, EgressSourceLimits limits) {
  // Without sources nothing would ever fill the slot, and the await below would not end.
  if (sources.empty()) co_return token->cancelled() ? cancelled() : noAnswer();
  auto run = std::make_shared<LookupRun>();
  // Must be set before the first start(): with 0 here, a single failure would already count as the
  // last.
  run->sourceCount = sources.size();
  // These are the owning references; the callbacks hold weak ones, so the vector has to live
  // across the await below.
  std::vector<std::shared_ptr<SourceQuery>> queries;
  queries.reserve(sources.size());
  for (const ExitIpService& source : sources) {
    queries.push_back(std::make_shared<SourceQuery>(source, run, token, clock, limits));
    queries.back()->start(requests);
  }
  EgressLookupResult result = co_await run->first;
  // Each query still running completes as cancelled, which the filled slot ignores.
  token->cancel();
  co_return result;
}

// ---------------------------------------------------------------------------------------------

CheckIpService::CheckIpService(CheckIpDeps deps)
    : clock_(*deps.clock),
      container_(*deps.container),
      network_(*deps.network),
      debouncer_(deps.debouncer ? *deps.debouncer : debouncer()),
      requests_(deps.requests ? *deps.requests : RequestService::instance()),
      sources_(deps.sources ? std::move(*deps.sources) : exitIpServices()),
      limits_(deps.limits) {}

// alive_ is cleared first: a run whose lookup is cancelled here resumes later from the event loop,
// and its copy of the flag tells it to stop before it reads a member.
CheckIpService::~CheckIpService() {
  *alive_ = false;
  trigger_.reset();
  debouncer_.cancelTask(FunctionTag::checkIp);
  clearCheckIpRequest();
  cancelFollowUp();
  if (lookupToken_) lookupToken_->cancel();
}

NetworkDetectionState CheckIpService::state() const {
  return container_.read(networkDetectionStateProvider);
}

void CheckIpService::publish(const NetworkDetectionState& next) {
  container_.holder(networkDetectionStateProvider).set(next);
}

void CheckIpService::cancelFollowUp() {
  if (followUpTimer_) clock_.cancel(std::exchange(followUpTimer_, 0));
}

void CheckIpService::clearCheckIpRequest() {
  if (pendingRequest_) clock_.cancel(std::exchange(pendingRequest_, 0));
}

void CheckIpService::endCheckIpLoading() {
  NetworkDetectionState next = state();
  next.isLoading = false;
  next.ipInfo.reset();
  publish(next);
}

// The lambda captures nothing and gets the service as a parameter, because its closure is gone
// when this statement ends while the coroutine goes on; a QCoro task keeps running after its Task
// object is dropped.
void CheckIpService::startRun() {
  auto detached = [](CheckIpService* self) -> QCoro::Task<void> {
    co_await self->runCheckIp();
  }(this);
}

void CheckIpService::scheduleCheckIp() {
  // Only this path resets the count. Follow-up runs go straight to startRun(), so they use up the
  // same allowance.
  followUpCount_ = 0;
  auto alive = alive_;
  debouncer_.debounceTask(
      FunctionTag::checkIp,
      [this, alive] {
        if (*alive) startRun();
      },
      kScheduleDelay);
}

void CheckIpService::watchCheckIpTrigger() {
  trigger_ =
      container_.holder(holders::checkIpProvider)
          .listen(
              [this](const VM2<std::int64_t, bool>& previous, const VM2<std::int64_t, bool>& next) {
                if (previous.a != next.a && next.b) scheduleCheckIp();
              },
              true);
}

QCoro::Task<void> CheckIpService::runCheckIp() {
  auto alive = alive_;
  const AppState app = container_.read(holders::appStateHolder);
  if (!app.isInit) co_return;
  // Fixed for the whole run, even if the session changes during an await. lastRunConnected_ starts
  // unset, and an unset optional does not equal false, so the first run is not skipped below.
  const bool connected = app.runTime.has_value();
  // Nothing moved since a disconnected run that already found the address.
  if (lastRunConnected_ == false && !connected && state().ipInfo) co_return;

  // A loading-end timer left by the previous run would otherwise switch off the loading flag this
  // run is about to raise.
  clearCheckIpRequest();
  connectedAtLastAnswer_ = false;
  probeFailed_ = false;
  cancelFollowUp();
  publish({.isLoading = true, .isTesting = state().isTesting, .ipInfo = std::nullopt});
  lastRunConnected_ = connected;

  // The older run sees its cancelled result only from the event loop, after lookupToken_ has been
  // replaced, and so returns without publishing.
  if (lookupToken_) lookupToken_->cancel();
  auto token = std::make_shared<CancelSignal>();
  lookupToken_ = token;
  NetworkDetectionState testing = state();
  testing.isTesting = true;
  publish(testing);

  ++lookupsStarted_;
  EgressLookupResult result;
  try {
    result = co_await lookupEgressIp(requests_, token, sources_, clock_, limits_);
  } catch (const std::exception&) {
    result = {std::nullopt, ResultType::error, "cancelled"};
  }
  if (!*alive || lookupToken_ != token) co_return;  // a newer run owns the state

  if (result.type == ResultType::error) {
    publish({.isLoading = true, .isTesting = false, .ipInfo = std::nullopt});
    co_return;
  }
  NetworkDetectionState tested = state();
  tested.isTesting = false;
  publish(tested);
  if (result.data) {
    connectedAtLastAnswer_ = connected;
    publish({.isLoading = false, .isTesting = false, .ipInfo = result.data});
    co_return;
  }

  if (connected) {
    bool reachable = true;
    try {
      reachable = co_await network_.isNetworkReachable();
    } catch (const std::exception&) {
      // A check that throws counts as reachable, so the probe failure is still reported.
      reachable = true;
    }
    if (!*alive || lookupToken_ != token) co_return;
    if (reachable) {
      probeFailed_ = true;
      if (onProbeFailure_) onProbeFailure_();
      // The callback may have destroyed the service.
      if (!*alive) co_return;
    }
    // The first miss raises the count to 1 and waits 20 s, the second raises it to 2 and waits 60
    // s, the third finds 2 < 2 false and arms nothing. Misses on an unreachable network use up
    // follow-ups too.
    if (followUpCount_ < kMaxFollowUps) {
      ++followUpCount_;
      cancelFollowUp();
      followUpTimer_ =
          clock_.schedule(followUpCount_ == 1 ? kFirstFollowUp : kSecondFollowUp, [this, alive] {
            if (!*alive) return;
            followUpTimer_ = 0;
            startRun();
          });
    }
  }
  // Reached with or without a follow-up armed: loading stays on 300 ms longer, then
  // endCheckIpLoading() publishes the empty result.
  clearCheckIpRequest();
  pendingRequest_ = clock_.schedule(kLoadingEnd, [this, alive] {
    if (!*alive) return;
    pendingRequest_ = 0;
    endCheckIpLoading();
  });
}

}  // namespace vusk
