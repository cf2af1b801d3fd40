#pragma once

// The logs page: the in-app log list (the core's lines and the client's own) narrowed by the
// search text, the level tags and the core configuration's log level, refreshed at most once
// per 300 ms however fast lines arrive. Every row's height is measured once, ten rows per turn
// of the event loop, into the logs list's own row-height cache, and the list is laid out with
// those fixed heights; its scroll offset is remembered under the logs list's key, so a list
// left at its end follows new lines and one scrolled up stays put.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "models/app_state.h"
#include "panel_api/screen_actions/log_rows.h"
#include "screens/tools/logs/log_layout.h"
#include "state/global_app_state.h"
#include "ui_kit/controls/cached_extent.h"
#include "ui_kit/controls/page_scaffold.h"

namespace vusk::screens::tools {

// How often the list may take new lines.
inline constexpr Millis kLogsRefresh{300};

// debug 0, info 1, warning 2, error 3, silent 4, app 5.
int logLevelIndex(LogLevel level);
// The entries the page shows, in order: with keywords only those levels; the lowercased query
// within the lowercased payload or the level's name (empty: all); and the level at least the
// configured one, the client's own lines counting as info.
std::vector<Log> filterLogs(const std::vector<Log>& logs, const std::vector<std::string>& keywords,
                            const std::string& query, LogLevel configured);

// The rows of the filtered list: payload, dateTime, level (the level's name).
class LogRowsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { PayloadRole = Qt::UserRole + 1, DateTimeRole, LevelRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const std::vector<Log>& entries() const { return entries_; }
  // Takes the new list: lines gone from the front and new ones at the end move only those rows
  // (the rows in between keep their delegates and the view its place); anything else resets.
  void replace(std::vector<Log> next);

 private:
  std::vector<Log> entries_;
};

struct LogsPageInputs {
  Clock& clock;
  // Gives the in-app log list, the core configuration's log level and the narrow-view flag.
  state::Container& container;
  GlobalAppState& global;
  // The diagnostic bundle's export; none: the button does nothing.
  panel_api::DiagnosticExporter* exporter = nullptr;
  // The one-line heights of the text layer; none: the page keeps its own at scale 1.
  std::shared_ptr<LineMetrics> metrics;
};

class LogsPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY entriesChanged)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  // The CachedExtentList's model: the rows' fixed heights and the list's scroll memory.
  Q_PROPERTY(QObject* extents READ extents CONSTANT)
  Q_PROPERTY(QString query READ query NOTIFY filterChanged)
  Q_PROPERTY(QStringList keywords READ keywords NOTIFY filterChanged)
  // title, empty, export.
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  explicit LogsPageModel(LogsPageInputs inputs, QObject* parent = nullptr);
  ~LogsPageModel() override;

  bool loading() const { return state_.loading; }
  bool empty() const { return rows_.entries().empty(); }
  QObject* rows() { return &rows_; }
  QObject* extents() { return &extents_; }
  QString query() const { return QString::fromStdString(state_.query); }
  QStringList keywords() const;
  QVariantMap texts() const;
  const LogsState& state() const { return state_; }
  const std::vector<Log>& shown() const { return rows_.entries(); }
  double textWidth() const { return textWidth_; }

  // The page's layout width (the text gets 40 less). The first one starts the measurement.
  Q_INVOKABLE void setLayoutWidth(double width);
  // After the first frame: finds the enclosing scaffold, gives it the title-bar actions (the
  // export button) and the search field, and follows its keyword chips.
  Q_INVOKABLE void attachScaffold(QQuickItem* pageItem, const QVariantList& actions);
  // A row's level tag: the level joins the keyword chips unless it is one already.
  Q_INVOKABLE void tapLevel(const QString& level);
  Q_INVOKABLE void exportLogs();
  // After a change of the shown entries: true when the list should move to its new end (it was
  // at its end, or has not been scrolled yet).
  Q_INVOKABLE bool staysAtEnd() const;

  void setQuery(const QString& query);
  void setKeywords(const QStringList& keywords);
  ui::PageScaffoldState* scaffold() const { return scaffold_; }
  // The measurement, for callers that wait for it.
  panel_api::LogRowWarmup& warmup();

 signals:
  void loadingChanged();
  // The shown entries changed (the view then follows the end per staysAtEnd).
  void entriesChanged();
  void filterChanged();

 private:
  // The measurement with what it needs, apart from the page: a page closed while it runs
  // leaves it to fill the shared cache to the end.
  struct Measuring;

  void onLogList(const std::vector<Log>& next);
  void publishSnapshot();
  void refilter();

  Clock& clock_;
  state::Container& container_;
  GlobalAppState& global_;
  panel_api::DiagnosticExporter* exporter_;
  std::shared_ptr<LineMetrics> metrics_;
  LogsState state_;
  std::vector<Log> snapshot_;
  // The page's own throttle: a closed page leaves no timer behind.
  Throttler throttler_;
  LogRowsModel rows_;
  ui::CachedExtentModel extents_;
  std::shared_ptr<Measuring> measuring_;
  double textWidth_ = 0;
  bool measureStarted_ = false;
  LogLevel configured_ = LogLevel::info;
  QPointer<ui::PageScaffoldState> scaffold_;
  state::Subscription logsSub_;
  state::Subscription configSub_;
};

}  // namespace vusk::screens::tools
