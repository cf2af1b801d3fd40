/*
 * Keeps the state behind a page's bar and lets content find it from an item inside the page.
 * Changes to the override actions, the search state and the selection state are made on a copy of
 * the bar and go through publish, which stores it, raises the revision, brings the back-block in
 * line and then signals. Search text, keywords, busy runs and the floating button have signals of
 * their own. attach records the scaffold twice: as a property on the page root, which
 * findPageScaffold reads while climbing, and in a static list, which topmost reads from its end.
 */
#include "ui_kit/controls/page_scaffold.h"

#include <QQuickItem>
#include <algorithm>
#include <vector>

#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"

namespace vusk::ui {
namespace {

const char kScaffoldProperty[] = "_vuskPageScaffold";

// Attached scaffolds, oldest first.
std::vector<QPointer<PageScaffoldState>>& attachedScaffolds() {
  static std::vector<QPointer<PageScaffoldState>> list;
  return list;
}

}  // namespace

PageScaffoldState::PageScaffoldState(QString title, std::optional<AppBarEditState> initialSelection,
                                     QObject* parent)
    : QObject(parent), title_(std::move(title)) {
  bar_.editState = std::move(initialSelection);
}

// The page root can outlive this state while its property holds a plain pointer to it, so detach
// has to clear that property here.
PageScaffoldState::~PageScaffoldState() {
  detach();
  if (backBlock_) backBlock_->tearDown();
}

void PageScaffoldState::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  emit titleChanged();
  emit appBarChanged();
}

QString PageScaffoldState::titleMode() const {
  if (searching()) return QStringLiteral("search");
  if (selecting()) return QStringLiteral("selection");
  return QStringLiteral("title");
}

QString PageScaffoldState::titleText() const {
  if (!searching() && selecting())
    return userMessage("selectedCountTitle", "{1} items have been selected",
                       bar_.editState->editCount);
  return title_;
}

// With both modes on, selection wins here while search wins in titleMode, so the bar is told
// "close" for its leading control and "search" for its title.
QString PageScaffoldState::leadingKind() const {
  if (selecting()) return QStringLiteral("close");
  if (searching()) return QStringLiteral("back");
  return QStringLiteral("page");
}

QVariantList PageScaffoldState::shownActions() const {
  if (searching()) return {};
  return bar_.actions.isEmpty() ? ownActions_ : bar_.actions;
}

void PageScaffoldState::setOwnActions(const QVariantList& actions) {
  ownActions_ = actions;
  ++revision_;
  emit appBarChanged();
}

QString PageScaffoldState::searchHint() const { return userMessage("search", "Search"); }

void PageScaffoldState::setSearchText(const QString& text) {
  if (text == searchText_) return;
  searchWith(text);
}

// Unlike setSearchText this makes no equality check, so leaveSearch reports an empty text to
// onSearch even when the text was empty already.
void PageScaffoldState::searchWith(const QString& text) {
  searchText_ = text;
  emit searchTextChanged();
  if (bar_.searchState && bar_.searchState->onSearch) bar_.searchState->onSearch(text);
}

void PageScaffoldState::publish(AppBarState state) {
  bar_ = std::move(state);
  ++revision_;
  followBackBlock();
  emit appBarChanged();
}

// Reads the modes from bar_, so publish must store the new bar first. Both modes share one block:
// going from search straight to selection keeps it. Without a context none is made, and the next
// publish tries again.
void PageScaffoldState::followBackBlock() {
  const bool held = searching() || selecting();
  if (held && !backBlock_) {
    const std::optional<ScreenContext>& context = backBlockContext();
    if (!context) return;
    backBlock_ = std::make_unique<BackBlockState>();
    backBlock_->setUp(*context);
  } else if (!held && backBlock_) {
    backBlock_->tearDown();
    backBlock_.reset();
  }
}

void PageScaffoldState::setPageActions(QVariantList actions) {
  AppBarState next = bar_;
  next.actions = std::move(actions);
  publish(std::move(next));
}

void PageScaffoldState::updatePageScaffoldHeader(
    const std::function<std::optional<AppBarSearchState>(const std::optional<AppBarSearchState>&)>&
        update) {
  if (!update) return;
  std::optional<AppBarSearchState> search = update(bar_.searchState);
  // None means no change, so an update can replace the search state but cannot take it away.
  if (!search) return;
  AppBarState next = bar_;
  next.searchState = std::move(search);
  publish(std::move(next));
}

void PageScaffoldState::setSelectionState(std::optional<AppBarEditState> state) {
  AppBarState next = bar_;
  next.editState = std::move(state);
  publish(std::move(next));
}

// The by-value parameter copies the bar before publish writes to bar_; the raised revision marks
// the rebuild although the content is the same.
void PageScaffoldState::refresh() { publish(bar_); }

void PageScaffoldState::addKeyword(const QString& keyword) {
  if (keywords_.contains(keyword)) return;
  keywords_.append(keyword);
  emit keywordsChanged();
}

void PageScaffoldState::removeKeyword(const QString& keyword) {
  if (!keywords_.contains(keyword)) return;
  QStringList next = keywords_;
  next.removeAll(keyword);
  keywords_ = std::move(next);
  emit keywordsChanged();
}

void PageScaffoldState::setFloatingButton(QVariant button) {
  floatingButton_ = std::move(button);
  emit floatingButtonChanged();
}

void PageScaffoldState::setBusy(bool busy) {
  const bool was = this->busy();
  // Calls count as nested runs: true, true, false leaves 1 and the page stays busy; one more false
  // gives 0 and emits busyChanged. A surplus false stops at 0, so the next true still starts a
  // run.
  busyRuns_ = busy ? busyRuns_ + 1 : std::max(0, busyRuns_ - 1);
  if (was != this->busy()) emit busyChanged();
}

void PageScaffoldState::openSearch() {
  if (!bar_.searchState || bar_.searchState->isSearch) return;
  AppBarState next = bar_;
  next.searchState->isSearch = true;
  publish(std::move(next));
}

void PageScaffoldState::closeSearch() {
  if (!searching()) return;
  if (!searchText_.isEmpty()) {
    searchWith(QString());
    return;
  }
  AppBarState next = bar_;
  next.searchState->isSearch = false;
  publish(std::move(next));
}

void PageScaffoldState::leaveSearch() {
  if (!searching()) return;
  searchWith(QString());
  // Copied after searchWith, because onSearch may publish a new bar that an earlier copy would
  // overwrite. The search state is still present here, as no method removes one.
  AppBarState next = bar_;
  next.searchState->isSearch = false;
  publish(std::move(next));
}

void PageScaffoldState::exitSelection() {
  if (!bar_.editState || !bar_.editState->onExit) return;
  // The page publishes the inactive state from its exit action; keep the action alive meanwhile.
  const std::function<void()> exit = bar_.editState->onExit;
  exit();
}

bool PageScaffoldState::handleBack() {
  if (!searching() && !selecting()) return true;
  leaveSearch();
  if (bar_.editState) exitSelection();
  return false;
}

// Detaching first ties the scaffold to one root at a time and moves a re-attached one to the end
// of the list, where topmost looks first. A null root leaves it detached.
void PageScaffoldState::attach(QQuickItem* pageRoot) {
  detach();
  if (!pageRoot) return;
  attachedTo_ = pageRoot;
  // A page view that goes without detaching takes its place among the attached ones with it.
  attachConnection_ = connect(pageRoot, &QObject::destroyed, this, [this] { detach(); });
  pageRoot->setProperty(kScaffoldProperty, QVariant::fromValue<QObject*>(this));
  attachedScaffolds().push_back(this);
}

void PageScaffoldState::detach() {
  auto& list = attachedScaffolds();
  // Entries whose scaffold has been destroyed are swept out along with this one.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const QPointer<PageScaffoldState>& s) {
                              return s.isNull() || s.data() == this;
                            }),
             list.end());
  disconnect(attachConnection_);
  // Qt clears a QPointer before it emits destroyed, so when detach runs from that signal this test
  // fails and the dying item is not touched.
  if (attachedTo_) attachedTo_->setProperty(kScaffoldProperty, QVariant());
  attachedTo_.clear();
}

PageScaffoldState* PageScaffoldState::topmost() {
  auto& list = attachedScaffolds();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it) return it->data();
  return nullptr;
}

PageScaffoldState* findPageScaffold(QObject* context) {
  // The context itself is tested first. An object without the property yields null from the cast,
  // and the climb goes on: by the visual parent where an item has one, otherwise by the QObject
  // parent, so that plain objects inside an item also lead to the page root.
  for (QObject* o = context; o;) {
    if (auto* s =
            qobject_cast<PageScaffoldState*>(o->property(kScaffoldProperty).value<QObject*>()))
      return s;
    auto* item = qobject_cast<QQuickItem*>(o);
    o = item && item->parentItem() ? item->parentItem() : o->parent();
  }
  return nullptr;
}

void setPageActions(PageScaffoldState& scaffold, QVariantList actions) {
  scaffold.setPageActions(std::move(actions));
}

QCoro::Task<std::optional<bool>> runWithPageScaffoldBusy(PageScaffoldState& scaffold, QString title,
                                                         std::function<QCoro::Task<bool>()> job) {
  return panel_api::runWithGuardedBusyFlag<bool>(scaffold, std::move(title), std::move(job));
}

}  // namespace vusk::ui
