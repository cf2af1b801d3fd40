#pragma once

// The real-time monitor page: the current rates and a curve of the recent download rate from
// the app-wide traffic samples, the core run's totals, and the figures the page refreshes
// itself when it opens and then every second: the core's memory in use, the number of its
// connections and today's totals. A refresh that is still waiting for the core when the next
// second comes is not doubled; the next one starts a second after it.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/connection_pages.h"
#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "screens/tools/monitor/second_refresh.h"

namespace vusk {
class TrafficStore;
}

namespace vusk::screens::tools {

inline constexpr Millis kMonitorRefreshEvery{1000};

// The page's own figures.
using RealtimeMonitorPageState = ToolsPageState;

// The download amounts of the samples, oldest first: one curve point per sample.
std::vector<double> rateCurveValues(const std::vector<TrafficSample>& samples);

// Today's upload and download of the store; 0 for both once the local date moved past the
// store's day (the counters start again with the new day's first traffic).
std::pair<std::int64_t, std::int64_t> todayTrafficOf(const TrafficStore& store,
                                                     const QDateTime& now);

// One figure card: the stat's key, its icon and colour, its label and the value's text.
struct StatCard {
  QString key;
  QString icon;
  QString color;
  QString label;
  QString value;
  bool operator==(const StatCard&) const = default;
};

// The eight cards in page order (rates, memory and connections, run totals, today), from the
// latest sample (a zero sample without any), the run totals and the page's figures.
std::vector<StatCard> monitorStatCards(const std::vector<TrafficSample>& samples,
                                       const TrafficSample& totals,
                                       const RealtimeMonitorPageState& figures);

struct MonitorSources {
  Clock& clock;
  // Where the traffic samples and the run totals are kept.
  state::Container& container;
  // memoryReport, fetchConnections, todayTraffic.
  ToolsPageHooks hooks;
};

class RealtimeMonitorPage : public QObject {
  Q_OBJECT
  // Maps {"key", "icon", "color", "label", "value"}, eight in page order.
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  // The download rates, oldest first.
  Q_PROPERTY(QVariantList curve READ curve NOTIFY changed)
  // Whether the curve draws anything (two samples or more, not all at zero); otherwise its
  // area says there is no data yet.
  Q_PROPERTY(bool curveShown READ curveShown NOTIFY changed)
  // curveTitle, noData.
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  // Starts the first refresh at once.
  explicit RealtimeMonitorPage(MonitorSources sources, QObject* parent = nullptr);
  ~RealtimeMonitorPage() override;

  QVariantList cards() const;
  QVariantList curve() const;
  bool curveShown() const;
  QVariantMap texts() const;
  const RealtimeMonitorPageState& figures() const { return *figures_; }
  std::vector<StatCard> statCards() const;

  // One refresh now (the page runs one at once and then every second on its own).
  QCoro::Task<void> refresh();
  bool refreshing() const { return reload_.running(); }

 signals:
  void changed();

 private:
  MonitorSources sources_;
  std::shared_ptr<RealtimeMonitorPageState> figures_ = std::make_shared<RealtimeMonitorPageState>();
  std::vector<TrafficSample> samples_;
  TrafficSample totals_;
  std::vector<state::Subscription> watches_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SecondRefresh reload_;
};

}  // namespace vusk::screens::tools
