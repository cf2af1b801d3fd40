// The about page: the tap run of the header on the virtual clock (seven taps with gaps of at
// most 2 s turn developer mode on and store it; a longer pause starts a new run; with the mode
// already on nothing shows), the version line and the rows.

#include <gtest/gtest.h>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "screens/tools/about/about_page.h"
#include "stand_in_fixture.h"
#include "support/await.h"
#include "support/test_language.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

TEST(AboutTaps, SevenTapsWithinTwoSecondsEachTurnDeveloperModeOn) {
  struct Tap {
    Millis gap;  // since the previous tap
    AboutTapOutcome outcome;
  };
  // Exactly 2 s between taps keeps the run; 2,001 ms starts a new one.
  const Tap taps[] = {
      {0ms, {}},
      {2000ms, {}},
      {2000ms, {}},
      {2000ms, {.remaining = 3}},
      {2001ms, {}},  // the first of a new run
      {100ms, {}},
      {100ms, {}},
      {2000ms, {.remaining = 3}},
      {1ms, {.remaining = 2}},
      {1ms, {.remaining = 1}},
      {2000ms, {.enable = true}},
      {10ms, {}},  // the run starts again after the switch-on
  };
  AboutTapCounter counter;
  Millis now{5000};
  int i = 0;
  for (const Tap& t : taps) {
    now += t.gap;
    EXPECT_EQ(onAboutHeaderTap(counter, now, false), t.outcome) << "tap " << i;
    ++i;
  }
  EXPECT_EQ(counter.count, 1);
}

TEST(AboutTaps, WithDeveloperModeOnTapsAreCountedAndShowNothing) {
  AboutTapCounter counter;
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(onAboutHeaderTap(counter, Millis(i * 100), true), AboutTapOutcome{});
  EXPECT_EQ(counter.count, 20);
  EXPECT_EQ(counter.lastTap, Millis(1900));
}

TEST(AboutTaps, TheVersionLineLeavesOutAnEmptyBuildNumber) {
  EXPECT_EQ(aboutVersionLine("2.4.1", "318"), QStringLiteral("v2.4.1 (318)"));
  EXPECT_EQ(aboutVersionLine("2.4.1", ""), QStringLiteral("v2.4.1"));
}

class RecordingToasts : public ToastHost {
 public:
  bool showToastOnHost(const ToastRequest& r) override {
    shown.push_back(r.text);
    return true;
  }
  std::vector<QString> shown;
};

class AboutPageTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    test::useTestLanguage("en");
    setToastHost(&toasts);
  }
  void TearDown() override {
    setToastHost(nullptr);
    test::resetTestLanguage();
  }
  AboutSources sources() {
    PackageInfo package;
    package.version = "2.4.1";
    package.buildNumber = "318";
    return {clock,
            devMode,
            prefs,
            package,
            QStringLiteral("Windows 11 Pro 23H2 (Build 22631)"),
            QStringLiteral("Windows")};
  }

  VirtualClock clock;
  SettingHolder<bool> devMode{false};
  std::shared_ptr<SharedPreferences> shared = SharedPreferences::load(tempPath("prefs.json"));
  PreferencesStore prefs{shared};
  RecordingToasts toasts;
};

TEST_F(AboutPageTest, TheSeventhTapStoresDeveloperModeAndLaterTapsShowNothing) {
  AboutPage page(sources());
  int changes = 0;
  QObject::connect(&page, &AboutPage::developerModeChanged, [&] { ++changes; });
  for (int i = 0; i < 7; ++i) {
    clock.advance(2000ms);
    page.tapHeader();
  }
  EXPECT_TRUE(devMode.value());
  EXPECT_TRUE(page.developerMode());
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(test::spinUntil([&] { return shared->getBool("developer_mode").value_or(false); }));
  EXPECT_EQ(toasts.shown, (std::vector<QString>{
                              "Tap 3 more times to enable developer mode",
                              "Tap 2 more times to enable developer mode",
                              "Tap 1 more times to enable developer mode",
                              "Developer mode enabled",
                          }));
  toasts.shown.clear();
  for (int i = 0; i < 10; ++i) page.tapHeader();
  EXPECT_TRUE(toasts.shown.empty());
  EXPECT_TRUE(devMode.value()) << "the page never turns it off";
}

TEST_F(AboutPageTest, APauseOfMoreThanTwoSecondsStartsANewRun) {
  AboutPage page(sources());
  for (int i = 0; i < 6; ++i) page.tapHeader();
  clock.advance(2001ms);
  page.tapHeader();
  EXPECT_FALSE(devMode.value());
  EXPECT_EQ(page.tapCount(), 1);
  EXPECT_EQ(toasts.shown.back(), QStringLiteral("Tap 1 more times to enable developer mode"));
}

TEST_F(AboutPageTest, TheRowsCarryTheBuildsCoreAndTheSystemVersion) {
  AboutPage page(sources());
  EXPECT_EQ(page.versionLine(), QStringLiteral("v2.4.1 (318)"));
  EXPECT_EQ(page.headerKey(), QStringLiteral("about-header-tap"));
  const QVariantList core = page.coreRows();
  ASSERT_EQ(core.size(), 3);
  EXPECT_EQ(core[0].toMap()["value"].toString(), QStringLiteral("Mihomo"));
  EXPECT_EQ(core[1].toMap()["label"].toString(), QStringLiteral("Core Version"));
  EXPECT_EQ(core[1].toMap()["value"].toString(), QStringLiteral("v1.19.33"));
  EXPECT_EQ(core[2].toMap()["value"].toString(), QStringLiteral("Clash.Meta (clash.meta)"));
  // The core type takes a second line rather than lose its end in a narrow window.
  EXPECT_EQ(core[2].toMap()["lines"].toInt(), 2);
  const QVariantList env = page.environmentRows();
  ASSERT_EQ(env.size(), 2);
  EXPECT_EQ(env[0].toMap()["value"].toString(), QStringLiteral("Windows"));
  EXPECT_EQ(env[1].toMap()["value"].toString(),
            QStringLiteral("Windows 11 Pro 23H2 (Build 22631)"));
  EXPECT_EQ(env[1].toMap()["lines"].toInt(), 2);
  EXPECT_EQ(env[0].toMap()["lines"].toInt(), 1);
}

// The platform row names the system the client runs on: on this Linux build "Linux" over the
// distribution's own version text, never "Windows".
TEST_F(AboutPageTest, ThePlatformRowNamesTheSystemItRunsOn) {
#if defined(Q_OS_LINUX)
  EXPECT_EQ(hostPlatformName(), QStringLiteral("Linux"));
#endif
  AboutPage page({clock, devMode, prefs, PackageInfo{}, QStringLiteral("Debian GNU/Linux 12")});
  const QVariantList env = page.environmentRows();
  ASSERT_EQ(env.size(), 2);
  EXPECT_EQ(env[0].toMap()["value"].toString(), hostPlatformName());
  EXPECT_EQ(env[1].toMap()["value"].toString(), QStringLiteral("Debian GNU/Linux 12"));
}

}  // namespace
}  // namespace vusk::screens::tools
