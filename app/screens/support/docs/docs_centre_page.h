#pragma once

// The documentation centre's view-model: the article list of the panel in the app's language
// (the holder of the current panel code, followed again when the language changes), grouped by
// category, filtered by a search over the titles; the refresh button that turns while a load
// runs; the failure view of a first load that failed; a tap that opens the article page.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/user_centre/knowledge_base.h"
#include "screens/support/docs/docs_failure.h"

namespace vusk::ui {
class LoadFailedProbe;
}

namespace vusk::screens::support {

class DocsCentreHost {
 public:
  virtual ~DocsCentreHost() = default;
  // Pushes the article page for `article` above the shell.
  virtual void openArticle(const panel_api::KnowledgeArticle& article) = 0;
};

// The list as rows: a section row per category, then its article rows.
class DocsRows : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { kindRole = Qt::UserRole + 1, textRole, dateRole, firstRole, articleRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  struct Row {
    bool section = false;
    QString text;
    QString date;
    bool first = false;  // the first article of its section
    int article = -1;    // index into the page's articles
  };
  void reset(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};

// The rows of `groups` whose titles contain `query` (case-insensitive; blank: every row).
// `indexOf` gives an article's index in the page's list.
std::vector<DocsRows::Row> docsRowsFor(const panel_api::KnowledgeGroups& groups,
                                       const QString& query);

class DocsCentrePageModel : public QObject {
  Q_OBJECT
  // Panel data: shown again after a while, the page refreshes (RefreshOnVisibleBinding).
  Q_CLASSINFO("refreshWhenShownAgain", "refresh")
  Q_PROPERTY(QString title READ title CONSTANT)
  // "loading", "failed", "empty", "noMatch" or "list".
  Q_PROPERTY(QString content READ content NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
  Q_PROPERTY(QObject* failure READ failure NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder CONSTANT)
  Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
  Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
 public:
  DocsCentrePageModel(state::Container& container, Clock& clock, DocsCentreHost& host,
                      ui::LoadFailedProbe* probe = nullptr, QObject* parent = nullptr);
  ~DocsCentrePageModel() override;

  QString title() const;
  QString content() const;
  bool refreshing() const;
  QObject* failure() const { return failure_.view(); }
  QObject* rows() const { return rows_; }
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QString searchPlaceholder() const;
  QString emptyText() const;
  QString languageCode() const { return code_; }
  const std::vector<panel_api::KnowledgeArticle>& articles() const { return articles_; }

  // The page's first build: from here on it follows the list holder of the current code.
  Q_INVOKABLE void start();
  // The refresh button: a new fetch; nothing while a load runs.
  Q_INVOKABLE void refresh();
  // A tap on the row at `row` (an article row).
  Q_INVOKABLE void open(int row);

 signals:
  void changed();

 private:
  void follow();
  void rebuild();
  bool showsFailure() const;
  // The failure view's retry: a new fetch of the list; ends when it has loaded or failed.
  QCoro::Task<void> reloadNow();

  QPointer<state::Container> container_;
  DocsCentreHost& host_;
  bool started_ = false;
  bool retrying_ = false;
  // The failure view's text: the last failure's, kept while its retry runs.
  QString failureText_;
  QString code_;
  QString query_;
  std::vector<panel_api::KnowledgeArticle> articles_;
  panel_api::KnowledgeGroups groups_;
  DocsFailureView failure_;
  DocsRows* rows_;
  state::Subscription listWatch_;
  state::Subscription localeWatch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::support
