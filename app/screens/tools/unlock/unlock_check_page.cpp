/*
 * Runs a table of service probes side by side and turns their results into rows for the page. A
 * button press starts run() detached; it works on the shared run state and its own copy of the
 * sources, never on the page object. Results pass from attempt() through runOneUnlockProbe() to a
 * sink that stores them by service and asks for a redraw. The run number and the disposed flag
 * decide whether a result still counts, so both are checked again after each wait.
 */
#include "screens/tools/unlock/unlock_check_page.h"

#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"

namespace vusk::screens::tools {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("unlock_check_service"));
  return l;
}

// The probe and context are references into the caller's frame, so the caller has to await this
// coroutine before letting them go. The value is read only once the probe has ended without an
// error.
QCoro::Task<UnlockResult> attempt(UnlockService service, const UnlockProbe& probe,
                                  const ProbeContext& ctx) {
  Clock& clock = ctx.client->clock();
  // Not interrupted when the limit passes: the run's final close ends its requests.
  StartedPtr<UnlockResult> running = startTask(probe(ctx));
  QCoro::Task<bool> waiting = waitWithin(running, clock, kUnlockAttemptLimit);
  const bool ended = co_await std::move(waiting);
  if (!ended) co_return unlockFailure(service, UnlockReason::timeout);
  if (running->error) co_return unlockFailure(service, UnlockReason::network);
  co_return *running->value;
}

// Picks the failures worth a second attempt. An unexpected status or an unreadable body is an
// answer already received, so it is not asked for again.
bool mayPass(const UnlockResult& r) {
  return r.status == UnlockStatus::failed &&
         (r.reason == UnlockReason::network || r.reason == UnlockReason::timeout);
}

}  // namespace

QCoro::Task<void> runOneUnlockProbe(UnlockService service, UnlockProbe probe, ProbeContext ctx,
                                    UnlockResultSink onResult, UnlockCancelled isCancelled) {
  QCoro::Task<UnlockResult> first = attempt(service, probe, ctx);
  UnlockResult result = co_await std::move(first);
  // The second outcome replaces the first, whatever it is. With a 10 s limit on each attempt a
  // service can take about 20 s, and a first attempt that timed out may still have requests open
  // during the second.
  if (mayPass(result) && !isCancelled()) {
    QCoro::Task<UnlockResult> second = attempt(service, probe, ctx);
    result = co_await std::move(second);
  }
  if (isCancelled()) co_return;
  log().info(QStringLiteral("unlock ") + unlockServiceName(service) + QStringLiteral(": ") +
             unlockStatusName(result.status));
  onResult(result);
}

QCoro::Task<void> runAllUnlockProbes(UnlockProbeTable table, ProbeContext ctx,
                                     UnlockResultSink onResult, UnlockCancelled isCancelled) {
  // Every probe is started in the first loop, so the second merely collects the endings: probes of
  // 2, 9 and 3 s are done after about 9 s, not 14.
  std::vector<StartedPtr<bool>> all;
  for (const auto& [service, probe] : table)
    all.push_back(startTask(runOneUnlockProbe(service, probe, ctx, onResult, isCancelled)));
  for (const StartedPtr<bool>& s : all) {
    QCoro::Task<void> ending = awaitEnded(s);
    co_await std::move(ending);
  }
}

QString unlockRowNote(const UnlockResult& r) {
  const bool ai = r.service == UnlockService::chatgpt || r.service == UnlockService::claude ||
                  r.service == UnlockService::gemini;
  // Has to come before the switch, which looks at the reason alone: a timeout reads "Timed out"
  // for other services but hints at a blocked node for these three.
  if (ai && r.status == UnlockStatus::failed &&
      (r.reason == UnlockReason::network || r.reason == UnlockReason::timeout))
    return userMessage("unlockReasonAiBlocked",
                       "Unreachable — this node may be blocked by the service");
  if (!r.reason) return {};
  switch (*r.reason) {
    case UnlockReason::ipBanned:
      return userMessage("unlockReasonIpBanned", "IP banned");
    case UnlockReason::originalsOnly:
      return userMessage("unlockReasonOriginalsOnly", "Originals only");
    case UnlockReason::comingSoon:
      return userMessage("unlockReasonComingSoon", "Coming soon");
    case UnlockReason::regionUnsupported:
      return userMessage("unlockReasonRegionUnsupported", "Region not supported");
    case UnlockReason::timeout:
      return userMessage("unlockReasonTimeout", "Timed out");
    case UnlockReason::network:
      return userMessage("unlockReasonNetwork", "Network error");
    case UnlockReason::badResponse:
      return userMessage("unlockReasonBadResponse", "Unrecognized response");
    case UnlockReason::httpStatus:
      return userMessage("unlockReasonHttpStatus", "HTTP {1}", r.detail.value_or(QString()));
  }
  // The switch has no default, so a reason without a case of its own ends here with an empty note.
  return {};
}

QString unlockStatusText(const std::optional<UnlockResult>& r) {
  if (!r) return userMessage("unlockCheckIdle", "Not checked");
  switch (r->status) {
    case UnlockStatus::available:
      return userMessage("unlockStatusAvailable", "Available");
    case UnlockStatus::partial:
      return userMessage("unlockStatusPartial", "Partial");
    case UnlockStatus::unavailable:
      return userMessage("unlockStatusUnavailable", "Unavailable");
    case UnlockStatus::failed:
      return userMessage("unlockStatusFailed", "Check failed");
  }
  return {};
}

UnlockCheckPage::UnlockCheckPage(UnlockCheckSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
  // Captures the page, while the state holding it can outlive the page; dispose() therefore clears
  // it.
  state_->rebuild = [this] { emit changed(); };
}

UnlockCheckPage::~UnlockCheckPage() { dispose(); }

// Final for this page, since runUnlockChecks() refuses to start afterwards. Calling it again from
// the destructor is fine, as the client is then null and skipped.
void UnlockCheckPage::dispose() {
  // Set before the client is closed: aborting a reply can resume the run at once, and it must
  // already find itself cancelled.
  state_->disposed = true;
  state_->rebuild = nullptr;
  closeProbeClient(state_->probeClient);
  state_->probeClient.reset();
}

QVariantList UnlockCheckPage::rows() const {
  QVariantList out;
  // Walks the fixed service list and not the results, so the order stays put and a service without
  // a result still has its row.
  for (UnlockService s : kUnlockServices) {
    const auto it = state_->results.find(s);
    const std::optional<UnlockResult> r =
        it == state_->results.end() ? std::nullopt : std::optional<UnlockResult>(it->second);
    // A result takes precedence over the running flag; "checking" is for services the current run
    // has not heard from yet.
    QString status = QStringLiteral("idle");
    if (r)
      status = unlockStatusName(r->status);
    else if (state_->running)
      status = QStringLiteral("checking");
    out.append(
        QVariantMap{{QStringLiteral("label"), unlockServiceLabel(s)},
                    {QStringLiteral("note"), r ? unlockRowNote(*r) : QString()},
                    {QStringLiteral("region"), r ? r->region.value_or(QString()) : QString()},
                    {QStringLiteral("status"), status},
                    {QStringLiteral("statusText"), unlockStatusText(r)}});
  }
  return out;
}

QString UnlockCheckPage::buttonText() const {
  // A start refused for lack of a connection leaves the results empty, so the button still offers
  // a first check.
  if (!state_->running && state_->results.empty())
    return userMessage("unlockCheckStart", "Start check");
  return userMessage("unlockCheckRecheck", "Check again");
}

QVariantMap UnlockCheckPage::texts() const {
  return {
      {QStringLiteral("title"), userMessage("unlockCheck", "Streaming / AI Unlock Check")},
      {QStringLiteral("needConnect"),
       userMessage("unlockCheckNeedConnect", "Please connect first, then run the check")},
      {QStringLiteral("footer"),
       userMessage("unlockCheckFooter",
                   "Results are hints only and do not guarantee whether a service works")},
  };
}

void UnlockCheckPage::runUnlockChecks() {
  if (state_->disposed || state_->running) return;
  startDetached(run(state_, sources_));
}

// Static, with the state and sources taken by value, so that nothing here depends on the page
// after a wait.
QCoro::Task<void> UnlockCheckPage::run(std::shared_ptr<UnlockRunState> state,
                                       UnlockCheckSources sources) {
  auto rebuild = [state] {
    if (!state->disposed && state->rebuild) state->rebuild();
  };
  const std::optional<int> port = sources.mixedPort ? sources.mixedPort() : std::nullopt;
  // Leaves before the counter and the results are touched, so earlier rows stay visible beside the
  // connect hint.
  if (!port) {
    state->needConnect = true;
    rebuild();
    co_return;
  }
  closeProbeClient(state->probeClient);
  Clock& clock = sources.clock ? *sources.clock : systemClock();
  auto client = std::make_shared<UnlockProbeClient>(*port, clock, sources.trustedRoots);
  state->probeClient = client;
  // Marks this run as the current one. If another run raises the counter from 1 to 2, run 1 sees
  // the mismatch and its results are ignored.
  const int runNumber = ++state->runCounter;
  state->needConnect = false;
  state->running = true;
  // Emptied before the redraw, so that the rows turn to "checking" and do not show the previous
  // run's answers.
  state->results.clear();
  rebuild();

  ProbeContext ctx;
  ctx.client = client;
  ctx.hosts = sources.hosts;
  auto current = [state, runNumber] { return !state->disposed && state->runCounter == runNumber; };
  UnlockResultSink onResult = [state, current, rebuild](const UnlockResult& r) {
    if (!current()) return;
    state->results.insert_or_assign(r.service, r);
    rebuild();
  };
  UnlockCancelled isCancelled = [current] { return !current(); };
  QCoro::Task<void> all =
      runAllUnlockProbes(sources.probes.value_or(unlockProbeTable()), ctx, onResult, isCancelled);
  co_await std::move(all);
  // Closes this run's own client, not the one in the state, which may belong to a newer run by
  // now. It also ends requests left behind by attempts that timed out.
  closeProbeClient(client);
  // A superseded run must leave the running flag and the client alone, since they now describe its
  // successor.
  if (!current()) co_return;
  state->running = false;
  state->probeClient.reset();
  rebuild();
}

}  // namespace vusk::screens::tools
