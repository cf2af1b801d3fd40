/*
 * Collects the figures of a realtime monitor and shapes them into stat cards and a download curve.
 * Traffic samples and totals arrive through container listeners, while memory, connections and the
 * other figures are refreshed by a periodic reload. Both paths end in the changed signal, and the
 * cards and the curve are rebuilt from the stored values each time they are read.
 */
#include "screens/tools/monitor/monitor_page.h"

#include "core/traffic_store.h"
#include "foundation/formatting.h"
#include "foundation/user_messages.h"
#include "state/app_holders.h"
#include "ui_kit/painters/painters.h"

namespace vusk::screens::tools {

// Takes the download side of each sample, in the samples' order; an empty list gives an empty
// curve.
std::vector<double> rateCurveValues(const std::vector<TrafficSample>& samples) {
  std::vector<double> values;
  values.reserve(samples.size());
  for (const TrafficSample& s : samples) values.push_back(static_cast<double>(s.down.value));
  return values;
}

// The store's counters belong to the day named by its key. If that is still yesterday's, the
// result is 0 and 0 rather than yesterday's sums; the day turns at local midnight because now is
// converted first.
std::pair<std::int64_t, std::int64_t> todayTrafficOf(const TrafficStore& store,
                                                     const QDateTime& now) {
  if (store.dayKey() != trafficDayKey(now.toLocalTime().date())) return {0, 0};
  return {store.dayUp(), store.dayDown()};
}

namespace {
QString speedText(std::int64_t bytes) { return QString::fromStdString(formatSpeed(bytes)); }

const char* const kOrange = "#FF9800";
const char* const kGreen = "#4CAF50";
}  // namespace

// The two rates come from the newest sample, the totals from their own sample, and memory,
// connections and today's traffic from the refreshed figures.
std::vector<StatCard> monitorStatCards(const std::vector<TrafficSample>& samples,
                                       const TrafficSample& totals,
                                       const RealtimeMonitorPageState& figures) {
  // Calling back() on an empty vector is undefined, so a default sample stands in before the first
  // one arrives.
  const TrafficSample current = samples.empty() ? TrafficSample{} : samples.back();
  auto card = [](const char* key, const char* icon, const char* color, QString label,
                 QString value) {
    return StatCard{QString::fromLatin1(key), QString::fromLatin1(icon), QString::fromLatin1(color),
                    std::move(label), std::move(value)};
  };
  return {
      card("uploadRate", "arrow_upward_rounded", kOrange, userMessage("uploadRate", "Upload Rate"),
           speedText(current.up.value)),
      card("downloadRate", "arrow_downward_rounded", kGreen,
           userMessage("downloadRate", "Download Rate"), speedText(current.down.value)),
      card("coreMemory", "memory", "#2196F3", userMessage("coreMemory", "Core Memory"),
           speedText(figures.memoryInUse)),
      card("activeConnections", "hub_outlined", "#9C27B0",
           userMessage("activeConnections", "Active Connections"),
           QString::number(figures.connections)),
      card("totalUpload", "upload_rounded", kOrange, userMessage("totalUpload", "Total Upload"),
           speedText(totals.up.value)),
      card("totalDownload", "download_rounded", kGreen,
           userMessage("totalDownload", "Total Download"), speedText(totals.down.value)),
      card("todayUpload", "calendar_today_outlined", "#009688",
           userMessage("todayUpload", "Today Upload"), speedText(figures.todayUpload)),
      card("todayDownload", "calendar_today", "#3F51B5",
           userMessage("todayDownload", "Today Download"), speedText(figures.todayDownload)),
  };
}

RealtimeMonitorPage::RealtimeMonitorPage(MonitorSources sources, QObject* parent)
    : QObject(parent),
      sources_(std::move(sources)),
      reload_(sources_.clock, kMonitorRefreshEvery, [this] { return refresh(); }) {
  state::Container& c = sources_.container;
  // Current values are read at once, so the page has traffic figures before either listener runs.
  samples_ = c.read(holders::trafficsProvider).items;
  totals_ = c.read(holders::totalTrafficProvider);
  watches_.push_back(
      c.holder(holders::trafficsProvider).listen([this](const auto&, const auto& next) {
        samples_ = next.items;
        emit changed();
      }));
  watches_.push_back(
      c.holder(holders::totalTrafficProvider).listen([this](const auto&, const auto& next) {
        totals_ = next;
        emit changed();
      }));
  // Started last, when the stored values and both listeners are in place for the first refresh.
  reload_.start();
}

// Clearing the shared flag tells a refresh still waiting on its reading that the page is gone. The
// listeners capture this and are dropped here too.
RealtimeMonitorPage::~RealtimeMonitorPage() {
  *alive_ = false;
  watches_.clear();
}

std::vector<StatCard> RealtimeMonitorPage::statCards() const {
  return monitorStatCards(samples_, totals_, *figures_);
}

QVariantList RealtimeMonitorPage::cards() const {
  QVariantList out;
  for (const StatCard& s : statCards())
    out.append(QVariantMap{{QStringLiteral("key"), s.key},
                           {QStringLiteral("icon"), s.icon},
                           {QStringLiteral("color"), s.color},
                           {QStringLiteral("label"), s.label},
                           {QStringLiteral("value"), s.value}});
  return out;
}

QVariantList RealtimeMonitorPage::curve() const {
  QVariantList out;
  for (double v : rateCurveValues(samples_)) out.append(v);
  return out;
}

bool RealtimeMonitorPage::curveShown() const {
  // Tests the same values that curve() returns, so the answer fits the data the view would draw.
  return ui::sparklineDraws(rateCurveValues(samples_));
}

QVariantMap RealtimeMonitorPage::texts() const {
  return {{QStringLiteral("curveTitle"), userMessage("downloadRateCurve", "Download Rate Curve")},
          {QStringLiteral("noData"), userMessage("noData", "No data")}};
}

QCoro::Task<void> RealtimeMonitorPage::refresh() {
  // This copy lives in the coroutine's frame, so the flag can still be read after the page and its
  // own pointer are destroyed.
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<void> reading = refreshMemoryAndConnections(figures_, sources_.hooks);
  co_await std::move(reading);
  // The page may have been closed during the wait, and from here on this would be dangling, so the
  // check must stay ahead of the signal.
  if (!*alive) co_return;
  emit changed();
}

}  // namespace vusk::screens::tools
