#pragma once

// The searchable, sectioned list of one group's nodes with a strip of tabs to switch groups.
// It shows the group the user tapped last (the first group until then, or when that one
// vanished), sectioned as groupNodesIntoSections lays it out; the search text is the app-wide
// one, cleared when the list goes. Tapping a tab tests that group's delays. When the list is
// first shown it prunes the favourites to the nodes that still exist.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/node_rows_model.h"
#include "ui_kit/screen_state/screen_state.h"

namespace vusk::screens::nodes {

class NodesPageActions;
class NodesEmptyViewModel;
class NodesLoadSources;

class GroupNodeListModel : public ui::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QStringList groupNames READ groupNames NOTIFY groupsChanged)
  Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY groupsChanged)
  Q_PROPERTY(bool showTabs READ showTabs NOTIFY groupsChanged)
  Q_PROPERTY(QString currentGroupName READ currentGroupName NOTIFY groupsChanged)
  Q_PROPERTY(QString testUrl READ testUrl NOTIFY listChanged)
  Q_PROPERTY(QString groupType READ groupType NOTIFY listChanged)
  Q_PROPERTY(QString query READ query NOTIFY queryChanged)
  Q_PROPERTY(bool noMatch READ noMatch NOTIFY listChanged)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  Q_PROPERTY(QObject* emptyView READ emptyView CONSTANT)
  Q_PROPERTY(bool showSectionHeaders READ showSectionHeaders CONSTANT)
  Q_PROPERTY(bool compact READ compact CONSTANT)
  Q_PROPERTY(QString searchHint READ searchHint NOTIFY textsChanged)
  Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY textsChanged)

 public:
  struct Parts {
    NodesPageActions& actions;
    FavoriteNamesSource& favorites;
    NodesLoadSources& load;
    bool showSectionHeaders = true;
    bool compact = false;
  };
  // Every part outlives the model. Nothing is read before setUp.
  explicit GroupNodeListModel(Parts parts, QObject* parent = nullptr);
  ~GroupNodeListModel() override;

  QStringList groupNames() const;
  bool hasGroups() const { return !groupNames_.empty(); }
  bool showTabs() const { return groupNames_.size() > 1; }
  QString currentGroupName() const { return QString::fromStdString(current_); }
  QString testUrl() const;
  QString groupType() const;
  QString query() const { return QString::fromStdString(query_); }
  bool noMatch() const { return hasGroups() && rows_ && rows_->count() == 0; }
  QObject* rows() const { return rows_.get(); }
  NodeRowsModel& rowsModel() { return *rows_; }
  QObject* emptyView() const;
  bool showSectionHeaders() const { return parts_.showSectionHeaders; }
  bool compact() const { return parts_.compact; }
  QString searchHint() const;
  QString noMatchText() const;

  // The search field's text changed (no debounce).
  Q_INVOKABLE void setQuery(const QString& text);
  // The field's clear button.
  Q_INVOKABLE void clearQuery();
  // A tap on a group's tab: that group is shown and its delays tested.
  Q_INVOKABLE void selectGroup(const QString& name);
  Q_INVOKABLE void refreshTexts() { emit textsChanged(); }

 signals:
  void groupsChanged();
  void listChanged();
  void queryChanged();
  void textsChanged();

 protected:
  void onSetUp() override;
  void baseTearDown() override;

 private:
  void rebuild();
  void watchCurrentList();
  void pruneFavorites();

  Parts parts_;
  std::unique_ptr<NodeRowsModel> rows_;
  std::unique_ptr<NodesEmptyViewModel> empty_;
  std::vector<std::string> groupNames_;
  std::optional<std::string> selected_;
  std::string current_;
  std::string query_;
  std::string watchedList_;
  ProxyGroupSelectorState list_;
  state::Subscription listWatch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::nodes
