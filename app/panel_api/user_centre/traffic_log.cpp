/*
 * Loads the account's usage records from the panel and turns loosely typed JSON into sorted rows
 * for the page. refresh starts fetchTrafficLog detached; it waits for the SDK, sends the request,
 * parses the "data" part through trafficLogRows and announces the outcome with changed. The
 * coroutine checks guarded pointers after its waits, because the page or the container may be gone
 * by then. Results are applied only while the page is shown.
 */
#include "panel_api/user_centre/traffic_log.h"

#include <algorithm>
#include <cmath>

#include "foundation/started_task.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/client/panel_request.h"
#include "panel_api/user_centre/panel_holders.h"
#include "panel_api/user_centre/user_centre_deps.h"

namespace vusk::panel_api {

namespace {

std::int64_t integerOf(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end()) return 0;
  // Integers are read directly, since going through a double would lose digits above 2^53. Of the
  // other forms, 12.9 gives 12, the text " 42 " gives 42 and the text "4.5" gives 0.
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number()) {
    const double d = it->get<double>();
    return std::isfinite(d) ? static_cast<std::int64_t>(d) : 0;
  }
  if (it->is_string()) {
    bool ok = false;
    const qint64 v = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? v : 0;
  }
  return 0;
}

double rateOf(const Json& map) {
  const auto it = map.find("server_rate");
  if (it == map.end()) return 1;
  if (it->is_number()) {
    const double d = it->get<double>();
    return std::isfinite(d) ? d : 1;
  }
  if (it->is_string()) {
    bool ok = false;
    const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 1;
  }
  return 1;
}

}  // namespace

TrafficLogRow trafficLogRow(const Json& record) {
  TrafficLogRow row;
  row.recordAt = QDateTime::fromSecsSinceEpoch(integerOf(record, "record_at")).toLocalTime();
  row.upload = integerOf(record, "u");
  row.download = integerOf(record, "d");
  row.serverRate = rateOf(record);
  return row;
}

std::vector<TrafficLogRow> trafficLogRows(const Json& data) {
  // The pointers refer into data, which stays unchanged until the rows are built, so no record is
  // copied.
  std::vector<const Json*> records;
  auto take = [&records](const Json& list) {
    for (const auto& e : list)
      if (e.is_object()) records.push_back(&e);
  };
  if (data.is_array()) {
    take(data);
  } else if (data.is_object()) {
    for (const auto& [key, value] : data.items())
      if (value.is_array()) take(value);
  }
  std::vector<TrafficLogRow> rows;
  rows.reserve(records.size());
  for (const Json* r : records) rows.push_back(trafficLogRow(*r));
  // The stable sort keeps records with equal times in the order in which the panel sent them.
  std::stable_sort(rows.begin(), rows.end(), [](const TrafficLogRow& a, const TrafficLogRow& b) {
    return a.recordAt > b.recordAt;
  });
  return rows;
}

TrafficLogPageModel::TrafficLogPageModel(state::Container& container, QObject* parent)
    : QObject(parent), container_(&container), pulse_(userCentreClock(container)) {
  connect(&pulse_, &RefreshPulse::valueChanged, this, &TrafficLogPageModel::refreshPulseChanged);
}

void TrafficLogPageModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  emit shownChanged();
}

void TrafficLogPageModel::refresh() {
  // The page is passed as a parameter, not captured: the lambda is a temporary and its captures
  // would end with it, while parameters are kept in the coroutine frame.
  auto started = startTask<bool>([](QPointer<TrafficLogPageModel> p) -> QCoro::Task<bool> {
    if (!p) co_return false;
    auto loading = p->fetchTrafficLog();
    co_await std::move(loading);
    co_return true;
  }(this));
  Q_UNUSED(started);
}

QCoro::Task<void> TrafficLogPageModel::fetchTrafficLog() {
  QPointer<TrafficLogPageModel> p(this);
  if (!shown_ || !container_) co_return;
  QPointer<state::Container> c = container_;
  loading_ = true;
  // The old error is cleared at the start, but the rows stay until new ones arrive, so the page
  // keeps its list during a reload.
  error_.reset();
  emit changed();
  pulse_.reset();
  try {
    auto waiting = userCentreDeps(*c).sdk->waitForSdkReady();
    co_await std::move(waiting);
    if (!c) co_return;
    auto reading = readPanelSdk(*c);
    PanelServices* services = co_await std::move(reading);
    services->sdk().requireSdkInitialized();
    auto getting = getJson(*services->sdk().httpService(), services->clock(),
                           QStringLiteral("/user/stat/getTrafficLog"));
    const Json answer = co_await std::move(getting);
    // An answer without "data" yields null here, which gives an empty list and not an error.
    std::vector<TrafficLogRow> rows = trafficLogRows(answer.value("data", Json()));
    if (p && p->shown_) {
      p->rows_ = std::move(rows);
      p->loading_ = false;
      emit p->changed();
    }
  } catch (...) {
    if (p && p->shown_) {
      p->error_ = friendlyErrorText(std::current_exception());
      p->loading_ = false;
      emit p->changed();
    }
  }
  if (p && p->shown_) {
    // This stands after the try block so that the pulse is finished on success and on failure
    // alike.
    auto finishing = p->pulse_.finish();
    co_await std::move(finishing);
  }
}

}  // namespace vusk::panel_api
