// The per-app routing page's view-model and its add, pick and delete flow through the real
// settings actions and the real dialog models: the rows' order and subtitles, the mode strip,
// the empty state, the targets the picker offers, and one core setup per real change.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <deque>
#include <functional>
#include <memory>

#include "foundation/gate.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "screens/nodes/routing/app_routing_page.h"
#include "settings_actions/settings_actions.h"
#include "state/app_holders.h"
#include "state/clash_patch.h"
#include "state/global_app_state.h"
#include "support/await.h"
#include "support/settings_control.h"
#include "support/temp_root.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::nodes {
namespace {

// Each pair is a member's name and its protocol type. Fields other than the group's name and
// members keep their defaults.
Group group(std::string name, std::vector<std::pair<std::string, std::string>> members) {
  Group g;
  g.name = std::move(name);
  for (auto& [n, t] : members) g.all.push_back(Proxy{n, t, std::nullopt});
  return g;
}

// A process listed twice keeps its last target, since insert_or_assign overwrites the earlier one.
TextMap<std::string> rulesOf(std::initializer_list<std::pair<std::string, std::string>> list) {
  TextMap<std::string> out;
  for (const auto& [k, v] : list) out.insert_or_assign(k, v);
  return out;
}

// Answers each dialog it is asked to show through its model, then pops it with none, as the
// root navigator does when a model asks to close.
class ScriptedNavigator final : public RootNavigator {
 public:
  // The dialog functions under test reach whichever navigator is mounted, so mounting here routes
  // them to the script. The destructor unmounts it, so no later dialog is sent to a destroyed
  // object.
  ScriptedNavigator() { GlobalNavigator::instance().mount(this); }
  ~ScriptedNavigator() override { GlobalNavigator::instance().unmount(this); }
  // Records the dialog, then runs the next queued answer on its model. The result is nullopt on
  // each path, so a confirmed name or chosen target reaches the caller through the model and not
  // through this return value.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    kinds.push_back(content.kind);
    QObject* model = content.properties.value(QStringLiteral("model")).value<QObject*>();
    // The cast gives null for the name dialog, so offered and offeredNodes grow only with pickers
    // while kinds grows with both.
    if (auto* picker = qobject_cast<RoutingTargetPickerModel*>(model)) {
      offered.push_back(picker->targets());
      offeredNodes.push_back(picker->nodes());
    }
    if (!answers.empty()) {
      // The answer leaves the queue before it runs. A null entry still uses up its turn but leaves
      // the model untouched, which stands for a dialog popped without any answer.
      auto answer = std::move(answers.front());
      answers.pop_front();
      if (answer) answer(model);
    } else if (holdNext) {
      // Left open until the test releases it.
      holdNext = false;
      held = model;
      // The coroutine keeps its own reference to the gate, because release() gives up the one in
      // heldGate while this frame is still waiting on it.
      auto gate = std::make_shared<Gate>();
      heldGate = gate;
      co_await Gate::wait(gate);
    }
    co_return std::nullopt;
  }
  void release() {
    // heldGate is emptied before the gate opens, so a second release() does nothing.
    if (auto gate = std::exchange(heldGate, nullptr)) gate->open();
  }
  bool holdNext = false;
  QObject* held = nullptr;
  std::shared_ptr<Gate> heldGate;
  std::vector<QString> kinds;
  std::vector<QStringList> offered;
  std::vector<QVariantList> offeredNodes;
  // Used from the front, one entry per dialog. holdNext is looked at only once this queue is
  // empty.
  std::deque<std::function<void(QObject*)>> answers;
};

// The lambda returns void because a fatal gtest assertion needs that. A failed ASSERT_TRUE leaves
// only the lambda, and the test body goes on.
std::function<void(QObject*)> typeName(QString text) {
  return [text](QObject* m) {
    auto* dialog = qobject_cast<ProcessNameDialogModel*>(m);
    ASSERT_TRUE(dialog);
    dialog->setText(text);
    dialog->confirm();
  };
}
std::function<void(QObject*)> cancelName() {
  return [](QObject* m) { qobject_cast<ProcessNameDialogModel*>(m)->cancel(); };
}
std::function<void(QObject*)> choose(QString name) {
  return [name](QObject* m) {
    auto* picker = qobject_cast<RoutingTargetPickerModel*>(m);
    ASSERT_TRUE(picker);
    picker->choose(name);
  };
}
std::function<void(QObject*)> closePicker() {
  return [](QObject* m) { qobject_cast<RoutingTargetPickerModel*>(m)->dismiss(); };
}

class AppRoutingRig : public test::TempDirFixture {
 protected:
  // The global state and the preference instances outlive a single test, so both are reset before
  // the store and the actions are built on them.
  void SetUp() override {
    globalAppState() = GlobalAppState{};
    globalAppState().config = defaultConfig();
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    // The hooks must be filled in before SettingsActions is built, since they are handed to its
    // constructor. They open the real dialogs, which then land in the scripted navigator.
    hooks.promptProcessName = [] { return showProcessNameDialog(); };
    hooks.pickRoutingTarget = [](RoutingTargets t) {
      return showRoutingTargetPicker(std::move(t));
    };
    // The client getter returns null, so these tests run without a core client. Setups are counted
    // by the recording controller instead.
    actions = std::make_unique<SettingsActions>(
        container, *prefs, clock, controller, []() -> ControllerClient* { return nullptr; }, hooks);
  }
  void TearDown() override {
    // The page's callbacks were made from *actions, so the page has to go before the actions do.
    page.reset();
    actions.reset();
  }

  void setGroups(std::vector<Group> groups) {
    setAppStateField(container, &AppState::groups, std::move(groups));
  }
  void setMode(Mode mode) { updatePatchClashConfig(container, modeCopyWith(mode)); }
  // Opening again replaces the earlier page, so a reference returned by a previous call must not
  // be used afterwards.
  AppRoutingPageModel& openPage() {
    page = std::make_unique<AppRoutingPageModel>(container,
                                                 appRoutingPageActions(*actions, [this](Mode m) {
                                                   // Only switches asked for by the page are recorded
                                                   // here. Tests that call setMode() directly leave
                                                   // modeChanges alone. The mode is then really
                                                   // applied, so the page sees the change it asked for.
                                                   modeChanges.push_back(m);
                                                   setMode(m);
                                                 }));
    return *page;
  }
  // Reads the rules through the container, so it shows what the app state holds and not what the
  // page displays.
  TextMap<std::string> stored() { return container.read(holders::appRoutingRulesHolder); }
  std::vector<std::string> shownProcesses() const {
    std::vector<std::string> out;
    for (const auto& r : page->rules()->rows()) out.push_back(r.process);
    return out;
  }
  // add() and pick() go on after their dialogs through the event loop, so tests run the pending
  // events before they check results.
  void settle() { QCoreApplication::processEvents(); }

  using CountingController = test::RecordingSettingsControl;

  // Members are destroyed in reverse order. The clock, container, preferences and controller stand
  // before actions because SettingsActions is built on them, and page comes after actions for the
  // same reason.
  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  CountingController controller;
  SettingsActionHooks hooks;
  std::unique_ptr<SettingsActions> actions;
  std::unique_ptr<AppRoutingPageModel> page;
  std::vector<Mode> modeChanges;
  ScriptedNavigator navigator;
};

TEST(AppRoutingRows, OrderSubtitlesAndGoneTargets) {
  const std::vector<Group> groups = {group("Proxy", {{"HK 01", "Shadowsocks"}})};
  TextMap<std::string> labels;
  labels.insert_or_assign("chrome.exe", "Chrome");
  // Names sort by character code: "A" is 65, "Z" is 90 and "c" is 99, which gives Arc, Zoom,
  // chrome.exe. Arc points at a member and chrome.exe at a group, so both targets exist. "Renamed
  // group" is neither, so Zoom's target is gone.
  const auto rows = appRoutingRows(
      rulesOf({{"chrome.exe", "Proxy"}, {"Zoom", "Renamed group"}, {"Arc", "HK 01"}}), labels,
      groups);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].process, "Arc") << "upper-case names first";
  EXPECT_EQ(rows[1].process, "Zoom");
  EXPECT_EQ(rows[2].process, "chrome.exe");

  EXPECT_EQ(rows[0].label, std::nullopt);
  EXPECT_FALSE(rows[0].targetGone) << "a member of a group";
  EXPECT_EQ(rows[2].label, std::optional<std::string>("Chrome"));
  EXPECT_FALSE(rows[2].targetGone);
  EXPECT_TRUE(rows[1].targetGone);

  // Before any group is loaded no rule is marked.
  for (const auto& r : appRoutingRows(rulesOf({{"Zoom", "Renamed group"}}), {}, {}))
    EXPECT_FALSE(r.targetGone);

  EXPECT_TRUE(appRoutingModeWarningText(Mode::rule).isEmpty());
  // The leading space makes sure the mode name stands as a word of its own in the sentence.
  EXPECT_TRUE(appRoutingModeWarningText(Mode::global).contains(" global mode"));
  EXPECT_TRUE(appRoutingModeWarningText(Mode::direct).contains(" direct mode"));
}

// Rows come and go around the unchanged ones; the model ends equal to the new list, never
// through a reset.
TEST(AppRoutingRows, TheModelMovesToTheNewRowsInPlace) {
  auto row = [](std::string p, std::string t) {
    return AppRoutingRowData{std::move(p), std::nullopt, std::move(t), false};
  };
  struct Case {
    std::vector<AppRoutingRowData> from, to;
    int inserted, removed, changed;
  };
  // In the first case "c" is in both lists and only its target moves from X to Y, giving one
  // change. "a" and "d" leave and "b" and "e" arrive, giving two removals and two insertions. "A"
  // and "a" count as different rows, and even neighbouring rows are inserted or removed with one
  // signal each. Equal lists give no signal at all.
  const std::vector<Case> cases = {
      {{row("a", "X"), row("c", "X"), row("d", "X")},
       {row("b", "X"), row("c", "Y"), row("e", "X")},
       2,
       2,
       1},
      {{}, {row("A", "X"), row("a", "X")}, 2, 0, 0},
      {{row("A", "X"), row("a", "X")}, {}, 0, 2, 0},
      {{row("a", "X")}, {row("a", "X")}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    AppRoutingRulesModel model;
    model.setRows(c.from);
    // The spies are attached after the first setRows(), so filling the starting rows is not
    // counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setRows(c.to);
    EXPECT_EQ(model.rows(), c.to);
    EXPECT_EQ(inserted.count(), c.inserted);
    EXPECT_EQ(removed.count(), c.removed);
    EXPECT_EQ(changed.count(), c.changed);
    EXPECT_EQ(resets.count(), 0);
  }
}

TEST_F(AppRoutingRig, EmptyStateThenRowsFollowTheStoredRules) {
  AppRoutingPageModel& p = openPage();
  // These spies stay attached for the whole test, so the counts checked further down are running
  // totals.
  QSignalSpy pageChanges(&p, &AppRoutingPageModel::pageChanged);
  QSignalSpy resets(p.rules(), &QAbstractItemModel::modelReset);
  QSignalSpy inserts(p.rules(), &QAbstractItemModel::rowsInserted);
  QSignalSpy changes(p.rules(), &QAbstractItemModel::dataChanged);
  EXPECT_FALSE(p.hasRules());
  EXPECT_FALSE(p.showModeWarning());

  // A change made elsewhere (another settings screen) shows at once.
  setConfigField(container, &Config::appRoutingRules, rulesOf({{"zoom", "Proxy"}}));
  EXPECT_TRUE(p.hasRules());
  // The step from no rules to one rule is what the page itself announces. Changes to the rows are
  // reported by the rules model.
  EXPECT_EQ(pageChanges.count(), 1);
  setConfigField(container, &Config::appRoutingRules,
                 rulesOf({{"zoom", "Proxy"}, {"Arc", "Proxy"}}));
  EXPECT_EQ(shownProcesses(), (std::vector<std::string>{"Arc", "zoom"}));
  // One insertion for "zoom" and one for "Arc". "Arc" is added later but sorts first, and "zoom"
  // is moved down without being inserted again.
  EXPECT_EQ(inserts.count(), 2);

  // The group is renamed by a subscription update: only that row changes, in place.
  setGroups({group("Proxy", {{"HK 01", "Vmess"}})});
  // Both rules point at "Proxy", so losing that name marks both rows and gives the two change
  // signals counted below. The setGroups() call before it gives none: rows are unmarked while no
  // groups are loaded, and stay so while "Proxy" exists.
  setGroups({group("Proxy 2", {{"HK 01", "Vmess"}})});
  EXPECT_TRUE(p.rules()->rows()[0].targetGone);
  EXPECT_TRUE(p.rules()->data(p.rules()->index(0), AppRoutingRulesModel::GoneRole).toBool());
  EXPECT_EQ(p.rules()->data(p.rules()->index(0), AppRoutingRulesModel::TargetRole), "Proxy");
  EXPECT_EQ(resets.count(), 0) << "rows change in place, never by a reset";
  EXPECT_EQ(changes.count(), 2) << "one signal per changed row";
}

TEST_F(AppRoutingRig, TheModeStripNamesTheModeAndSwitchesBackToRule) {
  // The mode is set before the page exists, so the warning has to come from the state read on
  // opening and not from a later change.
  setMode(Mode::global);
  AppRoutingPageModel& p = openPage();
  EXPECT_TRUE(p.showModeWarning());
  EXPECT_TRUE(p.modeWarningText().contains("global"));
  // The request goes through the page's action into setMode(), and the container's new mode then
  // hides the strip.
  p.switchToRuleMode();
  EXPECT_EQ(modeChanges, std::vector<Mode>{Mode::rule});
  EXPECT_FALSE(p.showModeWarning());
  p.switchToRuleMode();
  EXPECT_EQ(modeChanges.size(), 1u) << "already in rule mode";
}

TEST_F(AppRoutingRig, AddAskThePickerAndStoreOnceWithOneCoreSetup) {
  // "HK 01" sits in two groups, and "DIRECT" is both a member and a group, so the picker has to
  // remove duplicates among nodes and among targets.
  setGroups({group("Proxy", {{"HK 01", "Shadowsocks"}, {"DIRECT", "Direct"}}),
             group("Auto", {{"HK 01", "Shadowsocks"}, {"JP 🇯🇵", "Trojan"}}),
             group("DIRECT", {{"SG / #1", "Vless"}})});
  AppRoutingPageModel& p = openPage();
  // add() asks for the process name first and the target second, so the answers are queued in that
  // order.
  navigator.answers = {typeName("  Zoom  "), choose("Auto")};
  p.add();
  settle();
  EXPECT_EQ(navigator.kinds,
            (std::vector<QString>{kProcessNameDialogKind, kRoutingTargetPickerKind}));
  ASSERT_EQ(navigator.offered.size(), 1u);
  EXPECT_EQ(navigator.offered[0], (QStringList{"Proxy", "Auto", "DIRECT", "REJECT"}))
      << "a group named DIRECT is listed once";
  // The groups hold five member entries. The second "HK 01" is dropped, and "DIRECT" is left out
  // because it is already offered as a target, which leaves three.
  ASSERT_EQ(navigator.offeredNodes[0].size(), 3);
  EXPECT_EQ(navigator.offeredNodes[0][0].toMap().value("name"), "HK 01") << "listed once";
  EXPECT_EQ(stored().at("Zoom"), "Auto") << "the name is trimmed";
  EXPECT_EQ(controller.setups, 1);
  EXPECT_TRUE(p.hasRules());

  // Re-picking the same target changes nothing and schedules nothing.
  navigator.answers = {choose("Auto")};
  // pick() already knows the process, so it opens only the picker and one answer is enough.
  p.pick("Zoom");
  settle();
  EXPECT_EQ(controller.setups, 1);
  // Another target: one more setup.
  navigator.answers = {choose("JP 🇯🇵")};
  p.pick("Zoom");
  settle();
  // This target is a node inside "Auto", not a group. Both kinds can be stored as a rule's target.
  EXPECT_EQ(stored().at("Zoom"), "JP 🇯🇵");
  EXPECT_EQ(controller.setups, 2);

  // A delete removes the rule from the document and schedules one core setup.
  p.remove("Zoom");
  // There is no settle() after remove(), so the global config, the container and the setup count
  // must all be up to date when it returns.
  EXPECT_FALSE(globalAppState().config.appRoutingRules.contains("Zoom"));
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(controller.setups, 3);
  EXPECT_FALSE(p.hasRules());
}

TEST_F(AppRoutingRig, CancelledEmptyOrLateAnswersChangeNothing) {
  setGroups({group("Proxy", {{"HK 01", "Shadowsocks"}})});
  AppRoutingPageModel& p = openPage();
  struct Case {
    const char* what;
    std::deque<std::function<void(QObject*)>> answers;
    // How many dialogs open before the flow stops: one when it ends at the name, two when it gets
    // as far as the picker.
    std::size_t dialogs;
  };
  std::vector<Case> cases;
  cases.push_back({"cancel", {cancelName()}, 1});
  cases.push_back({"only spaces", {typeName("   ")}, 1});
  // A queue holding one null function, so the name dialog closes without its model being confirmed
  // or cancelled.
  cases.push_back({"dismissed", {nullptr}, 1});
  cases.push_back({"picker closed", {typeName("chrome.exe"), closePicker()}, 2});
  for (auto& c : cases) {
    // The navigator is shared by all cases, so the kinds from the previous one are cleared before
    // counting.
    navigator.kinds.clear();
    navigator.answers = std::move(c.answers);
    p.add();
    settle();
    EXPECT_EQ(navigator.kinds.size(), c.dialogs) << c.what;
    EXPECT_TRUE(stored().empty()) << c.what;
  }
  EXPECT_EQ(controller.setups, 0);

  // The page goes while the picker is open: the choice is dropped.
  navigator.answers = {typeName("chrome.exe")};
  // Only the name has a queued answer. The picker finds the queue empty and is the dialog that is
  // held open.
  navigator.holdNext = true;
  // This replaces the page that p refers to, so p must not be used from here on.
  openPage().add();
  settle();
  auto* picker = qobject_cast<RoutingTargetPickerModel*>(navigator.held);
  ASSERT_TRUE(picker);
  // The order matters: the page goes first, then the choice is made on the model still held by the
  // waiting dialog, and only then may the flow resume and find its page gone.
  page.reset();
  picker->choose("Proxy");
  navigator.release();
  settle();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(controller.setups, 0);
}

// On the real root navigator: the dialogs close when their models answer, and a tap on the
// barrier yields none.
TEST(AppRoutingDialogs, TheRootNavigatorClosesThemWithTheirAnswers) {
  ui::RootNavigatorState navigator;
  GlobalNavigator::instance().mount(&navigator);
  // The task starts running at once and stops when the dialog is open, so the navigator can be
  // checked before the task is awaited.
  auto asking = showProcessNameDialog();
  ASSERT_TRUE(navigator.open());
  EXPECT_EQ(navigator.dialogKind(), kProcessNameDialogKind);
  auto* name = navigator.dialogProperties().value("model").value<ProcessNameDialogModel*>();
  ASSERT_TRUE(name);
  name->setText("  Discord  ");
  name->confirm();
  EXPECT_FALSE(navigator.open());
  // The typed spaces are trimmed by the dialog's own model, before any settings action sees the
  // name.
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<QString>("Discord"));

  auto picking = showRoutingTargetPicker(routingTargets({group("Proxy", {{"HK", "Vmess"}})}));
  ASSERT_TRUE(navigator.open());
  navigator.barrierTapped();
  EXPECT_FALSE(navigator.open());
  EXPECT_EQ(test::awaitTask(std::move(picking)), std::nullopt);
  // The navigator is a local object, so it has to be unmounted before it goes out of scope.
  GlobalNavigator::instance().unmount(&navigator);
}

}  // namespace
}  // namespace vusk::screens::nodes
