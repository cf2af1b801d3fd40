/*
 * Turns the panel layer's traffic log into what the details page displays: one content state, a
 * failure view and a list of formatted day rows. Each change of the log leads to rebuild, which
 * updates the failure view and the rows before announcing the change to QML. Refreshing, retrying
 * and visibility are passed on to the log, which holds the loading and error state. The two
 * formatting functions turn byte counts and rates into text.
 */
#include "screens/account/sheets/traffic_details_page.h"

#include <cmath>

#include "foundation/user_messages.h"

namespace vusk::screens::account {

QString formatTrafficBytes(std::int64_t bytes) {
  if (bytes <= 0) return QStringLiteral("0 B");
  static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Stops at TB, the last entry of kUnits, so larger counts stay in TB with a growing number.
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  // Keeps about three significant digits: 1536 bytes become 1.5 and print as "1.50 KB", 10240
  // print as "10.0 KB", and 512 × 1024 × 1024 as "512 MB".
  const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return QString::number(value, 'f', decimals) + u' ' + QLatin1String(kUnits[unit]);
}

QString formatTrafficRate(double rate) {
  // Infinity and NaN are excluded, and the bound keeps the cast well within qint64. A rate of 2.0
  // prints as "2", while 1.5 falls through to the shortest form.
  if (std::isfinite(rate) && rate == std::trunc(rate) && std::fabs(rate) < 1e15)
    return QString::number(static_cast<qint64>(rate));
  return QString::number(rate, 'g', QLocale::FloatingPointShortest);
}

int TrafficDayList::rowCount(const QModelIndex& parent) const {
  // The list is flat: only the invisible root has rows, so a valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TrafficDayList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) || role != dayRole)
    return {};
  return rows_[static_cast<std::size_t>(index.row())];
}

QHash<int, QByteArray> TrafficDayList::roleNames() const { return {{dayRole, "day"}}; }

void TrafficDayList::reset(std::vector<QVariantMap> rows) {
  // The rows are swapped between the two reset calls, so attached views drop their old indexes and
  // read everything again.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

TrafficDetailsPageModel::TrafficDetailsPageModel(state::Container& container, QObject* parent)
    : QObject(parent),
      log_(new panel_api::TrafficLogPageModel(container, this)),
      failure_(this, &container, nullptr, [this] { return log_->fetchTrafficLog(); }),
      days_(new TrafficDayList(this)) {
  connect(log_, &panel_api::TrafficLogPageModel::changed, this, &TrafficDetailsPageModel::rebuild);
  connect(log_, &panel_api::TrafficLogPageModel::refreshPulseChanged, this,
          &TrafficDetailsPageModel::refreshTurnChanged);
  // Fills the failure view and the rows from the log's present state, as no change signal has
  // arrived yet.
  rebuild();
}

TrafficDetailsPageModel::~TrafficDetailsPageModel() { log_->setShown(false); }

QString TrafficDetailsPageModel::title() const {
  return userMessage("mineTrafficDetails", "Traffic Details");
}

QString TrafficDetailsPageModel::emptyText() const {
  return userMessage("noTrafficRecords", "No traffic records yet");
}

QString TrafficDetailsPageModel::content() const {
  // The order decides: existing rows win over loading and error, so a refresh, even a failed one,
  // leaves the list on screen. Loading hides an earlier error during a retry.
  if (!log_->rows().empty()) return QStringLiteral("list");
  if (log_->loading()) return QStringLiteral("loading");
  if (log_->error()) return QStringLiteral("failed");
  return QStringLiteral("empty");
}

bool TrafficDetailsPageModel::stale() const {
  return !log_->rows().empty() && log_->error().has_value();
}

QVariantMap TrafficDetailsPageModel::labels() const {
  return {{"upload", userMessage("upload", "Upload")},
          {"download", userMessage("download", "Download")},
          {"total", userMessage("total", "Total")}};
}

void TrafficDetailsPageModel::refresh() {
  if (log_->loading()) return;
  log_->refresh();
}

void TrafficDetailsPageModel::setMounted(bool mounted) { log_->setShown(mounted); }

void TrafficDetailsPageModel::rebuild() {
  // The failure view and rows are brought up to date before changed() is emitted, because QML
  // reads them in response to it.
  failure_.update(content() == QStringLiteral("failed"), userMessage("loadFailed", "Load failed"),
                  log_->errorText());
  std::vector<QVariantMap> rows;
  rows.reserve(log_->rows().size());
  for (const panel_api::TrafficLogRow& r : log_->rows())
    rows.push_back(
        {{"date", r.recordAt.toString(QStringLiteral("yyyy-MM-dd"))},
         {"rate", userMessage("trafficRateLabel", "Rate: {1}x", formatTrafficRate(r.serverRate))},
         {"upload", formatTrafficBytes(r.upload)},
         {"download", formatTrafficBytes(r.download)},
         {"total", formatTrafficBytes(r.upload + r.download)}});
  days_->reset(std::move(rows));
  emit changed();
}

}  // namespace vusk::screens::account
