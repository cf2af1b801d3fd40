/*
 * Exports the diagnostic bundle from the logs page and fills the shared row-height cache before
 * the list needs it. The warm-up is a coroutine that hands the thread back to the event loop
 * between chunks, so the page can be destroyed while it waits. A shared flag tells it so: after
 * each wait it reads its own copy of the pointer before it touches a member.
 */
#include "panel_api/screen_actions/log_rows.h"

#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/screen_actions/screen_tasks.h"
#include "state/app_holders.h"

namespace vusk::panel_api {

QCoro::Task<void> exportLogsAction(PageScaffold* scaffold, DiagnosticExporter& exporter) {
  if (!scaffold) co_return;
  std::function<void(bool)> setBusy = [scaffold](bool busy) { scaffold->setBusy(busy); };
  std::function<QCoro::Task<bool>()> action = [&exporter] {
    return exporter.exportDiagnosticBundle();
  };
  QCoro::Task<std::optional<bool>> running = runWithBusyFlag<bool>(
      std::move(setBusy), std::move(action), userMessage("exportLogs", "Export logs"));
  const std::optional<bool> saved = co_await std::move(running);
  // An empty optional and false both differ from true, so just a saved bundle gets the
  // confirmation.
  if (saved != true) co_return;
  QCoro::Task<std::optional<bool>> confirming = showConfirmDialog(
      DialogText{userMessage("exportSuccess", "Export Success")}, userMessage("tip", "Tip"));
  co_await std::move(confirming);
}

// Entries equal in level, time and text share a key, so a repeated line is measured once.
std::string logRowKey(const Log& entry) {
  return std::string(toString(entry.logLevel)) + '|' + entry.dateTime + '|' + entry.payload;
}

LogRowWarmup::LogRowWarmup(Clock& clock, state::Container& container, GlobalAppState& global,
                           LogRowMeasurer& measurer, QObject* parent)
    : QObject(parent), clock_(clock), container_(container), global_(global), measurer_(measurer) {}

// The flag falls before the members are destroyed, so a warm-up resumed from then on stops at its
// next check.
LogRowWarmup::~LogRowWarmup() { *alive_ = false; }

void LogRowWarmup::setMounted(bool mounted) {
  if (mounted_ == mounted) return;
  mounted_ = mounted;
  emit changed();
}

void LogRowWarmup::scheduleWarmUp(std::vector<Log> entries) {
  if (scheduled_) return;
  scheduled_ = true;
  startKept(pending_, warmUp(std::move(entries)));
}

QCoro::Task<void> LogRowWarmup::warmUp(std::vector<Log> entries) {
  // The coroutine holds its own share of the flag, since the member goes with the object.
  auto alive = alive_;
  Clock& clock = clock_;
  co_await waits_.sleep(clock, Millis(0));  // after the next frame
  if (!*alive || !mounted_) co_return;
  if (container_.read(holders::isMobileViewProvider)) {
    co_await waits_.sleep(clock, kMobileWarmupDelay);
    if (!*alive) co_return;
  }
  layoutCacheOrCreate(global_, ListCacheKey::logs, entries.size());
  // With 25 entries the turns cover indexes 0 to 9, 10 to 19 and 20 to 24; an empty list goes
  // straight to the end.
  for (std::size_t start = 0; start < entries.size(); start += kWarmupChunk) {
    // Each chunk in a turn of its own: the rows already shown keep the UI responsive.
    co_await waits_.sleep(clock, Millis(0));
    if (!*alive) co_return;
    if (observer_) observer_->turnBegan();
    const std::size_t end = std::min(entries.size(), start + kWarmupChunk);
    std::size_t measured = 0;
    for (std::size_t i = start; i < end; ++i) {
      // Looked up anew for each row: a pointer kept from an earlier row could dangle after a
      // reset.
      BoundedCache<std::string, double>* cache = logsHeightCache(global_);
      if (!cache) continue;
      const std::string key = logRowKey(entries[i]);
      // A row already cached uses up its place in the chunk but is not counted as measured.
      if (cache->contains(key)) continue;
      const double height = measurer_.measureRow(entries[i]);
      ++measured;
      // The measurer may have reset the page caches (a width change).
      if (BoundedCache<std::string, double>* still = logsHeightCache(global_))
        still->put(key, height);
    }
    if (observer_) observer_->turnEnded(measured);
  }
  measuring_ = false;
  emit changed();
}

}  // namespace vusk::panel_api
