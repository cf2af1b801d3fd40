#pragma once

// The state of a secondary page's frame: the app bar (title, leading control, actions), its
// search and selection modes, the removable keyword chips above the body, the busy bar and the
// floating button. The page's content finds it through findPageScaffold and drives it through
// the operations below; the AdaptivePage view only draws what it answers.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "panel_api/screen_actions/log_rows.h"
#include "ui_kit/screen_state/screen_state.h"

namespace vusk::ui {

// The selection mode of the bar.
struct AppBarEditState {
  int editCount = 0;
  bool isEdit = false;
  std::function<void()> onExit;  // leaves the mode (optional)
};

// The search mode of the bar: a page with a search state is searchable.
struct AppBarSearchState {
  std::function<void(QString)> onSearch;  // the full text after every change (optional)
  bool isSearch = false;
};

struct AppBarState {
  QVariantList actions;  // the override; empty: the page's own actions
  std::optional<AppBarSearchState> searchState;
  std::optional<AppBarEditState> editState;
};

class PageScaffoldState : public QObject, public panel_api::PageScaffold {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
  // "search" (the search field), "selection" (the count) or "title".
  Q_PROPERTY(QString titleMode READ titleMode NOTIFY appBarChanged)
  Q_PROPERTY(QString titleText READ titleText NOTIFY appBarChanged)
  // "close" (leaves the selection), "back" (leaves the search) or "page" (the page's own).
  Q_PROPERTY(QString leadingKind READ leadingKind NOTIFY appBarChanged)
  Q_PROPERTY(bool searching READ searching NOTIFY appBarChanged)
  Q_PROPERTY(bool selecting READ selecting NOTIFY appBarChanged)
  // The search icon leads the actions (a search state exists and search is off).
  Q_PROPERTY(bool showsSearchIcon READ showsSearchIcon NOTIFY appBarChanged)
  // The actions shown after it: the override when set, else the page's own; none in search.
  Q_PROPERTY(QVariantList actions READ shownActions NOTIFY appBarChanged)
  Q_PROPERTY(QVariantList pageActions READ pageActions WRITE setOwnActions NOTIFY appBarChanged)
  Q_PROPERTY(int appBarRevision READ appBarRevision NOTIFY appBarChanged)
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
  Q_PROPERTY(QString searchHint READ searchHint CONSTANT)
  Q_PROPERTY(QStringList keywords READ keywords NOTIFY keywordsChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QVariant floatingButton READ floatingButton NOTIFY floatingButtonChanged)

 public:
  explicit PageScaffoldState(QString title = {},
                             std::optional<AppBarEditState> initialSelection = std::nullopt,
                             QObject* parent = nullptr);
  ~PageScaffoldState() override;

  QString title() const { return title_; }
  void setTitle(const QString& title);
  QString titleMode() const;
  QString titleText() const;
  QString leadingKind() const;
  bool searching() const { return bar_.searchState && bar_.searchState->isSearch; }
  bool selecting() const { return bar_.editState && bar_.editState->isEdit; }
  bool showsSearchIcon() const { return bar_.searchState && !bar_.searchState->isSearch; }
  QVariantList shownActions() const;
  QVariantList pageActions() const { return ownActions_; }
  void setOwnActions(const QVariantList& actions);
  int appBarRevision() const { return revision_; }
  const AppBarState& appBarState() const { return bar_; }
  QString searchText() const { return searchText_; }
  void setSearchText(const QString& text);
  QString searchHint() const;
  QStringList keywords() const { return keywords_; }
  bool busy() const { return busyRuns_ > 0; }
  QVariant floatingButton() const { return floatingButton_; }

  // ---- what the page's content calls ----
  void setPageActions(QVariantList actions);
  // The function gets the current search state and gives the new one, or none for no change.
  void updatePageScaffoldHeader(const std::function<std::optional<AppBarSearchState>(
                                    const std::optional<AppBarSearchState>&)>& update);
  void setSelectionState(std::optional<AppBarEditState> state);
  // Publishes the current bar again so that it rebuilds.
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void addKeyword(const QString& keyword);
  Q_INVOKABLE void removeKeyword(const QString& keyword);
  void setFloatingButton(QVariant button);
  // Overlapping runs keep the bar shown until the last has ended.
  void setBusy(bool busy) override;

  // ---- what the bar's controls call ----
  Q_INVOKABLE void openSearch();
  // A non-empty text is cleared and search stays; an empty one leaves search.
  Q_INVOKABLE void closeSearch();
  // The back arrow: clears the text and leaves search.
  Q_INVOKABLE void leaveSearch();
  // The close icon of the selection mode.
  Q_INVOKABLE void exitSelection();
  // The back key or the navigator's pop: true when the page may close; otherwise the search
  // is left and the selection's exit action runs, both in the same press.
  Q_INVOKABLE bool handleBack();

  // The view binds its root item: findPageScaffold of anything inside it answers this state.
  Q_INVOKABLE void attach(QQuickItem* pageRoot);
  Q_INVOKABLE void detach();
  // The scaffold most recently attached of those still attached (the page on top).
  static PageScaffoldState* topmost();

 signals:
  void titleChanged();
  void appBarChanged();
  void searchTextChanged();
  void keywordsChanged();
  void busyChanged();
  void floatingButtonChanged();

 private:
  void publish(AppBarState state);
  void searchWith(const QString& text);
  // Shows the back-block view while the bar searches or selects, and removes it after.
  void followBackBlock();

  QString title_;
  QVariantList ownActions_;
  AppBarState bar_;
  int revision_ = 0;
  QString searchText_;
  QStringList keywords_;
  int busyRuns_ = 0;
  QVariant floatingButton_;
  QPointer<QQuickItem> attachedTo_;
  QMetaObject::Connection attachConnection_;
  // The back-block view's state while search or selection is on.
  std::unique_ptr<BackBlockState> backBlock_;
};

// The nearest page scaffold enclosing `context` (an item, or an object inside one), or null.
PageScaffoldState* findPageScaffold(QObject* context);
// Replaces the actions of the scaffold's bar (search and selection stay).
void setPageActions(PageScaffoldState& scaffold, QVariantList actions);

// The job under the scaffold's busy bar; its failure is shown in the failure dialog titled
// `title` (empty: the default title) and gives none. The scaffold may go while the job runs.
QCoro::Task<std::optional<bool>> runWithPageScaffoldBusy(PageScaffoldState& scaffold, QString title,
                                                         std::function<QCoro::Task<bool>()> job);

}  // namespace vusk::ui
