// The own-rules editor's data steps: loading sections and override data into the editor state,
// the confirmed deletion of the selected rules, and the rule-type picker.

#include <gtest/gtest.h>

#include "core/override_editor.h"
#include "state/app_holders.h"
#include "state/views.h"
#include "support/await.h"

namespace vusk {
namespace {

// Runs each editor step to its end on small coroutines that play the file reader, the confirmation
// and the picker. The load and delete tests seed profileOverrideStateProvider in a fresh
// container, await the step and read the same holder back; the picker test works on a plain
// RuleTypeDialogState instead. overrideWith builds the data for the first two from ids alone, with
// DIRECT for added rules and REJECT for override rules, so a check can name a rule by its id.
OverrideData overrideWith(std::vector<std::string> addedIds, std::vector<std::string> overrideIds) {
  OverrideData d;
  d.enable = true;
  for (auto& id : addedIds) d.rule.addedRules.push_back(Rule{id, "DOMAIN," + id + ",DIRECT"});
  for (auto& id : overrideIds) d.rule.overrideRules.push_back(Rule{id, "DOMAIN," + id + ",REJECT"});
  return d;
}

void setProfiles(state::Container& c, std::vector<Profile> profiles) {
  setConfigField(c, &Config::profiles, std::move(profiles));
}

Profile profile(std::string id, OverrideData data = {}) {
  Profile p;
  p.id = std::move(id);
  p.overrideData = std::move(data);
  return p;
}

TEST(OverrideEditor, LoadFillsSectionsAndKeepsOwnDataAgainstTheEmptyDefault) {
  struct Case {
    const char* name;
    Json config;
    bool throws;
    bool shown;
    OverrideData profileData;
    std::size_t wantRules;
    std::size_t wantProviders;
    // True when the loaded override data must equal the profile's, false when the data already in
    // the editor must survive the load.
    bool wantProfileData;
  };
  // Two top-level rules and two providers, hence the 2 and 2 of the first case; the MATCH line
  // inside the sub-rule "inner" is not counted among the rules.
  const Json full = Json::parse(R"({"proxy-groups": [{"name": "G", "type": "select",
      "proxies": ["DIRECT"]}], "rules": ["DOMAIN,a.com,G", "MATCH,DIRECT"],
      "rule-providers": {"ads": {"type": "http"}, "cn": {"type": "file"}},
      "sub-rules": {"inner": ["MATCH,DIRECT"]}})");
  // The last two rows show that neither JSON of the wrong shape nor a reader that throws stops the
  // load: a snippet still appears, with no rules, and the unreadable profile still hands over its
  // override data.
  const std::vector<Case> cases = {
      {"full sections", full, false, true, overrideWith({"x"}, {}), 2, 2, true},
      {"no providers or sub-rules", Json::parse(R"({"rules": ["MATCH,DIRECT"]})"), false, true,
       OverrideData{}, 1, 0, false},
      {"not a map", Json::array({1, 2}), false, true, OverrideData{}, 0, 0, false},
      {"unreadable profile", Json::object(), true, true, overrideWith({"y"}, {}), 0, 0, true},
  };
  for (const auto& c : cases) {
    state::Container container;
    setProfiles(container, {profile("p1", c.profileData)});
    ProfileOverrideStateModel before;
    before.selectedRules = {"keep"};
    // Non-default on purpose, so that an overwrite shows. "editor-own" may only give way where the
    // profile has rules of its own, while the selection "keep" must survive every case.
    before.overrideData = overrideWith({"editor-own"}, {});
    container.holder(holders::profileOverrideStateProvider).set(before);
    // Captures the case by reference; that holds because awaitTask finishes the load before the
    // iteration ends.
    auto reader = [&c](std::string id) -> QCoro::Task<Json> {
      EXPECT_EQ(id, "p1");
      if (c.throws) throw std::runtime_error("no file");
      co_return Json(c.config);
    };
    test::awaitTask(loadOverrideEditor(container, {"p1", [] { return true; }}, reader));
    const auto& s = container.read(holders::profileOverrideStateProvider);
    // ASSERT rather than EXPECT, because the lines below dereference the optional.
    ASSERT_TRUE(s.snippet.has_value()) << c.name;
    EXPECT_EQ(s.snippet->rule.size(), c.wantRules) << c.name;
    EXPECT_EQ(s.snippet->ruleProvider.size(), c.wantProviders) << c.name;
    EXPECT_EQ(s.selectedRules, std::set<std::string>{"keep"}) << c.name;
    ASSERT_TRUE(s.overrideData.has_value()) << c.name;
    // Compares against the flag, so a false row also fails if the profile's empty default replaces
    // the editor's data.
    EXPECT_EQ(stateValuesEqual(*s.overrideData, c.profileData), c.wantProfileData) << c.name;
    if (!c.wantProfileData) {
      EXPECT_EQ(s.overrideData->rule.addedRules.at(0).id, "editor-own") << c.name;
    }
  }
  // A page closed during the read changes nothing.
  state::Container container;
  // The profile has a rule and the reader succeeds, so the predicate returning false is the one
  // reason left for the snippet to stay unset.
  setProfiles(container, {profile("p1", overrideWith({"x"}, {}))});
  auto reader = [](std::string) -> QCoro::Task<Json> { co_return Json::object(); };
  test::awaitTask(loadOverrideEditor(container, {"p1", [] { return false; }}, reader));
  EXPECT_FALSE(container.read(holders::profileOverrideStateProvider).snippet.has_value());
}

TEST(OverrideEditor, DeletingTheSelectedRulesNeedsTheConfirmation) {
  struct Case {
    std::optional<bool> answer;
    std::size_t wantAdded, wantOverride, wantSelected;
  };
  // The selection takes one rule from each list. A yes removes a2 and o1 and empties the
  // selection, giving 1, 1, 0; a no and a missing answer both leave 2, 2, 2.
  for (const Case c : {Case{true, 1, 1, 0}, Case{false, 2, 2, 2}, Case{std::nullopt, 2, 2, 2}}) {
    state::Container container;
    ProfileOverrideStateModel s;
    s.overrideData = overrideWith({"a1", "a2"}, {"o1", "o2"});
    s.selectedRules = {"a2", "o1"};
    container.holder(holders::profileOverrideStateProvider).set(s);
    QStringList asked;
    test::awaitTask(confirmRuleEdit(
        container, [&](QString title, QString text) -> QCoro::Task<std::optional<bool>> {
          asked << title << text;
          co_return c.answer;
        }));
    // Holds title and text of each question in order, so equality also proves that the question
    // was put exactly once.
    EXPECT_EQ(asked, (QStringList{"Tip", "Are you sure you want to delete the selected Rule?"}));
    const auto& after = container.read(holders::profileOverrideStateProvider);
    EXPECT_EQ(after.overrideData->rule.addedRules.size(), c.wantAdded);
    EXPECT_EQ(after.overrideData->rule.overrideRules.size(), c.wantOverride);
    EXPECT_EQ(after.selectedRules.size(), c.wantSelected);
    // An empty optional compares unequal to true, so this block is entered for the yes case alone.
    if (c.answer == true) {
      EXPECT_EQ(after.overrideData->rule.addedRules[0].id, "a1");
      EXPECT_EQ(after.overrideData->rule.overrideRules[0].id, "o2");
    }
  }
}

TEST(OverrideEditor, TypePickerListsThe33TypesAndADismissKeepsTheType) {
  ASSERT_EQ(ruleActionChoices().size(), 33u);
  EXPECT_EQ(ruleActionChoices().front(), RuleAction::DOMAIN);
  EXPECT_EQ(ruleActionChoices().back(), RuleAction::MATCH);
  RuleTypeDialogState dialog;
  dialog.type = RuleAction::GEOIP;
  int redraws = 0;
  dialog.redraw = [&] { ++redraws; };
  QStringList shownLabels;
  int shownCurrent = -1;
  // Starts empty, which makes the first pick below a dismissal.
  std::optional<int> answer;
  auto choose = [&](QString title, QStringList labels,
                    int current) -> QCoro::Task<std::optional<int>> {
    EXPECT_EQ(title, "Rule name");
    shownLabels = labels;
    shownCurrent = current;
    co_return std::optional<int>(answer);
  };
  test::awaitTask(pickRuleType(dialog, choose));
  EXPECT_EQ(dialog.type, RuleAction::GEOIP);
  EXPECT_EQ(shownLabels.size(), 33);
  EXPECT_EQ(shownLabels[1], "DOMAIN-SUFFIX");
  // The picker has to hand over the position of the current type; the initial -1 would not be a
  // valid index here.
  EXPECT_EQ(shownLabels[shownCurrent], "GEOIP");
  // Index 1 is the label DOMAIN-SUFFIX checked above, so the choice maps back to the type by
  // position.
  answer = 1;
  test::awaitTask(pickRuleType(dialog, choose));
  EXPECT_EQ(dialog.type, RuleAction::DOMAIN_SUFFIX);
  answer = 99;  // out of range: kept
  test::awaitTask(pickRuleType(dialog, choose));
  EXPECT_EQ(dialog.type, RuleAction::DOMAIN_SUFFIX);
  // One redraw for each of the three picks, the dismissal and the rejected 99 included, so a
  // redraw does not mean that the type changed.
  EXPECT_EQ(redraws, 3);
}

}  // namespace
}  // namespace vusk
