// The main shell's tabs and navigation: which tab a location marks, which branch a tab shows,
// what a press does on the current tab and on another one, the Logs tab following log capture
// and the developer mode, the way home when it goes away while open, and the glass mode.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "foundation/state/state_container.h"
#include "main_shell_navigation.h"
#include "screens/home/nav/shell_model.h"
#include "screens/home/nav/shell_tabs.h"
#include "state/app_holders.h"
#include "support/test_language.h"

namespace vusk::screens::home {
namespace {

// A table of location, Logs flag and expected tab position. It pins three choices: a nested page
// marks its parent ("/mine/invite" gives 2), a query string does not matter ("/plans?planId=3"
// gives 1), and "/logs" counts as tab 3 only while the flag is on. A location that belongs to no
// tab, such as "/login", gives 0 and not -1.
TEST(ShellTabs, LocationsMarkTheirTab) {
  struct Case {
    const char* location;
    bool logs;
    int tab;
  };
  const Case cases[] = {
      {"/", false, 0},
      {"/docs", true, 0},
      {"/subscription", true, 0},
      {"/plans", false, 1},
      {"/plans?planId=3", true, 1},
      {"/mine", false, 2},
      {"/mine/invite", false, 2},
      {"/logs", true, 3},
      {"/logs", false, 0},
      {"/login", true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tabIndexForLocation(QString::fromLatin1(c.location), c.logs), c.tab)
        << c.location << " logs " << c.logs;
}

TEST(ShellTabs, TabsBranchesAndPathsFollowTheLogsTab) {
  test::useTestLanguage("en");
  const std::vector<ShellTab> three = shellTabs(false);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].label, QStringLiteral("Home"));
  EXPECT_EQ(three[1].label, QStringLiteral("Plans"));
  EXPECT_EQ(three[2].label, QStringLiteral("User Center"));
  EXPECT_EQ(three[2].path, QStringLiteral("/mine"));
  const std::vector<ShellTab> four = shellTabs(true);
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[3].label, QStringLiteral("Logs"));
  EXPECT_TRUE(four[3].selectedIcon.isEmpty()) << "the Logs tab has one icon for both states";
  for (const ShellTab& t : four) EXPECT_FALSE(t.icon.isEmpty());

  // Tab positions and branch numbers are two different scales. No tab shows branch 2, so User
  // Center is tab 2 but branch 3, and Logs is tab 3 but branch 4.
  EXPECT_EQ(tabBranchIndices(false), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(tabBranchIndices(true), (std::vector<int>{0, 1, 3, 4}));
  // The argument is a tab position. 3 has a path only while Logs is shown, and 4, though a valid
  // branch number, is past the end even then.
  EXPECT_EQ(tabPath(3, false), std::nullopt);
  EXPECT_EQ(tabPath(3, true), QStringLiteral("/logs"));
  EXPECT_EQ(tabPath(4, true), std::nullopt);
  EXPECT_EQ(tabPath(-1, true), std::nullopt);
  EXPECT_EQ(shownTabIndex(-1), 0);
  EXPECT_EQ(shownTabIndex(2), 2);
  test::resetTestLanguage();
}

using shelltest::RecordingNavigation;

// Each test builds its shell as a local, so the shell dies before the container, navigation and
// notifiers it was built on. That order matters: the location subscription clears the watcher
// through a pointer to navigation.
class MainShellModelTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
  // Copies the current settings and changes one field, so the rest keep their values when the
  // whole struct is set again.
  void setLogCapture(bool on) {
    AppSettingProps s = container.read(holders::appSettingProvider);
    s.logCapture = on;
    container.holder(holders::appSettingProvider).set(s);
  }
  // Call this after setting `navigation.here` when a test must start elsewhere than "/". The
  // recorder holds a single watcher, so a second live shell would take the location updates away
  // from the first.
  std::unique_ptr<MainShellModel> makeShell() {
    return std::make_unique<MainShellModel>(
        MainShellParts{container, navigation, developerMode, glassMode});
  }
  state::Container container;
  RecordingNavigation navigation;
  DeveloperModeNotifier developerMode{false};
  LiquidGlassModeNotifier glassMode{LiquidGlassMode::standard};
};

TEST_F(MainShellModelTest, TheCurrentTabFollowsTheLocation) {
  auto shell = makeShell();
  EXPECT_EQ(shell->currentIndex(), 0);
  // The spy starts after construction, so the count below covers the one move alone.
  QSignalSpy changed(shell.get(), &MainShellModel::changed);
  navigation.moveTo(QStringLiteral("/mine/invite"));
  EXPECT_EQ(shell->currentIndex(), 2);
  EXPECT_EQ(shell->location(), QStringLiteral("/mine/invite"));
  EXPECT_EQ(changed.count(), 1);
  navigation.moveTo(QStringLiteral("/plans"));
  EXPECT_EQ(shell->currentIndex(), 1);
  EXPECT_EQ(shell->tabsForView().size(), 3);
}

// A language switch relabels the bar at once, whichever tab is open.
TEST_F(MainShellModelTest, ALanguageSwitchRelabelsTheBarAtOnce) {
  navigation.here = QStringLiteral("/mine");
  auto shell = makeShell();
  // Reads the tabs afresh at each call, so the same lambda serves before and after the switch.
  const auto labels = [&] {
    QStringList out;
    for (const QVariant& tab : shell->tabsForView()) out << tab.toMap().value("label").toString();
    return out;
  };
  EXPECT_EQ(labels(), (QStringList{"Home", "Plans", "User Center"}));
  QSignalSpy changed(shell.get(), &MainShellModel::changed);
  test::useTestLanguage("ja");
  EXPECT_GE(changed.count(), 1);
  // The expected labels come from the message lookup, so a reworded translation does not break the
  // test. The check after it is needed because a lookup that fell back to English on both sides
  // would compare equal here.
  EXPECT_EQ(labels(),
            (QStringList{lookupMessage("Home", "xboardHome"), lookupMessage("Plans", "xboardPlans"),
                         lookupMessage("User Center", "userCenter")}));
  EXPECT_NE(labels().front(), QStringLiteral("Home"));
}

// The recorder's `showBranchStart` only notes the branch and leaves the location alone, while `go`
// also moves it and wakes the shell. So after `select(2)` the location is still "/mine/invite",
// and after `select(0)` it is "/", which makes the next `select(0)` a press on the current tab.
TEST_F(MainShellModelTest, PressingTheCurrentTabResetsItsBranchAndAnotherGoesToItsPath) {
  navigation.here = QStringLiteral("/mine/invite");
  auto shell = makeShell();
  // User Center again from "/mine/invite": back to the branch's first page.
  shell->select(2);
  EXPECT_EQ(navigation.branchStarts, (std::vector<int>{3}));
  EXPECT_TRUE(navigation.gone.empty());

  shell->select(0);
  EXPECT_EQ(navigation.gone, (std::vector<QString>{QStringLiteral("/")}));
  shell->select(0);
  EXPECT_EQ(navigation.branchStarts, (std::vector<int>{3, 0})) << "Home again: the home branch";
  shell->select(2);
  EXPECT_EQ(navigation.gone.back(), QStringLiteral("/mine"));

  // A stale bar's Logs press while the tab is hidden, and an index of no tab: nothing.
  navigation.gone.clear();
  // Both records are emptied so that the checks below speak for the three ignored presses alone.
  navigation.branchStarts.clear();
  shell->select(3);
  shell->select(7);
  shell->select(-1);
  EXPECT_TRUE(navigation.gone.empty());
  EXPECT_TRUE(navigation.branchStarts.empty());
}

// The location stays "/logs" while the flags change, so the step from tab 0 to tab 3 comes from
// the flag and not from a move.
TEST_F(MainShellModelTest, TheLogsTabNeedsLogCaptureAndTheDeveloperMode) {
  auto shell = makeShell();
  developerMode.set(true);
  EXPECT_FALSE(shell->logsEnabled()) << "developer mode alone shows no Logs tab";
  navigation.moveTo(QStringLiteral("/logs"));
  EXPECT_EQ(shell->currentIndex(), 0) << "a hidden Logs tab: \"/logs\" marks Home";
  setLogCapture(true);
  EXPECT_TRUE(shell->logsEnabled());
  EXPECT_EQ(shell->tabs().size(), 4u);
  EXPECT_EQ(shell->currentIndex(), 3);
  EXPECT_TRUE(navigation.gone.empty()) << "turning a flag on moves nobody";
  // Logs is the current tab by now, so the press resets branch 4 and does not go to "/logs".
  shell->select(3);
  EXPECT_EQ(navigation.branchStarts, (std::vector<int>{4}));
}

TEST_F(MainShellModelTest, TheLogsTabGoingAwayWhileOpenLeadsHome) {
  setLogCapture(true);
  developerMode.set(true);
  navigation.here = QStringLiteral("/logs");
  auto shell = makeShell();
  ASSERT_EQ(shell->currentIndex(), 3);

  // Sending the user home calls `go`, which moves the recorder and runs the watcher within the
  // same call, so the index can be read at once.
  developerMode.set(false);
  EXPECT_EQ(navigation.gone, (std::vector<QString>{QStringLiteral("/")}));
  EXPECT_EQ(shell->currentIndex(), 0);
  EXPECT_EQ(shell->tabs().size(), 3u);
  // On again: the tab comes back, the user stays where they are.
  developerMode.set(true);
  EXPECT_EQ(navigation.gone.size(), 1u);
  EXPECT_EQ(shell->tabs().size(), 4u);

  // Log capture going off on "/logs" does the same; elsewhere it moves nobody.
  navigation.moveTo(QStringLiteral("/logs"));
  // `gone` is never cleared in this test: one entry from the developer mode, a second from here,
  // and still two after the change on "/plans". `moveTo` adds none, so the entries are the shell's
  // own requests.
  setLogCapture(false);
  EXPECT_EQ(navigation.gone.size(), 2u);
  EXPECT_EQ(navigation.gone.back(), QStringLiteral("/"));
  setLogCapture(true);
  navigation.moveTo(QStringLiteral("/plans"));
  setLogCapture(false);
  EXPECT_EQ(navigation.gone.size(), 2u);
  EXPECT_EQ(navigation.here, QStringLiteral("/plans"));
}

// With the mode off, only `glassOn` and the mode's name are pinned, not the quality.
TEST_F(MainShellModelTest, TheGlassModePicksTheFrameAndTheQuality) {
  auto shell = makeShell();
  EXPECT_TRUE(shell->glassOn());
  EXPECT_EQ(shell->glassModeName(), QStringLiteral("standard"));
  EXPECT_EQ(shell->glassQuality(), QStringLiteral("standard"));
  glassMode.set(LiquidGlassMode::ultra);
  EXPECT_EQ(shell->glassQuality(), QStringLiteral("ultra"));
  glassMode.set(LiquidGlassMode::off);
  EXPECT_FALSE(shell->glassOn());
  EXPECT_EQ(shell->glassModeName(), QStringLiteral("off"));
}

// The empty watcher shows that the location subscription ended with the shell. For the other
// sources the check is indirect: a listener left behind would run on a destroyed object when the
// values below change.
TEST_F(MainShellModelTest, AGoneShellHearsNothingMore) {
  auto shell = makeShell();
  shell.reset();
  EXPECT_FALSE(navigation.watcher);
  developerMode.set(true);
  setLogCapture(true);
  glassMode.set(LiquidGlassMode::off);
  SUCCEED() << "no listener of the gone shell ran";
}

// This notifier is shared by the whole program, unlike the fixture's own, so the last line puts
// back the standard mode that the first check relies on.
TEST(LiquidGlassModeNotifier, StartsStandardAndTakesTheStartValue) {
  EXPECT_EQ(liquidGlassModeNotifier().value(), LiquidGlassMode::standard);
  setLiquidGlassStartMode(LiquidGlassMode::ultra);
  EXPECT_EQ(liquidGlassModeNotifier().value(), LiquidGlassMode::ultra);
  setLiquidGlassStartMode(LiquidGlassMode::standard);
}

}  // namespace
}  // namespace vusk::screens::home
