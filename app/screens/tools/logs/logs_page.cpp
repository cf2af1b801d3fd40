/*
 * Turns the in-app log list into the rows a view shows. A new list lands in snapshot_, is
 * published to state_.logs by the throttle, passes filterLogs and reaches the rows model as a
 * small change or a reset; a change of query, keywords or configured level goes straight to the
 * filter. Row heights are measured separately, starting with the first usable layout width, and
 * that measurement may outlive the page.
 */
#include "screens/tools/logs/logs_page.h"

#include <algorithm>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "models/enum_traits.h"
#include "state/app_holders.h"
#include "ui_kit/controls/log_entry_row.h"

namespace vusk::screens::tools {
namespace {

// The export's busy indicator on a scaffold that may go while the export runs.
struct GuardedScaffold final : panel_api::PageScaffold {
  // Becomes null when the scaffold is destroyed, so a late setBusy from a running export does
  // nothing.
  QPointer<ui::PageScaffoldState> scaffold;
  void setBusy(bool busy) override {
    if (scaffold) scaffold->setBusy(busy);
  }
};

// The guard is taken by value so the coroutine's frame owns it until the export ends; the action
// itself gets a bare pointer. The exporter is not owned and must outlive the run.
QCoro::Task<void> exportUnder(std::shared_ptr<GuardedScaffold> scaffold,
                              panel_api::DiagnosticExporter* exporter) {
  QCoro::Task<void> running = panel_api::exportLogsAction(scaffold.get(), *exporter);
  co_await std::move(running);
}

}  // namespace

// filterLogs compares these numbers as severities, so the order of the enum's values matters.
int logLevelIndex(LogLevel level) { return static_cast<int>(level); }

std::vector<Log> filterLogs(const std::vector<Log>& logs, const std::vector<std::string>& keywords,
                            const std::string& query, LogLevel configured) {
  const QString needle = QString::fromStdString(query).toLower();
  const int floor = logLevelIndex(configured);
  std::vector<Log> out;
  out.reserve(logs.size());
  for (const Log& entry : logs) {
    const std::string_view name = enumName(entry.logLevel);
    // Keywords are matched against the entry's own level name, before the client's lines are
    // counted as info below.
    if (!keywords.empty() && std::find(keywords.begin(), keywords.end(), name) == keywords.end())
      continue;
    // By its own number, 5, a client line would pass even a floor of silent (4). Counted as 1 it
    // shows at debug and info and is hidden from warning up.
    const int index = entry.logLevel == LogLevel::app ? 1 : logLevelIndex(entry.logLevel);
    if (index < floor) continue;
    if (!needle.isEmpty() && !QString::fromUtf8(name.data(), name.size()).contains(needle) &&
        !QString::fromStdString(entry.payload).toLower().contains(needle))
      continue;
    out.push_back(entry);
  }
  return out;
}

// ---- rows ----

int LogRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant LogRowsModel::data(const QModelIndex& index, int role) const {
  // A valid index has a row of zero or more, so the upper bound is the one left to test.
  if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
  const Log& entry = entries_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case PayloadRole:
      return QString::fromStdString(entry.payload);
    case DateTimeRole:
      return QString::fromStdString(entry.dateTime);
    case LevelRole:
      return ui::logEntryLevelName(entry);
    default:
      return {};
  }
}

QHash<int, QByteArray> LogRowsModel::roleNames() const {
  return {{PayloadRole, "payload"}, {DateTimeRole, "dateTime"}, {LevelRole, "level"}};
}

// Finds how many old rows left the front, then checks that the remaining ones open the new list.
// From a, b, c to b, c, d: dropped is 1 and kept is 2, so row 0 is removed and row 2 inserted.
void LogRowsModel::replace(std::vector<Log> next) {
  // The usual refresh: the ring dropped its oldest lines and took new ones.
  std::size_t dropped = entries_.size();
  // With an empty new list dropped stays at the full size, so the rows go in one removal and
  // nothing is inserted.
  if (!next.empty()) {
    // Equal lines can make this match too early: x, x, y to x, y, z matches at 0, the comparison
    // below fails and the model resets.
    auto first = std::find(entries_.begin(), entries_.end(), next.front());
    dropped = static_cast<std::size_t>(first - entries_.begin());
  }
  const std::size_t kept = entries_.size() - dropped;
  // The size test comes first because std::equal reads kept entries from next without knowing its
  // end.
  const bool shifted =
      kept <= next.size() && std::equal(entries_.begin() + static_cast<std::ptrdiff_t>(dropped),
                                        entries_.end(), next.begin());
  // With nothing in common the comparison covers no entries and is trivially true, so that case is
  // caught here. A first fill of an empty model still goes on as an insertion.
  if (!shifted || (kept == 0 && !entries_.empty() && !next.empty())) {
    beginResetModel();
    entries_ = std::move(next);
    endResetModel();
    return;
  }
  if (dropped > 0) {
    beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(dropped));
    endRemoveRows();
  }
  // After the removal the kept rows are numbered from 0, so the new ones start at row kept.
  if (next.size() > kept) {
    beginInsertRows({}, static_cast<int>(kept), static_cast<int>(next.size()) - 1);
    entries_.insert(entries_.end(), next.begin() + static_cast<std::ptrdiff_t>(kept), next.end());
    endInsertRows();
  }
}

// ---- page ----

struct LogsPageModel::Measuring {
  struct Measurer final : panel_api::LogRowMeasurer {
    double textWidth = 0;
    std::shared_ptr<LineMetrics> metrics;
    double measureRow(const Log& entry) override {
      return logRowHeight(entry.payload, textWidth, *metrics);
    }
  };
  Measuring(Clock& clock, state::Container& container, GlobalAppState& global,
            std::shared_ptr<LineMetrics> metrics)
      : warmup(clock, container, global, measurer) {
    measurer.metrics = std::move(metrics);
  }
  // Must be declared before warmup, which is constructed with a reference to it and so has to be
  // destroyed first.
  Measurer measurer;
  panel_api::LogRowWarmup warmup;
};

panel_api::LogRowWarmup& LogsPageModel::warmup() { return measuring_->warmup; }

LogsPageModel::LogsPageModel(LogsPageInputs inputs, QObject* parent)
    : QObject(parent),
      clock_(inputs.clock),
      container_(inputs.container),
      global_(inputs.global),
      exporter_(inputs.exporter),
      metrics_(inputs.metrics ? std::move(inputs.metrics) : std::make_shared<PlainLineMetrics>()),
      throttler_(inputs.clock),
      extents_(
          inputs.global, ListCacheKey::logs, kMaxLogs,
          [this](int i) {
            return panel_api::logRowKey(rows_.entries()[static_cast<std::size_t>(i)]);
          },
          [this](int i) -> std::optional<double> {
            // No width has been set yet, so there is no height to give.
            if (textWidth_ <= 0) return std::nullopt;
            return logRowHeight(rows_.entries()[static_cast<std::size_t>(i)].payload, textWidth_,
                                *metrics_);
          }),
      measuring_(
          std::make_shared<Measuring>(inputs.clock, inputs.container, inputs.global, metrics_)) {
  state_.loading = true;
  // The heights of every line the ring can hold stay: a filter never costs a re-measure.
  ensureHeightCache(global_, ListCacheKey::logs, kMaxLogs);
  // The level and the list are read before the first refilter, which needs both.
  configured_ = container_.read(holders::patchClashConfigProvider).logLevel;
  snapshot_ = container_.read(holders::logsProvider).items;
  state_.logs = snapshot_;
  refilter();
  logsSub_ = container_.holder(holders::logsProvider).listen([this](const auto&, const auto& next) {
    onLogList(next.items);
  });
  configSub_ = container_.holder(holders::patchClashConfigProvider)
                   .listen([this](const ClashConfig&, const ClashConfig& next) {
                     // Other configuration changes also arrive here and must not cost a new filter
                     // pass.
                     if (next.logLevel == configured_) return;
                     configured_ = next.logLevel;
                     refilter();
                   });
  // Loading ends at the first change that finds the measurement idle; later changes return early.
  connect(&measuring_->warmup, &panel_api::LogRowWarmup::changed, this, [this] {
    if (measuring_->warmup.measuring() || !state_.loading) return;
    state_.loading = false;
    emit loadingChanged();
  });
}

LogsPageModel::~LogsPageModel() {
  // The listeners capture this, so they go before anything else is torn down.
  logsSub_.reset();
  configSub_.reset();
  if (scaffold_) disconnect(scaffold_, nullptr, this, nullptr);
  panel_api::LogRowWarmup& warmup = measuring_->warmup;
  if (!measureStarted_ || !warmup.measuring()) return;
  // A started measurement goes on alone, filling the shared cache for the next visit, and is
  // let go after its end, outside its own signal.
  auto held = std::make_shared<std::shared_ptr<Measuring>>(measuring_);
  Clock* clock = &clock_;
  // Connected without a context object, so the page's destruction does not cut it. The lambda
  // holds the measurement whose signal it is attached to, a cycle that lasts until the pointer is
  // moved out.
  QObject::connect(&warmup, &panel_api::LogRowWarmup::changed, [held, clock] {
    if (!*held || (*held)->warmup.measuring()) return;
    // The move empties held, so a further signal returns at the first test above.
    clock->schedule(Millis(0), [last = std::move(*held)] {});
  });
}

QStringList LogsPageModel::keywords() const {
  QStringList out;
  for (const std::string& k : state_.keywords) out.append(QString::fromStdString(k));
  return out;
}

QVariantMap LogsPageModel::texts() const {
  const QString logs = userMessage("logs", "Logs");
  return {{QStringLiteral("title"), logs},
          {QStringLiteral("empty"), userMessage("nullTip", "No {1} at the moment", logs)},
          {QStringLiteral("export"), userMessage("exportLogs", "Export logs")}};
}

void LogsPageModel::onLogList(const std::vector<Log>& next) {
  if (next == snapshot_) return;
  snapshot_ = next;
  // The first change of a window starts the timer; the others only update the snapshot, which
  // the timer publishes whole.
  throttler_.throttleTask(
      FunctionTag::logs, [this] { publishSnapshot(); }, kLogsRefresh);
}

void LogsPageModel::publishSnapshot() {
  if (state_.logs == snapshot_) return;
  state_.logs = snapshot_;
  refilter();
}

void LogsPageModel::refilter() {
  std::vector<Log> next = filterLogs(state_.logs, state_.keywords, state_.query, configured_);
  // New lines may all be filtered out, such as debug lines under a floor of info; then no row
  // changes and no signal goes out.
  if (next == rows_.entries()) return;
  rows_.replace(std::move(next));
  // Set after the rows are replaced, because the extents' callbacks index those rows: a larger
  // count set first could lead them past the end.
  extents_.setRowCount(static_cast<int>(rows_.entries().size()));
  emit entriesChanged();
}

// A width of 440 leaves 400 for text; 40 or less leaves 0, which starts no measurement, so a page
// not yet laid out waits for a real width.
void LogsPageModel::setLayoutWidth(double width) {
  const double text = std::max(0.0, width - 40);
  if (text == textWidth_) return;
  textWidth_ = text;
  if (measureStarted_ || textWidth_ <= 0) return;
  measureStarted_ = true;
  measuring_->measurer.textWidth = textWidth_;
  // Hands over the unfiltered list, so lines hidden by the current filter are included.
  measuring_->warmup.scheduleWarmUp(snapshot_);
}

void LogsPageModel::attachScaffold(QQuickItem* pageItem, const QVariantList& actions) {
  ui::PageScaffoldState* found = ui::findPageScaffold(pageItem);
  // A repeated call with the same scaffold must not connect a second time.
  if (!found || found == scaffold_) return;
  if (scaffold_) disconnect(scaffold_, nullptr, this, nullptr);
  scaffold_ = found;
  ui::setPageActions(*found, actions);
  // The scaffold keeps these callbacks and may outlive the page, hence the guarded pointer instead
  // of this.
  QPointer<LogsPageModel> page(this);
  found->updatePageScaffoldHeader([page](const std::optional<ui::AppBarSearchState>& current)
                                      -> std::optional<ui::AppBarSearchState> {
    ui::AppBarSearchState search;
    // Keeps an already open search field open when the header is replaced.
    if (current) search.isSearch = current->isSearch;
    search.onSearch = [page](QString text) {
      if (page) page->setQuery(text);
    };
    return search;
  });
  connect(found, &ui::PageScaffoldState::keywordsChanged, this,
          [this] { setKeywords(scaffold_ ? scaffold_->keywords() : QStringList{}); });
  // The signal reports later changes; chips already set are taken here.
  setKeywords(found->keywords());
}

// With a scaffold its chips are the source of the keywords, and the change comes back through the
// connection made in attachScaffold. Without one the keywords are set directly.
void LogsPageModel::tapLevel(const QString& level) {
  if (scaffold_) {
    scaffold_->addKeyword(level);
    return;
  }
  setKeywords(ui::withLevelKeyword(keywords(), level));
}

void LogsPageModel::setQuery(const QString& query) {
  const std::string next = query.toStdString();
  if (next == state_.query) return;
  state_.query = next;
  emit filterChanged();
  refilter();
}

void LogsPageModel::setKeywords(const QStringList& keywords) {
  std::vector<std::string> next;
  for (const QString& k : keywords) next.push_back(k.toStdString());
  // The comparison includes order, so the same keywords rearranged count as a change.
  if (next == state_.keywords) return;
  state_.keywords = std::move(next);
  emit filterChanged();
  refilter();
}

void LogsPageModel::exportLogs() {
  if (!exporter_ || !scaffold_) return;
  auto guarded = std::make_shared<GuardedScaffold>();
  guarded->scaffold = scaffold_;
  // The detached export captures nothing of the page, which may close while it runs.
  startDetached(exportUnder(std::move(guarded), exporter_));
}

bool LogsPageModel::staysAtEnd() const { return extents_.rememberedOffset() < 0; }

}  // namespace vusk::screens::tools
