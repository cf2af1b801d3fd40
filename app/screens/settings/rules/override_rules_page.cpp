/*
 * Edits a profile's override rules in a state scope made for each opening and writes changed
 * override data back to the profile. Actions copy the editor state, alter the copy and set it; the
 * state listener then refreshes the rows, the app bar and the bindings, and passes real data
 * changes on to be saved. Loading starts from a timer set by `afterFrame` and is told through a
 * shared flag when the page has closed. Row heights come from a cache keyed by list width and rule
 * text, with direct measuring as the fallback.
 */
#include "screens/settings/rules/override_rules_page.h"

#include <QFont>
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel_api/account/logout_steps.h"
#include "settings_actions/settings_actions.h"
#include "state/app_holders.h"
#include "ui_kit/controls/page_scaffold.h"
#include "ui_kit/layout/layout_helpers.h"
#include "ui_kit/screen_state/state_glue.h"

namespace vusk::screens::settings {

namespace {

// The result refers into `rule`, so it must not be kept longer than that object. The list of the
// other mode is kept in the rule but ignored here.
const std::vector<Rule>& activeRules(const OverrideRule& rule) {
  return rule.type == OverrideRuleType::override ? rule.overrideRules : rule.addedRules;
}

// Returns a copy, since without data there is no list to refer to; missing data reads as no rules.
std::vector<Rule> activeRulesOf(const std::optional<OverrideData>& data) {
  return data ? activeRules(data->rule) : std::vector<Rule>{};
}

// The pointer leads into `profiles` and holds only while that vector is unchanged; null means the
// id is not there.
const Profile* profileWithId(const std::vector<Profile>& profiles, const std::string& id) {
  for (const auto& p : profiles)
    if (p.id == id) return &p;
  return nullptr;
}

// The rule dialog over the page's scope; the scope lives until the dialog has answered.
QCoro::Task<void> editInScope(std::shared_ptr<state::Container> scope, std::optional<Rule> rule) {
  QCoro::Task<void> editing = vusk::editOverrideRule(*scope, std::move(rule));
  co_await std::move(editing);
}

}  // namespace

QUrl overrideRulesSheetView() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/OverrideRulesSheet.qml"));
}

OverrideRule updateActiveOverrideRules(
    OverrideRule rule,
    const std::function<std::optional<std::vector<Rule>>(const std::vector<Rule>&)>& transform) {
  std::vector<Rule>& active =
      rule.type == OverrideRuleType::override ? rule.overrideRules : rule.addedRules;
  // An empty optional leaves the active list as it was, whereas an empty vector clears it. The
  // other mode's list is not touched in either case.
  if (std::optional<std::vector<Rule>> next = transform(active)) active = std::move(*next);
  return rule;
}

std::vector<Rule> withRuleMoved(std::vector<Rule> rules, int from, int to) {
  const int n = static_cast<int>(rules.size());
  if (from < 0 || from >= n) return rules;
  // `to` is the position in the finished list. Moving 0 to 2 in A, B, C, D first leaves B, C, D
  // and then gives B, C, A, D; a `to` of 9 is clamped to 3. The check on `from` has already ruled
  // out an empty list, which would make the clamp's bounds invalid.
  to = std::clamp(to, 0, n - 1);
  Rule moved = rules[static_cast<std::size_t>(from)];
  rules.erase(rules.begin() + from);
  rules.insert(rules.begin() + to, std::move(moved));
  return rules;
}

std::optional<std::string> resolveOverrideProfileId(state::Container& app,
                                                    const std::string& pageProfileId) {
  const auto& profiles = app.read(holders::profilesProvider);
  // The page's own profile wins while it exists. If it has been deleted, the current profile takes
  // its place, but only if that id is still in the list.
  if (profileWithId(profiles, pageProfileId)) return pageProfileId;
  const auto& current = app.read(holders::currentProfileIdProvider);
  if (current && profileWithId(profiles, *current)) return current;
  return std::nullopt;
}

bool saveOverrideDataToProfile(state::Container& app, const std::string& pageProfileId,
                               const OverrideData& data) {
  const std::optional<std::string> id = resolveOverrideProfileId(app, pageProfileId);
  if (!id) return false;
  // Only the override data is replaced in a copy of the stored profile, so its other fields keep
  // their present values.
  panel_api::updateProfileById(app, *id, [&data](const Profile& p) {
    Profile next = p;
    next.overrideData = data;
    return next;
  });
  return true;
}

OverrideHeaderButton overrideHeaderButton(const ProfileOverrideStateModel& state) {
  if (state.selectedRules.empty()) return OverrideHeaderButton::add;
  // Looks for an active rule outside the selection: with rules r1 and r2, selecting r1 gives the
  // tonal button and selecting both gives the filled one. An empty active list with ids still
  // selected also counts as filled.
  bool all = true;
  for (const Rule& r : activeRulesOf(state.overrideData))
    if (!state.selectedRules.count(r.id)) all = false;
  return all ? OverrideHeaderButton::selectAllFilled : OverrideHeaderButton::selectAllTonal;
}

// ---- rows ----

int OverrideRuleListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent, which would be a row, has no children.
  return parent.isValid() ? 0 : static_cast<int>(rules_.size());
}

QVariant OverrideRuleListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Rule& r = rules_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case IdRole:
      return QString::fromStdString(r.id);
    case ValueRole:
    case Qt::DisplayRole:
      return QString::fromStdString(r.value);
    case SelectedRole:
      return selected_.count(r.id) != 0;
    case HeightRole:
      return heights_[static_cast<std::size_t>(index.row())];
    default:
      return {};
  }
}

QHash<int, QByteArray> OverrideRuleListModel::roleNames() const {
  return {{IdRole, "ruleId"}, {ValueRole, "value"}, {SelectedRole, "selected"},
          {HeightRole, "rowHeight"}};
}

void OverrideRuleListModel::update(const std::vector<Rule>& rules,
                                   const std::set<std::string>& selected,
                                   const std::function<double(int row)>& heightOf,
                                   std::optional<std::pair<int, int>> move) {
  // Heights are worked out before any begin call, so `heightOf` runs while the model's rows are
  // still consistent.
  std::vector<double> heights;
  heights.reserve(rules.size());
  for (int i = 0; i < static_cast<int>(rules.size()); ++i) heights.push_back(heightOf(i));
  // The given move counts only if replaying it on the old rows produces exactly the new list;
  // otherwise the cases further down decide.
  const int n = static_cast<int>(rules.size());
  // A drag keeps its rows (and the view's scroll position): moved, not rebuilt.
  if (move && n == rowCount() && move->first != move->second && move->first >= 0 &&
      move->first < n && move->second >= 0 && move->second < n &&
      withRuleMoved(rules_, move->first, move->second) == rules) {
    // Qt wants the destination as a position in the list before the move, so a move down needs one
    // more: 0 to 2 passes 3, while 3 to 1 passes 1.
    const int dest = move->second > move->first ? move->second + 1 : move->second;
    beginMoveRows({}, move->first, move->first, {}, dest);
    rules_ = rules;
    heights_ = heights;
    selected_ = selected;
    endMoveRows();
    // Selection and heights may have changed along with the move, so the rows are read again.
    emit dataChanged(index(0), index(n - 1));
    return;
  }
  // The same ids in the same order mean that only values, heights or selection changed. Those rows
  // are refreshed in place, without a reset.
  bool sameRows = n == rowCount();
  for (int i = 0; sameRows && i < n; ++i)
    sameRows = rules_[static_cast<std::size_t>(i)].id == rules[static_cast<std::size_t>(i)].id;
  if (sameRows) {
    rules_ = rules;
    heights_ = heights;
    selected_ = selected;
    if (n > 0) emit dataChanged(index(0), index(n - 1));
    return;
  }
  // Reached when rows were added, removed or reordered without a matching move.
  beginResetModel();
  rules_ = rules;
  heights_ = heights;
  selected_ = selected;
  endResetModel();
}

// ---- page ----

OverrideRulesPageModel::OverrideRulesPageModel(OverrideRulesPageParts parts, std::string profileId,
                                               QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      profileId_(std::move(profileId)),
      // A fresh editor state for each opening.
      scope_(ui::openProfileOverrideScope(parts_.app)),
      list_(this),
      extents_(
          parts_.global ? *parts_.global : globalAppState(),
          [this](int row) {
            return rowKeyFor(measuredRows_.at(static_cast<std::size_t>(row)).value);
          },
          [this](int row) -> std::optional<double> {
            return rowHeightFor(measuredRows_.at(static_cast<std::size_t>(row)).value);
          },
          this) {
  stateSub_ = scope_->holder(holders::profileOverrideStateProvider)
                  .listen([this](const ProfileOverrideStateModel& previous,
                                 const ProfileOverrideStateModel& next) {
                    onStateChanged(previous, next);
                  });
  // Script state lives in the app's container, outside the page's scope, and needs a listener of
  // its own to keep the script tip up to date.
  scriptSub_ = parts_.app.holder(holders::scriptStateProvider)
                   .listen([this](const ScriptProps&, const ScriptProps&) { emit changed(); });
}

// `closed` may have run before; a second run finds no timer left to cancel.
OverrideRulesPageModel::~OverrideRulesPageModel() { closed(); }

const ProfileOverrideStateModel& OverrideRulesPageModel::editorState() const {
  return scope_->read(holders::profileOverrideStateProvider);
}

void OverrideRulesPageModel::closed() {
  *shown_ = false;
  if (loadTimer_) parts_.clock.cancel(*loadTimer_);
  loadTimer_.reset();
}

void OverrideRulesPageModel::afterFrame() {
  if (!*shown_) return;
  // A repeated call replaces the waiting timer, so at most one load is scheduled.
  if (loadTimer_) parts_.clock.cancel(*loadTimer_);
  QPointer<OverrideRulesPageModel> self(this);
  loadTimer_ = parts_.clock.schedule(kOverrideLoadDelay, [self] {
    if (!self) return;
    // Cleared before the load starts, so that `closed` doesn't cancel a timer that has already
    // fired.
    self->loadTimer_.reset();
    startDetached(self->loadNow());
  });
}

QCoro::Task<void> OverrideRulesPageModel::loadNow() {
  // The coroutine holds its own shares of the scope and the flag, so both last through a load that
  // the page does not outlive; the page check then answers false.
  std::shared_ptr<state::Container> scope = scope_;
  std::shared_ptr<bool> shown = shown_;
  OverrideEditorPage page{profileId_, [shown] { return *shown; }};
  QCoro::Task<void> loading = loadOverrideEditor(*scope, std::move(page), parts_.readConfig);
  co_await std::move(loading);
}

void OverrideRulesPageModel::onStateChanged(const ProfileOverrideStateModel& previous,
                                            const ProfileOverrideStateModel& next) {
  // Taken out and cleared before anything else runs, so a later state change cannot reuse this
  // move.
  std::optional<std::pair<int, int>> move = pendingMove_;
  pendingMove_.reset();
  refreshList(move);
  updateScaffold();
  emit changed();
  // Selecting rows changes the state as well but leaves the override data equal, so nothing is
  // saved for it.
  if (!state::detail::valuesEqual(previous.overrideData, next.overrideData))
    onOverrideDataChanged(previous.overrideData, next.overrideData);
}

void OverrideRulesPageModel::onOverrideDataChanged(const std::optional<OverrideData>& previous,
                                                   const std::optional<OverrideData>& next) {
  // Data appearing for the first time is the load, not an edit, and must not be written back.
  if (!previous || !next) return;
  // Growth is judged by the length of the active list, so fetching the original rules in override
  // mode counts too: going from 0 to 40 rules turns the override on, while a move or a deletion
  // does not.
  if (!next->enable && activeRules(next->rule).size() > activeRules(previous->rule).size()) {
    // A rule added while the override is off turns it on; that change saves.
    OverrideData enabled = *next;
    enabled.enable = true;
    ProfileOverrideStateModel state = editorState();
    state.overrideData = std::move(enabled);
    std::shared_ptr<state::Container> scope = scope_;
    QPointer<OverrideRulesPageModel> self(this);
    // After this change's listeners have all run.
    QMetaObject::invokeMethod(
        this,
        [self, scope, state] {
          if (self) scope->holder(holders::profileOverrideStateProvider).set(state);
        },
        Qt::QueuedConnection);
    return;
  }
  const std::optional<std::string> id = resolveOverrideProfileId(parts_.app, profileId_);
  if (id) {
    const Profile* stored = profileWithId(parts_.app.read(holders::profilesProvider), *id);
    // Data equal to what the profile already stores needs neither a write nor a new core setup.
    if (stored && state::detail::valuesEqual(stored->overrideData, *next)) return;
  }
  // With no profile to save to, the core setup is not scheduled either.
  if (!saveOverrideDataToProfile(parts_.app, profileId_, *next)) return;
  if (parts_.scheduleCoreSetup) parts_.scheduleCoreSetup();
}

void OverrideRulesPageModel::setState(ProfileOverrideStateModel next) {
  scope_->holder(holders::profileOverrideStateProvider).set(std::move(next));
}

double OverrideRulesPageModel::rowHeightFor(const std::string& value) const {
  ui::TextMeasureStyle style;
  style.font = QFont(QStringLiteral("JetBrainsMono"));
  style.font.setStyleHint(QFont::Monospace);
  style.font.setPixelSize(14);
  std::optional<double> width;
  // Until the list is wider than the inset, `width` stays empty and no zero or negative width
  // reaches the measuring.
  if (listWidth_ > kRuleRowTextInset) width = listWidth_ - kRuleRowTextInset;
  return ui::measureText(QString::fromStdString(value), style, parts_.textScale, width).height() +
         kRuleRowExtraHeight;
}

std::string OverrideRulesPageModel::rowKeyFor(const std::string& value) const {
  // A height measured at one width must not serve another, so the rounded width is part of the
  // key. The separator keeps the two parts distinct: without it, width 32 with "0x" and width 320
  // with "x" would give the same key.
  return std::to_string(std::lround(listWidth_)) + '\x1f' + value;
}

void OverrideRulesPageModel::refreshList(std::optional<std::pair<int, int>> move) {
  const ProfileOverrideStateModel& s = editorState();
  // The extent callbacks index `measuredRows_` with a checked `at`, so it has to hold the new
  // rules before the row count is set and heights are asked for.
  measuredRows_ = activeRulesOf(s.overrideData);
  // A shorter list trims the cache before its heights are looked up.
  extents_.setRowCount(static_cast<int>(measuredRows_.size()));
  list_.update(
      measuredRows_, s.selectedRules,
      [this](int row) {
        // An extent that isn't above zero is no usable height, so the row is measured directly.
        const double cached = extents_.extent(row);
        return cached > 0 ? cached
                          : rowHeightFor(measuredRows_[static_cast<std::size_t>(row)].value);
      },
      move);
}

void OverrideRulesPageModel::setListWidth(double width) {
  // Compared with the last accepted width, so small steps add up: from 320, a width of 320.4 is
  // ignored but 320.6 is taken and the heights are looked up again.
  if (std::abs(width - listWidth_) < 0.5) return;
  listWidth_ = width;
  refreshList();
}

QString OverrideRulesPageModel::title() const { return userMessage("customRules", "Custom Rules"); }
bool OverrideRulesPageModel::loaded() const {
  const auto& s = editorState();
  // Both parts are needed; override data without the snippet still counts as loading.
  return s.snippet.has_value() && s.overrideData.has_value();
}
bool OverrideRulesPageModel::overrideEnabled() const {
  const auto& d = editorState().overrideData;
  return d && d->enable;
}
QString OverrideRulesPageModel::switchTitle() const {
  return userMessage("enableOverride", "Enable override");
}
QString OverrideRulesPageModel::sectionTitle() const { return userMessage("rule", "Rule"); }
bool OverrideRulesPageModel::isOverride() const {
  const auto& d = editorState().overrideData;
  // False while there is no data, so `modeText` gives the attach wording until then.
  return d && d->rule.type == OverrideRuleType::override;
}
QString OverrideRulesPageModel::modeText() const {
  return isOverride() ? userMessage("overrideOriginRules", "Override the original rule")
                      : userMessage("addedOriginRules", "Attach on the original rules");
}
QString OverrideRulesPageModel::headerButtonText() const {
  return overrideHeaderButton(editorState()) == OverrideHeaderButton::add
             ? userMessage("add", "Add")
             : userMessage("selectAll", "Select all");
}
bool OverrideRulesPageModel::headerButtonFilled() const {
  return overrideHeaderButton(editorState()) == OverrideHeaderButton::selectAllFilled;
}
bool OverrideRulesPageModel::listEmpty() const {
  return activeRulesOf(editorState().overrideData).empty();
}
QString OverrideRulesPageModel::noDataText() const { return userMessage("noData", "No data"); }
QString OverrideRulesPageModel::originRulesText() const {
  return userMessage("getOriginRules", "Get original rules");
}
int OverrideRulesPageModel::selectedCount() const {
  return static_cast<int>(editorState().selectedRules.size());
}
bool OverrideRulesPageModel::showsScriptTip() const {
  return parts_.app.read(holders::scriptStateProvider).currentScript() != nullptr;
}
QString OverrideRulesPageModel::scriptTipText() const {
  return userMessage("overrideInvalidTip", "Does not take effect in script mode");
}
QString OverrideRulesPageModel::editText() const { return userMessage("edit", "Edit"); }
QString OverrideRulesPageModel::deleteText() const { return userMessage("delete", "Delete"); }

void OverrideRulesPageModel::setOverrideEnabled(bool enable) {
  ProfileOverrideStateModel s = editorState();
  // Before the load there is nothing to switch. Afterwards the saving follows from the state
  // listener, not from here.
  if (!s.overrideData) return;
  s.overrideData->enable = enable;
  setState(std::move(s));
}

void OverrideRulesPageModel::pressHeaderButton() {
  ProfileOverrideStateModel s = editorState();
  // The action comes from the same function as the button's label and fill, so what is shown and
  // what is done agree.
  switch (overrideHeaderButton(s)) {
    case OverrideHeaderButton::add:
      startDetached(addRuleAndWait());
      return;
    case OverrideHeaderButton::selectAllFilled:
      s.selectedRules.clear();
      break;
    case OverrideHeaderButton::selectAllTonal:
      // Clearing first drops ids that are not in the active list, so the selection ends up as
      // exactly the active rules.
      s.selectedRules.clear();
      for (const Rule& r : activeRulesOf(s.overrideData)) s.selectedRules.insert(r.id);
      break;
  }
  setState(std::move(s));
}

void OverrideRulesPageModel::toggleRule(const QString& id) {
  ProfileOverrideStateModel s = editorState();
  const std::string key = id.toStdString();
  // `erase` returns the number removed; 0 means the rule was not selected, so it is added.
  if (!s.selectedRules.erase(key)) s.selectedRules.insert(key);
  setState(std::move(s));
}

void OverrideRulesPageModel::moveRule(int from, int to) {
  ProfileOverrideStateModel s = editorState();
  if (!s.overrideData) return;
  s.overrideData->rule = updateActiveOverrideRules(
      s.overrideData->rule,
      [from, to](const std::vector<Rule>& rules) { return withRuleMoved(rules, from, to); });
  // Must be set before the state, because the listener picks it up during `setState`. The pair is
  // not clamped: with `to` beyond the end, the row model refuses it and falls back to comparing
  // rows.
  pendingMove_ = std::make_pair(from, to);
  setState(std::move(s));
  // Covers the case where setting the state notified no listener; a leftover move would otherwise
  // go with the next change.
  pendingMove_.reset();
}

void OverrideRulesPageModel::getOriginalRules() {
  ProfileOverrideStateModel s = editorState();
  if (!s.overrideData) return;
  // Replaces the whole override list, whatever the mode, and empties it when there is no snippet.
  // The added rules stay as they are.
  s.overrideData->rule.overrideRules = s.snippet ? s.snippet->rule : std::vector<Rule>{};
  setState(std::move(s));
}

void OverrideRulesPageModel::exitSelection() {
  ProfileOverrideStateModel s = editorState();
  s.selectedRules.clear();
  setState(std::move(s));
}

QCoro::Task<void> OverrideRulesPageModel::editRule(std::optional<Rule> rule) {
  // Scope and callback are copied into the coroutine, so they stay valid if the page goes away
  // while the dialog is open.
  std::shared_ptr<state::Container> scope = scope_;
  auto edit = parts_.editRule;
  if (edit) {
    QCoro::Task<void> editing = edit(scope, std::move(rule));
    co_await std::move(editing);
  } else {
    QCoro::Task<void> editing = editInScope(scope, std::move(rule));
    co_await std::move(editing);
  }
}

QCoro::Task<void> OverrideRulesPageModel::addRuleAndWait() {
  QCoro::Task<void> editing = editRule(std::nullopt);
  co_await std::move(editing);
}

QCoro::Task<void> OverrideRulesPageModel::editSelectedAndWait() {
  const ProfileOverrideStateModel& s = editorState();
  // Editing works on exactly one rule; with none or several selected it does nothing.
  if (s.selectedRules.size() != 1) co_return;
  const std::string id = *s.selectedRules.begin();
  std::optional<Rule> found;
  for (const Rule& r : activeRulesOf(s.overrideData))
    if (r.id == id) {
      // Copied because `s` refers into the editor state, which can change while the dialog is
      // open.
      found = r;
      break;
    }
  // A selected id need not be in the active list, which holds the rules of one mode only.
  if (!found) co_return;
  QCoro::Task<void> editing = editRule(std::move(found));
  co_await std::move(editing);
}

QCoro::Task<void> OverrideRulesPageModel::deleteSelectedAndWait() {
  if (editorState().selectedRules.empty()) co_return;
  std::shared_ptr<state::Container> scope = scope_;
  ConfirmDialog confirm = parts_.confirm;
  if (!confirm)
    confirm = [](QString title, QString text) -> QCoro::Task<std::optional<bool>> {
      // The callback takes the title first, `showConfirmDialog` the text first, so the two swap
      // places here.
      return showConfirmDialog(DialogText{std::move(text)}, std::move(title));
    };
  QCoro::Task<void> deleting = confirmRuleEdit(*scope, confirm);
  co_await std::move(deleting);
}

void OverrideRulesPageModel::attachScaffold(QQuickItem* pageItem, const QVariant& editAction,
                                            const QVariant& deleteAction) {
  // The actions are stored even if no scaffold is found; `updateScaffold` then simply returns.
  scaffold_ = ui::findPageScaffold(pageItem);
  editAction_ = editAction;
  deleteAction_ = deleteAction;
  updateScaffold();
}

void OverrideRulesPageModel::updateScaffold() {
  if (!scaffold_) return;
  const int n = selectedCount();
  QVariantList actions;
  // One selected rule offers edit and delete, three offer only delete, and none leaves the bar
  // without actions.
  if (n == 1) actions << editAction_;
  if (n >= 1) actions << deleteAction_;
  ui::setPageActions(*scaffold_, actions);
  QPointer<OverrideRulesPageModel> self(this);
  // The scaffold keeps this callback, so it goes through a guarded pointer and does nothing once
  // the model is gone.
  scaffold_->setSelectionState(ui::AppBarEditState{n, n != 0, [self] {
                                                     if (self) self->exitSelection();
                                                   }});
}

// Returns without waiting for the dialog; the outcome reaches the page through the state listener.
void OverrideRulesPageModel::editSelected() { startDetached(editSelectedAndWait()); }
void OverrideRulesPageModel::deleteSelected() { startDetached(deleteSelectedAndWait()); }

}  // namespace vusk::screens::settings
