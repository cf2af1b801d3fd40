#include "panel/account_holders.h"

#include <QRandomGenerator>
#include <stdexcept>

#include "foundation/logger.h"
#include "panel/board_sdk.h"

namespace vusk::board {
namespace {

ProfileImportWiring& importWiring() {
  static ProfileImportWiring w;
  return w;
}

NodeWatcherWiring& watcherWiring() {
  static NodeWatcherWiring w;
  return w;
}

ProfileImportHandle makeProfileImport(state::Ref& ref) {
  const ProfileImportWiring& w = importWiring();
  if (!w.service) throw std::logic_error("profile import is not wired");
  state::Container* container = &ref.container();
  auto notifier = w.notifier != nullptr
                      ? std::shared_ptr<ProfileImportNotifier>(std::shared_ptr<void>(), w.notifier)
                      : std::make_shared<ProfileImportNotifier>(w.clock ? *w.clock : systemClock(),
                                                                *w.service, *container);
  // The notifier lives as long as the holder, which lives as long as the container: the
  // listener may reach both.
  ProfileImportNotifier* raw = notifier.get();
  notifier->setListener([container, raw](const ImportProgress& progress) {
    auto& holder = container->holder(profileImportProvider);
    if (!holder.hasValue() || holder.get().notifier.get() != raw) return;
    holder.set(ProfileImportHandle{holder.get().notifier, progress});
  });
  return ProfileImportHandle{notifier, notifier->state()};
}

// When the stale refresh last re-pulled (kept with the watcher it serves).
struct StaleRefreshMark {
  std::optional<Millis> lastTrigger;
};

// The wiring is taken by value: the coroutine keeps what it uses.
QCoro::Task<bool> refreshIfStale(NodeWatcherWiring w, Clock* clock,
                                 std::shared_ptr<StaleRefreshMark> mark) {
  bool stale = false;
  try {
    stale = w.currentProfile && currentProfileIsStale(w.currentProfile(), clock->now());
  } catch (...) {
    stale = false;  // a failing test of the profile counts as not stale
  }
  if (!stale || !w.refreshCurrentProfileSilently) co_return false;
  // The watcher asks on every check of an unchanged fingerprint: one re-pull per 20 minutes.
  const Millis now = clock->monotonic();
  if (mark->lastTrigger && now - *mark->lastTrigger < kStaleRefreshSpacing) co_return false;
  mark->lastTrigger = now;
  appLog(
      QStringLiteral("[节点变化] 订阅超过 1 小时没更新(后台刷新) → "
                     "顺手刷一次(内容没变不重启内核)"));
  const bool refreshed = co_await w.refreshCurrentProfileSilently();
  co_return refreshed;
}

std::shared_ptr<NodeChangeWatcher> makeNodeChangeWatcher(state::Ref&) {
  const NodeWatcherWiring w = watcherWiring();
  Clock& clock = w.clock ? *w.clock : systemClock();
  Clock* clockPtr = &clock;
  std::function<bool()> sdkInitialized =
      w.sdkInitialized ? w.sdkInitialized : [] { return boardSdk().isInitialized(); };
  // The endpoint mark stays with the fetch function that updates it.
  auto mark = std::make_shared<FingerprintEndpointMark>();
  auto fetch = watcherFetchFunction(sdkInitialized, w.requests, *mark, clock);
  NodeWatcherHooks hooks;
  hooks.fetch = [mark, fetch](std::optional<QString> known) -> QCoro::Task<NodesFingerprintAnswer> {
    // The request updates the mark when it ends: its frame keeps the mark, not the hook (the
    // watcher may go meanwhile).
    const std::shared_ptr<FingerprintEndpointMark> held = mark;
    QCoro::Task<NodesFingerprintAnswer> asking = fetch(std::move(known));
    NodesFingerprintAnswer answer = co_await std::move(asking);
    co_return answer;
  };
  hooks.repullSubscriptionOnce = w.refreshCurrentProfileSilently;
  auto staleMark = std::make_shared<StaleRefreshMark>();
  hooks.refreshIfSubscriptionStale = [w, clockPtr, staleMark] {
    return refreshIfStale(w, clockPtr, staleMark);
  };
  hooks.forgetStaleRefresh = [staleMark] { staleMark->lastTrigger.reset(); };
  hooks.randomUpTo = w.randomUpTo ? w.randomUpTo : [](int max) {
    return static_cast<int>(QRandomGenerator::global()->bounded(max + 1));
  };
  return std::make_shared<NodeChangeWatcher>(clock, std::move(hooks));
}

}  // namespace

const state::HolderDef<std::optional<DomainUser>> domainUserProvider{
    QString(), [](state::Ref&) { return std::optional<DomainUser>(); }};
const state::HolderDef<std::optional<DomainSubscription>> domainSubscriptionProvider{
    QString(), [](state::Ref&) { return std::optional<DomainSubscription>(); }};

void setProfileImportWiring(ProfileImportWiring wiring) { importWiring() = wiring; }

const state::HolderDef<ProfileImportHandle> profileImportProvider{QString(), makeProfileImport};

void setNodeWatcherWiring(NodeWatcherWiring wiring) { watcherWiring() = std::move(wiring); }

bool currentProfileIsStale(const std::optional<Profile>& profile, const QDateTime& now) {
  if (!profile || profile->url.empty() || !profile->lastUpdateDate) return false;
  return isOlderThanOneHour(*profile->lastUpdateDate, now);
}

const state::HolderDef<std::shared_ptr<NodeChangeWatcher>> nodeChangeWatcher{QString(),
                                                                             makeNodeChangeWatcher};

}  // namespace vusk::board
