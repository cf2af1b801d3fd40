// The custom-rules editor without a scene: the rule dialog's form (start values, fields by
// type, validation, the line it yields), its road through the navigator into the editor state,
// and the editor page over a real profile file: loading after the frame, selection, reorder,
// the header button, saving with the auto-enable, edit and delete.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "foundation/toasts.h"
#include "models/rule_line.h"
#include "panel_api/account/logout_steps.h"
#include "platform/credential_store.h"
#include "screens/settings/rules/override_rules_page.h"
#include "screens/settings/rules/rule_editor.h"
#include "settings_actions/settings_actions.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/profile_files.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "ui_kit/controls/cached_extent.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::settings {
namespace {

using namespace std::chrono_literals;

// Builds a snippet from names alone; the other fields of the groups, providers and sub-rules keep
// their defaults.
ClashConfigSnippet snippetWith(std::vector<std::string> groups, std::vector<std::string> providers,
                               std::vector<std::string> subRules) {
  ClashConfigSnippet s;
  for (auto& g : groups) {
    ProxyGroup pg;
    pg.name = g;
    s.proxyGroups.push_back(pg);
  }
  for (auto& p : providers) s.ruleProvider.push_back(RuleProvider{p});
  for (auto& r : subRules) s.subRules.push_back(SubRule{r});
  return s;
}

class RuleDialog : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
};

TEST_F(RuleDialog, StartsFromTheSnippetOrTheEditedLine) {
  // A new rule without proxy groups starts at DIRECT, with empty provider and sub-rule texts.
  RuleEditorState bare = initRuleEditor(ClashConfigSnippet{}, std::nullopt);
  EXPECT_EQ(bare.type, RuleAction::DOMAIN);
  // With no groups in the snippet, the first of the two built-in targets becomes the start value.
  EXPECT_EQ(bare.target, "DIRECT");
  EXPECT_EQ(bare.targetChoices, (QStringList{"DIRECT", "REJECT"}));
  EXPECT_TRUE(bare.provider.isEmpty());
  EXPECT_TRUE(bare.content.isEmpty());
  // A missing snippet gives the same start target as an empty one.
  EXPECT_EQ(initRuleEditor(std::nullopt, std::nullopt).target, "DIRECT");

  const auto snippet = snippetWith({"Proxy", "Auto"}, {"ads", "cn"}, {"udp-set"});
  RuleEditorState fresh = initRuleEditor(snippet, std::nullopt);
  // The first group, provider and sub-rule are the start values, and the built-in targets follow
  // the groups in the choices.
  EXPECT_EQ(fresh.target, "Proxy");
  EXPECT_EQ(fresh.targetChoices, (QStringList{"Proxy", "Auto", "DIRECT", "REJECT"}));
  EXPECT_EQ(fresh.provider, "ads");
  EXPECT_EQ(fresh.subRule, "udp-set");

  RuleEditorModel cidr(snippet, Rule{"r1", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"});
  // The type name is the enumerator's spelling with an underscore, while the rule line writes the
  // same type as IP-CIDR.
  EXPECT_EQ(cidr.typeName(), "IP_CIDR");
  EXPECT_EQ(cidr.contentText(), "10.0.0.0/8");
  EXPECT_EQ(cidr.targetText(), "DIRECT");
  EXPECT_TRUE(cidr.noResolve());
  EXPECT_FALSE(cidr.src());
  EXPECT_TRUE(cidr.showsOptions());
  EXPECT_FALSE(cidr.showsProvider());

  RuleEditorModel set(snippet, Rule{"r2", "RULE-SET,cn,REJECT"});
  // In a RULE-SET line the second field names the provider, so "cn" lands in the provider field
  // even though "ads" comes first in the snippet.
  EXPECT_TRUE(set.showsProvider());
  EXPECT_EQ(set.providerText(), "cn");
  EXPECT_TRUE(set.showsOptions());

  RuleEditorModel sub(snippet, Rule{"r3", "SUB-RULE,(NETWORK,UDP),udp-set"});
  EXPECT_TRUE(sub.showsSubRule());
  EXPECT_EQ(sub.subRuleText(), "udp-set");
  // The comma inside the parentheses must not split the field. The line divides into SUB-RULE,
  // (NETWORK,UDP) and udp-set.
  EXPECT_EQ(sub.contentText(), "(NETWORK,UDP)");
}

TEST_F(RuleDialog, ConfirmWritesTheShownFieldsOrNamesTheEmptyOne) {
  const auto snippet = snippetWith({"Proxy"}, {"ads"}, {"udp-set"});
  {
    // Switched from IP_CIDR with options to DOMAIN: the cards go, the line has no options,
    // the id stays.
    RuleEditorModel m(snippet, Rule{"keep-id", "IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve"});
    m.setType(RuleAction::DOMAIN);
    EXPECT_FALSE(m.showsOptions());
    EXPECT_TRUE(m.noResolve());  // kept for a switch back
    QVariant answered;
    QObject::connect(&m, &RuleEditorModel::finished, [&](const QVariant& v) { answered = v; });
    m.confirm();
    ASSERT_TRUE(m.result().has_value());
    EXPECT_EQ(m.result()->id, "keep-id");
    EXPECT_EQ(m.result()->value, "DOMAIN,10.0.0.0/8,DIRECT");
    // The finished signal carries the rule as JSON text, so the value that closes the dialog is
    // parsed back and compared with the line in result().
    EXPECT_EQ(fromJson<Rule>(Json::parse(answered.toString().toStdString())).value,
              "DOMAIN,10.0.0.0/8,DIRECT");
  }
  {
    // With no rule to edit, the target starts at the snippet's group, which gives the Proxy in the
    // expected line.
    RuleEditorModel m(snippet, std::nullopt);
    m.setType(RuleAction::IP_CIDR6);
    m.setContentText("2001:db8::/32");
    m.toggleSrc();
    m.toggleNoResolve();
    m.confirm();
    ASSERT_TRUE(m.result().has_value());
    EXPECT_EQ(m.result()->value, "IP-CIDR6,2001:db8::/32,Proxy,src,no-resolve");
    // A new rule gets a generated id, so the test checks its length and not its value; the edited
    // rule above kept its own id.
    EXPECT_EQ(m.result()->id.size(), 36u);
  }
  // One row per rejected form. The member pointer picks the getter that must hold the message, so
  // one loop can check four different fields.
  struct Case {
    RuleAction type;
    const char* content;
    const char* target;
    const char* provider;
    const char* subRule;
    const char* error;  // the message under the empty field
    QString (RuleEditorModel::*field)() const;
  };
  // Fields that the type does not show may be empty too and are not reported. The last row has
  // neither target nor sub-rule, yet the message is about the sub-rule, so a SUB-RULE does not ask
  // for a target. MATCH does ask for content.
  const std::vector<Case> cases = {
      {RuleAction::DOMAIN, "", "Proxy", "", "", "Content cannot be empty",
       &RuleEditorModel::contentError},
      {RuleAction::MATCH, "", "Proxy", "", "", "Content cannot be empty",
       &RuleEditorModel::contentError},
      {RuleAction::DOMAIN, "a.com", "", "", "", "Rule target cannot be empty",
       &RuleEditorModel::targetError},
      {RuleAction::RULE_SET, "", "Proxy", "", "", "Rule providers cannot be empty",
       &RuleEditorModel::providerError},
      {RuleAction::SUB_RULE, "(NETWORK,UDP)", "", "", "", "Sub rule cannot be empty",
       &RuleEditorModel::subRuleError},
  };
  for (const auto& c : cases) {
    // The empty snippet offers no provider or sub-rule to start from, and a new model per row
    // keeps one row's errors out of the next.
    RuleEditorModel m(ClashConfigSnippet{}, std::nullopt);
    m.setType(c.type);
    m.setContentText(QString::fromLatin1(c.content));
    m.setTargetText(QString::fromLatin1(c.target));
    m.setProviderText(QString::fromLatin1(c.provider));
    m.setSubRuleText(QString::fromLatin1(c.subRule));
    bool closed = false;
    QObject::connect(&m, &RuleEditorModel::finished, [&] { closed = true; });
    m.confirm();
    // A refused confirm must neither send finished nor leave a result, as finished is what closes
    // the dialog.
    EXPECT_FALSE(closed) << c.error;
    EXPECT_FALSE(m.result().has_value()) << c.error;
    EXPECT_EQ((m.*c.field)(), QString::fromLatin1(c.error));
  }
  // A RULE-SET without content needs none: the provider stands in its place.
  RuleEditorModel set(ClashConfigSnippet{}, Rule{"s", "RULE-SET,ads,REJECT"});
  set.confirm();
  ASSERT_TRUE(set.result().has_value());
  EXPECT_EQ(set.result()->value, "RULE-SET,ads,REJECT");
}

TEST_F(RuleDialog, TheTypePickerListsLineFormsAndADismissKeepsTheType) {
  RuleEditorModel m(ClashConfigSnippet{}, Rule{"a", "IP-CIDR,1.0.0.0/8,DIRECT"});
  QStringList shown;
  int current = -1;
  std::optional<int> answer = 1;  // DOMAIN-SUFFIX
  // Stands in for the picker on screen. It captures by reference, so changing answer below changes
  // what the second call returns.
  m.setTypePicker([&](QString title, QStringList labels, int cur) -> QCoro::Task<std::optional<int>> {
    EXPECT_EQ(title, "Rule name");
    shown = labels;
    current = cur;
    co_return answer;
  });
  test::awaitTask(m.pickTypeAndWait());
  // Has to be a fatal check, since the next line reads index 5. That index is also the one passed
  // as current, because the model starts as IP-CIDR.
  ASSERT_EQ(shown.size(), 33);
  EXPECT_EQ(shown[5], "IP-CIDR");
  EXPECT_EQ(current, 5);
  EXPECT_EQ(m.typeName(), "DOMAIN_SUFFIX");
  EXPECT_EQ(m.contentText(), "1.0.0.0/8");  // the texts stay
  // An empty answer is a dismissed picker, and the type chosen in the first round must survive it.
  answer.reset();
  test::awaitTask(m.pickTypeAndWait());
  EXPECT_EQ(m.typeName(), "DOMAIN_SUFFIX");
}

TEST_F(RuleDialog, TheEditorFlowOpensTheDialogAndStoresItsRule) {
  ui::RootNavigatorState navigator;
  // The dialog kind is registered and the navigator mounted before the first edit, because the
  // flow opens its dialog through the global navigator.
  installRuleEditorDialog(navigator);
  GlobalNavigator::instance().mount(&navigator);
  state::Container scope;
  ProfileOverrideStateModel s;
  s.snippet = snippetWith({"Proxy"}, {}, {});
  OverrideData data;
  data.rule.addedRules = {Rule{"a", "DOMAIN,a.com,Proxy"}, Rule{"b", "DOMAIN,b.com,Proxy"}};
  s.overrideData = data;
  scope.holder(holders::profileOverrideStateProvider).set(s);

  // Runs one edit from start to finish. The task is held unfinished while the dialog is open, the
  // test fills in and confirms the form, and the task is then awaited so the rule is stored before
  // the next edit begins.
  auto editOnce = [&](std::optional<Rule> rule, const QString& content) {
    auto flow = std::make_unique<QCoro::Task<void>>(vusk::editOverrideRule(scope, rule));
    test::waitUntil([&] { return navigator.open(); });
    ASSERT_EQ(navigator.dialogKind(), kRuleEditorDialogKind);
    // The dialog receives its model as a QObject pointer in its properties, so the cast also
    // checks that the right type was passed.
    auto* model = qobject_cast<RuleEditorModel*>(
        navigator.dialogProperties().value("model").value<QObject*>());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->targetChoices(), (QStringList{"Proxy", "DIRECT", "REJECT"}));
    model->setContentText(content);
    model->confirm();  // the model's answer closes the dialog
    test::awaitTask(std::move(*flow));
  };
  // Edited in place, a new one first.
  editOnce(Rule{"b", "DOMAIN,b.com,Proxy"}, "bb.com");
  editOnce(std::nullopt, "new.com");
  const auto& rules = scope.read(holders::profileOverrideStateProvider).overrideData->rule.addedRules;
  // From a, b the first edit replaces b where it stands, and the new rule then goes to the front:
  // new, a, b.
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].value, "DOMAIN,new.com,Proxy");
  EXPECT_EQ(rules[1].id, "a");
  EXPECT_EQ(rules[2].id, "b");
  EXPECT_EQ(rules[2].value, "DOMAIN,bb.com,Proxy");
  // The global navigator outlives this test while the navigator state is a local, so it must be
  // unmounted before it goes out of scope.
  GlobalNavigator::instance().unmount(&navigator);
}

// ---- the editor page ----

constexpr const char* kProfileYaml =
    "proxies:\n  - {name: a, type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}\n"
    "proxy-groups:\n  - {name: Proxy, type: select, proxies: [a]}\n"
    "rule-providers:\n  ads: {type: http, url: 'http://127.0.0.1/ads', behavior: domain}\n"
    "rules:\n  - DOMAIN-SUFFIX,example.com,Proxy\n  - MATCH,DIRECT\n";

// Replaces what surrounds the page with counters and set answers: reads, writes and setups are
// counted, and the two dialogs return confirmAnswer and dialogAnswer. Time is virtual, so the load
// delay can be tested to the millisecond.
class OverridePage : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    test::useTestLanguage("en");
    files = std::make_unique<ProfileFileStore>(tempPath("support"), creds, clock);
    test::awaitTask(files->writeProfileFileText(files->profileFilePath("p1"),
                                                QString::fromUtf8(kProfileYaml)));
    Profile p;
    p.id = "p1";
    // The second profile has no file. It shows whether a write lands on the wrong profile and
    // serves as the current profile in the fallback test.
    Profile other;
    other.id = "p2";
    setConfigField(container, &Config::profiles, std::vector<Profile>{p, other});
    // Subscribed after the profiles are set, so the fixture's own write is not counted.
    profileWrites = container.holder(holders::profilesProvider)
                        .listen([this](const auto&, const auto&) { ++writes; });
  }
  // The page is built on the container and the clock, so it goes before anything else is taken
  // down.
  void TearDown() override {
    page_.reset();
    test::resetTestLanguage();
    TempDirFixture::TearDown();
  }
  // Builds the page on the first call and returns the same one after that, ignoring the id. Reset
  // page_ to get a fresh page; the container, the counters and pageCaches carry over to it.
  OverrideRulesPageModel& page(std::string id = "p1") {
    if (!page_) {
      OverrideRulesPageParts parts{container, clock};
      parts.global = &pageCaches;
      parts.readConfig = [this](std::string profileId) -> QCoro::Task<Json> {
        ++reads;
        co_return co_await files->getProfileConfig(QString::fromStdString(profileId));
      };
      parts.scheduleCoreSetup = [this] { ++setups; };
      parts.confirm = [this](QString title, QString text) -> QCoro::Task<std::optional<bool>> {
        confirmTexts << title << text;
        co_return confirmAnswer;
      };
      parts.editRule = [this](std::shared_ptr<state::Container> scope,
                              std::optional<Rule> rule) -> QCoro::Task<void> {
        // Keeps what the page handed to the dialog: an empty optional for a new rule, the selected
        // rule for an edit.
        edited.push_back(rule);
        // Without a dialogAnswer nothing is stored, as when the dialog is cancelled.
        if (dialogAnswer) storeEditedOverrideRule(*scope, *dialogAnswer);
        co_return;
      };
      page_ = std::make_unique<OverrideRulesPageModel>(std::move(parts), std::move(id));
    }
    return *page_;
  }
  // Checks both sides of the delay: nothing is read after 299 ms, and one more millisecond starts
  // the read. It expects reads to be 0 on entry, so call it before anything else has read the
  // profile.
  void load() {
    page().afterFrame();
    clock.advance(299ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 0);
    clock.advance(1ms);
    // The timer just starts the read, which finishes asynchronously, so the page is loaded some
    // turns of the event loop later.
    test::waitUntil([this] { return page().loaded(); });
    ASSERT_TRUE(page().loaded());
  }
  // An unknown id yields an empty static profile, so the returned reference is valid and the
  // caller's expectation fails instead of the lookup.
  const Profile& stored(const char* id = "p1") {
    for (const auto& p : container.read(holders::profilesProvider))
      if (p.id == id) return p;
    static Profile none;
    return none;
  }
  std::vector<std::string> shownIds() {
    std::vector<std::string> out;
    for (const Rule& r : page().ruleList().rules()) out.push_back(r.id);
    return out;
  }
  // Several passes, because handling one event can queue another; a late second write or setup
  // then shows up in the counts.
  void settleQueued() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  platform::MemoryCredentialStore creds;
  VirtualClock clock;
  state::Container container;
  std::unique_ptr<ProfileFileStore> files;
  state::Subscription profileWrites;
  int writes = 0;
  int reads = 0;
  int setups = 0;
  QStringList confirmTexts;
  // Starts as false, so a delete is declined unless the test sets true.
  std::optional<bool> confirmAnswer = false;
  std::optional<Rule> dialogAnswer;
  std::vector<std::optional<Rule>> edited;
  // The rule list's row heights and scroll offset (the process keeps them across openings).
  GlobalAppState pageCaches;
  // Declared last so that it is destroyed first, ahead of the container, the clock and the caches
  // it was built on.
  std::unique_ptr<OverrideRulesPageModel> page_;
};

TEST_F(OverridePage, LoadsThreeHundredMsAfterTheFrameFromTheProfileFile) {
  EXPECT_FALSE(page().loaded());
  load();
  EXPECT_EQ(reads, 1);
  const auto& s = page().editorState();
  ASSERT_TRUE(s.snippet.has_value());
  ASSERT_EQ(s.snippet->rule.size(), 2u);
  EXPECT_EQ(s.snippet->rule[0].value, "DOMAIN-SUFFIX,example.com,Proxy");
  EXPECT_EQ(s.snippet->proxyGroups.at(0).name, "Proxy");
  EXPECT_EQ(s.snippet->ruleProvider.at(0).name, "ads");
  EXPECT_FALSE(page().overrideEnabled());
  EXPECT_EQ(page().title(), "Custom Rules");
  EXPECT_EQ(page().modeText(), "Attach on the original rules");
  // The file's two rules are in the snippet, but the list is empty: in the attach mode it shows
  // the added rules, and there are none yet.
  EXPECT_TRUE(page().listEmpty());
  EXPECT_EQ(page().headerButtonText(), "Add");
  // The app's own editor state is untouched: the page has its own.
  EXPECT_FALSE(container.read(holders::profileOverrideStateProvider).snippet.has_value());
  // Loading must not save anything back to the profile.
  EXPECT_EQ(writes, 0);

  // A page closed before its timer fires reads nothing.
  page_.reset();
  // Cleared so that the count covers the second page alone.
  reads = 0;
  page().afterFrame();
  page().closed();
  // Well past the 300 ms delay, so a timer that survived closing would have fired by now.
  clock.advance(1s);
  settleQueued();
  EXPECT_EQ(reads, 0);
}

TEST_F(OverridePage, TheFirstRuleAddedWhileOffTurnsTheOverrideOnInOneWrite) {
  load();
  dialogAnswer = Rule{"n1", "DOMAIN,new.example,Proxy"};
  test::awaitTask(page().addRuleAndWait());
  ASSERT_EQ(edited.size(), 1u);
  // An empty optional is the request for a new rule.
  EXPECT_FALSE(edited[0].has_value());
  settleQueued();
  // The rule and the switch to enabled are saved together. Two writes here would mean two core
  // setups as well.
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(stored().overrideData.enable);
  ASSERT_EQ(stored().overrideData.rule.addedRules.size(), 1u);
  EXPECT_EQ(stored().overrideData.rule.addedRules[0].value, "DOMAIN,new.example,Proxy");
  EXPECT_TRUE(page().overrideEnabled());
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"n1"}));

  // A change that gives the stored data again writes nothing.
  ProfileOverrideStateModel same = page().editorState();
  // A change of selection alone. The id stays selected through the next steps, and the delete
  // further down relies on that.
  same.selectedRules = {"n1"};
  page().scope().holder(holders::profileOverrideStateProvider).set(same);
  ProfileOverrideStateModel copy = page().editorState();
  copy.overrideData = stored().overrideData;
  copy.overrideData->rule.overrideRules = {};  // equal to the stored value
  page().scope().holder(holders::profileOverrideStateProvider).set(copy);
  settleQueued();
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(setups, 1);

  // Off again and a rule removed while off: stays off, the shorter list saved.
  page().setOverrideEnabled(false);
  // Switching off is saved within the call; no events have to be processed first.
  EXPECT_EQ(writes, 2);
  confirmAnswer = true;
  // Deletes n1, which is still selected from the selection step above.
  test::awaitTask(page().deleteSelectedAndWait());
  settleQueued();
  EXPECT_EQ(writes, 3);
  // One setup for each write so far: the added rule, the switch off and the delete.
  EXPECT_EQ(setups, 3);
  // Turning on by itself is tied to rules arriving. A list that gets shorter leaves the switch as
  // the user set it.
  EXPECT_FALSE(stored().overrideData.enable);
  EXPECT_TRUE(stored().overrideData.rule.addedRules.empty());
  // The other profile was never written.
  EXPECT_TRUE(stored("p2").overrideData.rule.addedRules.empty());
}

TEST_F(OverridePage, SelectionDrivesTheHeaderAndTheActions) {
  OverrideData data;
  // Enabled from the start, so later saves are not mixed with the automatic switch to enabled.
  data.enable = true;
  data.rule.addedRules = {Rule{"a", "DOMAIN,a.com,Proxy"}, Rule{"b", "DOMAIN,b.com,Proxy"},
                          Rule{"c", "DOMAIN,c.com,Proxy"}};
  panel_api::updateProfileById(container, "p1", [&](const Profile& p) {
    Profile n = p;
    n.overrideData = data;
    return n;
  });
  // Storing the test data was itself a write, so the count starts over here.
  writes = 0;
  load();
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(page().showsEdit());
  EXPECT_FALSE(page().showsDelete());

  page().toggleRule("b");
  EXPECT_EQ(page().selectedCount(), 1);
  // Editing needs exactly one selected rule, while deleting works for one or more. With b and c
  // selected below, the edit action goes away and delete stays.
  EXPECT_TRUE(page().showsEdit());
  EXPECT_TRUE(page().showsDelete());
  EXPECT_EQ(page().headerButtonText(), "Select all");
  // The button is filled once all rules are selected; with one of three it is tonal and offers to
  // select the rest.
  EXPECT_FALSE(page().headerButtonFilled());
  page().toggleRule("c");
  EXPECT_FALSE(page().showsEdit());
  EXPECT_TRUE(page().showsDelete());
  page().pressHeaderButton();  // tonal: selects all
  EXPECT_EQ(page().selectedCount(), 3);
  EXPECT_TRUE(page().headerButtonFilled());
  page().pressHeaderButton();  // filled: clears
  EXPECT_EQ(page().selectedCount(), 0);
  EXPECT_EQ(page().headerButtonText(), "Add");
  EXPECT_EQ(writes, 0);  // selection is not saved

  // The edit action opens the dialog with the one selected rule, and the edit stays in place.
  page().toggleRule("b");
  // The answer has the same id as the selected rule, so it replaces that rule instead of adding a
  // fourth.
  dialogAnswer = Rule{"b", "DOMAIN,bb.com,Proxy"};
  test::awaitTask(page().editSelectedAndWait());
  ASSERT_EQ(edited.size(), 1u);
  ASSERT_TRUE(edited[0].has_value());
  // The dialog gets the rule as it was before the edit.
  EXPECT_EQ(edited[0]->value, "DOMAIN,b.com,Proxy");
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(stored().overrideData.rule.addedRules[1].value, "DOMAIN,bb.com,Proxy");

  // Dragging the first below the last keeps the selection by id.
  page().moveRule(0, 2);
  // The target is the final index: moving row 0 to 2 turns a, b, c into b, c, a.
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(page().editorState().selectedRules, (std::set<std::string>{"b"}));
  // The row's selected role follows the id as well: b is now row 0 and is still marked.
  EXPECT_TRUE(page().ruleList().data(page().ruleList().index(0), OverrideRuleListModel::SelectedRole).toBool());
  EXPECT_EQ(stored().overrideData.rule.addedRules[2].id, "a");

  // A cancelled delete keeps rules and selection; a confirmed one removes and clears.
  page().toggleRule("c");
  confirmAnswer = false;
  test::awaitTask(page().deleteSelectedAndWait());
  // Two rules, b and c, are selected, and the question is worded for one.
  EXPECT_EQ(confirmTexts, (QStringList{"Tip", "Are you sure you want to delete the selected Rule?"}));
  EXPECT_EQ(shownIds().size(), 3u);
  EXPECT_EQ(page().selectedCount(), 2);
  confirmAnswer = true;
  test::awaitTask(page().deleteSelectedAndWait());
  // The confirmed delete removes b and c, and the selection is emptied along with them.
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(page().selectedCount(), 0);

  // An empty active list with a selection left counts as all selected.
  ProfileOverrideStateModel s = page().editorState();
  s.overrideData->rule.addedRules.clear();
  // An id that belongs to no rule. With zero rules and one selected id the button still has to be
  // filled, so that pressing it can clear the leftover.
  s.selectedRules = {"gone"};
  page().scope().holder(holders::profileOverrideStateProvider).set(s);
  EXPECT_TRUE(page().headerButtonFilled());
  page().pressHeaderButton();
  EXPECT_EQ(page().selectedCount(), 0);
}

TEST_F(OverridePage, OverrideTypeFetchesTheOriginalRulesAndKeepsTheOtherList) {
  OverrideData data;
  // The type decides which of the two lists is shown. The added rule x is stored, but the override
  // list is empty, so the page shows an empty list.
  data.rule.type = OverrideRuleType::override;
  data.rule.addedRules = {Rule{"x", "DOMAIN,x.com,DIRECT"}};
  panel_api::updateProfileById(container, "p1", [&](const Profile& p) {
    Profile n = p;
    n.overrideData = data;
    return n;
  });
  load();
  EXPECT_TRUE(page().isOverride());
  EXPECT_TRUE(page().listEmpty());
  EXPECT_EQ(page().modeText(), "Override the original rule");
  // Copies the profile's own two rules from the loaded snippet into the override list, so it has
  // to come after load().
  page().getOriginalRules();
  ASSERT_EQ(page().ruleList().rowCount(), 2);
  EXPECT_EQ(page().ruleList().rules()[1].value, "MATCH,DIRECT");
  // Rules that arrive while the override is off turn it on; that value is the one saved.
  settleQueued();
  EXPECT_TRUE(stored().overrideData.enable);
  EXPECT_EQ(stored().overrideData.rule.overrideRules.size(), 2u);
  // The added rule x was not on show while the other list was filled, and it must still be there
  // after the save.
  EXPECT_EQ(stored().overrideData.rule.addedRules.size(), 1u);
  // Switching the override off and on keeps both lists and the type.
  page().setOverrideEnabled(true);
  page().setOverrideEnabled(false);
  page().setOverrideEnabled(true);
  EXPECT_EQ(stored().overrideData.rule.type, OverrideRuleType::override);
  EXPECT_EQ(stored().overrideData.rule.overrideRules.size(), 2u);
  EXPECT_EQ(stored().overrideData.rule.addedRules.size(), 1u);
}

TEST_F(OverridePage, WritesGoToThePageProfileElseTheCurrentOneElseNowhere) {
  // The page's own id wins as long as such a profile exists.
  EXPECT_EQ(resolveOverrideProfileId(container, "p1"), "p1");
  // No current profile is set yet, so there is nothing to fall back to.
  EXPECT_EQ(resolveOverrideProfileId(container, "gone"), std::nullopt);
  setConfigField(container, &Config::currentProfileId, std::optional<std::string>("p2"));
  EXPECT_EQ(resolveOverrideProfileId(container, "gone"), "p2");
  OverrideData d;
  d.enable = true;
  // The id is unknown, so the data goes to p2, the current profile, and the call reports success.
  EXPECT_TRUE(saveOverrideDataToProfile(container, "gone", d));
  EXPECT_TRUE(stored("p2").overrideData.enable);
  // The fallback id is checked against the profiles too. A current id that names none of them
  // leads to no write and a false result.
  setConfigField(container, &Config::currentProfileId, std::optional<std::string>("missing"));
  EXPECT_FALSE(saveOverrideDataToProfile(container, "gone", d));
  EXPECT_EQ(resolveOverrideProfileId(container, "gone"), std::nullopt);
}

TEST_F(OverridePage, ScriptModeShowsTheTipAndLongRulesGetTallerRows) {
  load();
  EXPECT_FALSE(page().showsScriptTip());
  ScriptProps scripts;
  scripts.scripts.push_back(Script{"s1", "mine", ""});
  // Matches the id of the one script in the list, which makes that script the current one.
  scripts.currentId = "s1";
  setConfigField(container, &Config::scriptProps, scripts);
  // The page follows the config: the tip appears without a reload.
  EXPECT_TRUE(page().showsScriptTip());
  EXPECT_EQ(page().scriptTipText(), "Does not take effect in script mode");

  // The width decides how a rule's text wraps, so it is set before any height is asked for.
  page().setListWidth(400);
  const double shortRow = page().rowHeightFor("MATCH,DIRECT");
  const double longRow = page().rowHeightFor(
      "AND,((DOMAIN-SUFFIX,very-long-subdomain.example.com),(NETWORK,UDP),(DST-PORT,443)),Proxy");
  EXPECT_GT(shortRow, 40);
  // At a width of 400 the long rule needs more than one line, which adds more than 10 to the
  // height of a one-line row.
  EXPECT_GT(longRow, shortRow + 10);
  page().setListWidth(1200);
  // The same text in a wider list wraps less, so the row is lower than it was at 400.
  EXPECT_LT(page().rowHeightFor(
                "AND,((DOMAIN-SUFFIX,very-long-subdomain.example.com),(NETWORK,UDP),(DST-PORT,443)),Proxy"),
            longRow);
}

// The rows take their heights from the shared row-height cache, keyed by the text at the width
// it is laid out at: a cached height is used as it is (no new measure), two rows with one text
// share an entry, a shorter list trims the cache to its rows, and another width measures anew.
// The list reopens where it was left, at its end when it was left there, at its top at first.
TEST_F(OverridePage, RowHeightsComeFromTheSharedCacheAndTheListReopensWhereItWasLeft) {
  Profile p;
  p.id = "p1";
  p.overrideData.enable = true;
  p.overrideData.rule.addedRules = {Rule{"a", "DOMAIN,a.example,Proxy"},
                                    Rule{"b", "DOMAIN,b.example,Proxy"},
                                    Rule{"c", "DOMAIN,a.example,Proxy"}};
  // Replaces both of the fixture's profiles. The new one keeps the id p1, so the file written in
  // SetUp still belongs to it.
  setConfigField(container, &Config::profiles, std::vector<Profile>{p});
  // Set before loading, because the width is part of the cache key and the rows are measured as
  // soon as they are shown.
  page().setListWidth(400);
  load();
  ASSERT_EQ(shownIds(), (std::vector<std::string>{"a", "b", "c"}));
  HeightCache* cache = rulesHeightCache(pageCaches);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->size(), 2u) << "rows a and c share one height";
  const std::string keyA = page().rowKeyFor("DOMAIN,a.example,Proxy");
  ASSERT_TRUE(cache->get(keyA));
  EXPECT_DOUBLE_EQ(page().ruleList().heightAt(0), *cache->get(keyA));

  // A height the cache holds is the row's, as it is.
  cache->put(keyA, 123.0);
  page().toggleRule(QStringLiteral("b"));  // the rows are shown again
  ASSERT_EQ(page().selectedCount(), 1);
  EXPECT_DOUBLE_EQ(page().ruleList().heightAt(0), 123.0);
  // Rows 0 and 2 have the same text and so the same key, which is why one changed entry moves
  // both.
  EXPECT_DOUBLE_EQ(page().ruleList().heightAt(2), 123.0);

  // A shorter list trims the cache to its rows before the next lookup.
  auto* extents = qobject_cast<ui::CachedExtentModel*>(page().extents());
  ASSERT_TRUE(extents);
  ProfileOverrideStateModel shorter = page().editorState();
  // Keeps rule a alone, so at most one of the two cached heights may remain.
  shorter.overrideData->rule.addedRules.resize(1);
  page().scope().holder(holders::profileOverrideStateProvider).set(shorter);
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a"}));
  // Fetched again instead of using the pointer taken earlier, so the check does not depend on the
  // cache object having stayed the same.
  EXPECT_LE(rulesHeightCache(pageCaches)->size(), 1u);

  // The scroll memory: a fresh opening starts at the top, then where it was left.
  EXPECT_EQ(extents->reopenOffset(), 0) << "never scrolled";
  // Offset and maximum as the list reports them, then the offset expected on reopening. 120 of 500
  // comes back as 120, while 500 of 500 comes back as the end marker and not as the number 500.
  struct Case {
    double offset, max, reopened;
  } cases[] = {{120, 500, 120}, {500, 500, kScrollAtEnd}, {0, 500, 0}};
  for (const Case& c : cases) {
    extents->scrolled(c.offset, c.max);
    // The page is destroyed, but the position is kept in pageCaches, which the next page is given
    // too.
    page_.reset();
    EXPECT_EQ(qobject_cast<ui::CachedExtentModel*>(page().extents())->reopenOffset(), c.reopened)
        << c.offset << "/" << c.max;
    // The old pointer came from the page that was just destroyed, so the next round needs the new
    // page's model.
    extents = qobject_cast<ui::CachedExtentModel*>(page().extents());
  }
}

}  // namespace
}  // namespace vusk::screens::settings
