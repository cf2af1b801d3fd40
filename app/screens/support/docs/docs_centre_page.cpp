/*
 * Turns the panel's article list into rows for a searchable page and keeps them in step with the
 * holder of the current language code. start() begins the following; from then on holder changes
 * run rebuild(), which regroups the articles, filters them into rows and updates the failure view.
 * Rows point into articles_ by number, so articles_ has to keep the order in which the groups are
 * walked. The failure view's retry comes back through reloadNow(), which flags itself so that the
 * page does not drop to plain loading meanwhile.
 */
#include "screens/support/docs/docs_centre_page.h"

#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::screens::support {

using panel_api::knowledgeListByLanguage;

int DocsRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant DocsRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case kindRole:
      return r.section ? QStringLiteral("section") : QStringLiteral("article");
    case textRole:
      return r.text;
    case dateRole:
      return r.date;
    case firstRole:
      return r.first;
    case articleRole:
      return r.article;
    default:
      return {};
  }
}

QHash<int, QByteArray> DocsRows::roleNames() const {
  return {{kindRole, "kind"},
          {textRole, "text"},
          {dateRole, "date"},
          {firstRole, "first"},
          {articleRole, "article"}};
}

void DocsRows::reset(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

std::vector<DocsRows::Row> docsRowsFor(const panel_api::KnowledgeGroups& groups,
                                       const QString& query) {
  const QString needle = query.trimmed();
  std::vector<DocsRows::Row> rows;
  int index = 0;
  for (const auto& [category, articles] : groups) {
    std::vector<DocsRows::Row> shown;
    for (const panel_api::KnowledgeArticle& a : articles) {
      // Counted before the filter and across all groups, so an article's number is the same for
      // every query. With groups of 2 and 3 articles, a query that matches only the very last
      // title gives one section row and one article row with number 4.
      const int at = index++;
      if (!needle.isEmpty() && !a.title.contains(needle, Qt::CaseInsensitive)) continue;
      DocsRows::Row row;
      row.text = a.title;
      row.date = formatDateYmd(panel_api::articleUpdatedTime(a).date());
      row.first = shown.empty();
      row.article = at;
      shown.push_back(std::move(row));
    }
    // A category without a match gets no section row either.
    if (shown.empty()) continue;
    DocsRows::Row section;
    section.section = true;
    section.text = category;
    rows.push_back(std::move(section));
    for (auto& r : shown) rows.push_back(std::move(r));
  }
  return rows;
}

DocsCentrePageModel::DocsCentrePageModel(state::Container& container, Clock& clock,
                                         DocsCentreHost& host, ui::LoadFailedProbe* probe,
                                         QObject* parent)
    : QObject(parent),
      container_(&container),
      host_(host),
      failure_(this, clock, probe, [this] { return reloadNow(); }),
      rows_(new DocsRows(this)) {
  // The panel code follows the app's language: a new code reads (and keeps) its own holder.
  localeWatch_ = container.holder(holders::appSettingProvider)
                     .listen([this](const AppSettingProps& before, const AppSettingProps& after) {
                       // A change before start() needs no action, as follow() reads the language
                       // afresh.
                       if (started_ && before.locale != after.locale) follow();
                     });
}

void DocsCentrePageModel::start() {
  if (started_) return;
  started_ = true;
  follow();
}

DocsCentrePageModel::~DocsCentrePageModel() { *alive_ = false; }

QString DocsCentrePageModel::title() const {
  return userMessage("mineDocsCenter", "Documentation");
}

QString DocsCentrePageModel::searchPlaceholder() const { return userMessage("search", "Search"); }

QString DocsCentrePageModel::emptyText() const {
  return userMessage("mineDocsEmpty", "No documents");
}

void DocsCentrePageModel::follow() {
  if (!container_) return;
  code_ = panel_api::panelLanguageForLocale(*container_);
  auto& holder = knowledgeListByLanguage.in(*container_, code_);
  listWatch_ = holder.listen([this](const auto&, const auto&) { rebuild(); });
  // Shows what the holder already has without waiting for its next change.
  rebuild();
}

bool DocsCentrePageModel::showsFailure() const {
  if (!container_ || !started_) return false;
  const auto& value = knowledgeListByLanguage.in(*container_, code_).get();
  // A retry keeps the failure view (busy) until its reload has ended.
  return !value.data && (value.hasError() || (retrying_ && value.isLoading()));
}

QString DocsCentrePageModel::content() const {
  if (!container_ || !started_) return QStringLiteral("loading");
  const auto& value = knowledgeListByLanguage.in(*container_, code_).get();
  // Tested before the missing data, since a running retry has no data either and would otherwise
  // read as loading. While the holder keeps data, a failed reload leaves the list on screen.
  if (showsFailure()) return QStringLiteral("failed");
  if (!value.data) return QStringLiteral("loading");
  if (articles_.empty()) return QStringLiteral("empty");
  return rows_->rows().empty() ? QStringLiteral("noMatch") : QStringLiteral("list");
}

bool DocsCentrePageModel::refreshing() const {
  return container_ && started_ && knowledgeListByLanguage.in(*container_, code_).get().isLoading();
}

void DocsCentrePageModel::rebuild() {
  if (!container_ || !started_) return;
  const auto& value = knowledgeListByLanguage.in(*container_, code_).get();
  if (value.data) {
    articles_ = panel_api::parseKnowledgeList(*value.data);
    groups_ = panel_api::groupArticlesByCategory(articles_);
    // The rows refer to the articles in group order.
    articles_.clear();
    for (const auto& [category, list] : groups_)
      articles_.insert(articles_.end(), list.begin(), list.end());
  } else {
    articles_.clear();
    groups_.clear();
  }
  rows_->reset(docsRowsFor(groups_, query_));
  const bool failed = showsFailure();
  // Set only while the holder reports an error. During a retry the old text is passed on
  // unchanged, because a different one would make failure_ replace its view, and the busy state
  // with it, in the middle of the retry.
  if (!value.data && value.hasError()) failureText_ = panel_api::friendlyErrorText(value.error);
  failure_.update(failed, userMessage("mineDocsLoadFailed", "Load failed"),
                  failed ? failureText_ : QString());
  emit changed();
}

void DocsCentrePageModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  // Only the rows are filtered again; articles_ and groups_ stay whole, so clearing the query
  // brings every row back without a fetch.
  rows_->reset(docsRowsFor(groups_, query_));
  emit changed();
}

void DocsCentrePageModel::refresh() {
  if (!container_ || !started_ || refreshing()) return;
  state::invalidate(*container_, knowledgeListByLanguage, code_);
}

QCoro::Task<void> DocsCentrePageModel::reloadNow() {
  if (!container_ || !started_) co_return;
  // Copied out of the object, which may be destroyed during the wait; after it, members are
  // touched only if the copy still reads true.
  const std::shared_ptr<bool> alive = alive_;
  QPointer<state::Container> container = container_;
  const QString code = code_;
  // Set before the invalidation, so that a rebuild() run by the holder's change to loading already
  // keeps the failure view.
  retrying_ = true;
  state::invalidate(*container, knowledgeListByLanguage, code);
  try {
    // Ends with the reload: its list, or its failure (then shown again).
    co_await state::readAsync(*container, knowledgeListByLanguage, code);
  } catch (...) {
  }
  if (!*alive) co_return;
  // Cleared before rebuild(), which then judges by the holder alone: its data, or its error.
  retrying_ = false;
  rebuild();
}

void DocsCentrePageModel::open(int row) {
  const auto& rows = rows_->rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const DocsRows::Row& r = rows[static_cast<std::size_t>(row)];
  // Section rows carry the number -1 and open nothing.
  if (r.section || r.article < 0 || r.article >= static_cast<int>(articles_.size())) return;
  host_.openArticle(articles_[static_cast<std::size_t>(r.article)]);
}

}  // namespace vusk::screens::support
