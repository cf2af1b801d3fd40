// The holders with a value of their own and the document commits: profiles removed by id, the
// debounced exit-IP counter, brightness and the platform look it follows, the brand colour
// holder's first value and the stored node-line forms.

#include "settings_actions/settings_holders.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "settings_actions/platform_brightness.h"

#include "foundation/shared_preferences.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Checks the holders through a state container, and where a value is also kept in the process-wide
// application state, checks that the two agree after a change. Time-dependent steps run on a
// virtual clock, and palette changes go through the real QGuiApplication, whose events have to be
// processed before the state follows. Listeners count notifications, so the tests also catch a
// change that is announced twice or an unchanged value that is announced at all. Process-wide
// values have to be reset before each test.
Profile profile(std::string id, std::string url) {
  Profile p;
  p.id = std::move(id);
  p.url = std::move(url);
  return p;
}

// Keeps order and duplicates, so a comparison notices both.
std::vector<std::string> ids(const std::vector<Profile>& ps) {
  std::vector<std::string> out;
  for (const auto& p : ps) out.push_back(p.id);
  return out;
}

class SettingsHolders : public test::TempDirFixture {
 protected:
  void SetUp() override {
    globalAppState() = GlobalAppState{};
    setAppUserBrandColor(std::nullopt);
  }
  state::Container container;
};

TEST_F(SettingsHolders, RemovingProfilesByIdKeepsOrderAndTheCurrentId) {
  // Two entries share the id a on purpose: removal takes every match, so a, b, a, c becomes b, c.
  setProfiles(container,
              {profile("a", ""), profile("b", "u"), profile("a", "x"), profile("c", "")});
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.currentProfileId = "a";
    return n;
  });
  int changes = 0;
  auto sub =
      container.holder(holders::profilesProvider)
          .listen([&](const std::vector<Profile>&, const std::vector<Profile>&) { ++changes; });
  removeProfileFromConfig(container, "A");  // exact text only: nothing removed, nobody notified
  removeProfileFromConfig(container, "zz");
  EXPECT_EQ(changes, 0);
  removeProfileFromConfig(container, "a");
  // Both entries go in a single commit, so listeners hear one change, not two.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ids(container.read(holders::profilesProvider)), (std::vector<std::string>{"b", "c"}));
  // The current id is left alone even though no profile carries it now; choosing another one is
  // not part of the removal.
  EXPECT_EQ(container.read(holders::currentProfileIdProvider), "a");
  EXPECT_EQ(ids(globalAppState().config.profiles), (std::vector<std::string>{"b", "c"}));
}

TEST_F(SettingsHolders, TenIncrementRequestsWithin600msRaiseTheCounterOnce) {
  VirtualClock clock;
  Debouncer debouncer(clock);
  // Requests fall at 0, 50, up to 450 ms, and the clock then stands at 500 ms. Each request
  // restarts the wait, so nothing has fired yet; another 600 ms makes 650 ms of quiet since the
  // last one, enough for a single increment.
  for (int i = 0; i < 10; ++i) {
    scheduleCheckIpNumIncrement(container, debouncer);
    clock.advance(50ms);
  }
  EXPECT_EQ(container.read(holders::checkIpNumProvider), 0);
  clock.advance(600ms);
  EXPECT_EQ(container.read(holders::checkIpNumProvider), 1);
  // The direct increment does not wait for the debouncer: it returns the new value and has already
  // written it to the application state.
  EXPECT_EQ(incrementCheckIpNum(container), 2);
  EXPECT_EQ(globalAppState().appState.checkIpNum, 2);
}

TEST_F(SettingsHolders, BrightnessFollowsThePlatform) {
  updateAppBrightness(container, Brightness::dark);
  EXPECT_EQ(container.read(holders::appBrightnessProvider), Brightness::dark);
  // No value is a valid state of its own and must replace the earlier dark.
  updateAppBrightness(container, std::nullopt);
  EXPECT_EQ(container.read(holders::appBrightnessProvider), std::nullopt);
}

QPalette paletteWithWindow(QColor window) {
  QPalette palette;
  palette.setColor(QPalette::Window, window);
  return palette;
}

// The greys 0x80 (128) and 0x7e (126) sit on either side of the middle of the range, which pins
// the boundary to within one step.
TEST(PlatformBrightness, ThePalettesWindowColourTellsTheLook) {
  const struct {
    QColor window;
    Brightness look;
  } cases[] = {
      {QColor(0xff, 0xff, 0xff), Brightness::light}, {QColor(0xef, 0xef, 0xef), Brightness::light},
      {QColor(0x80, 0x80, 0x80), Brightness::light}, {QColor(0x7e, 0x7e, 0x7e), Brightness::dark},
      {QColor(0x2a, 0x2e, 0x32), Brightness::dark},
  };
  for (const auto& c : cases)
    EXPECT_EQ(brightnessOfPalette(paletteWithWindow(c.window)), c.look)
        << c.window.name().toStdString();
}

TEST_F(SettingsHolders, TheFollowerKeepsTheStateOnTheApplicationPalette) {
  // The palette belongs to the whole application, so it is put back when the test ends. Declared
  // first, this object is destroyed last, after the follower.
  struct Restore {
    QPalette palette = QGuiApplication::palette();
    ~Restore() { QGuiApplication::setPalette(palette); }
  } restore;
  const auto usePalette = [](QColor window) {
    QGuiApplication::setPalette(paletteWithWindow(window));
    // The follower hears of a new palette through an event, so the queue has to be processed
    // before the state is read.
    QCoreApplication::processEvents();
  };
  const QColor light(0xf0, 0xf0, 0xf0), dark(0x20, 0x20, 0x20);
  usePalette(light);
  {
    PlatformBrightnessFollower follower(container);
    // The follower takes the current palette on construction; no change has to happen first.
    EXPECT_EQ(container.read(holders::appBrightnessProvider), Brightness::light);
    usePalette(dark);
    EXPECT_EQ(container.read(holders::appBrightnessProvider), Brightness::dark);
    usePalette(light);
    EXPECT_EQ(container.read(holders::appBrightnessProvider), Brightness::light);
  }
  // Once it is gone, a change of the palette no longer reaches the state.
  usePalette(dark);
  EXPECT_EQ(container.read(holders::appBrightnessProvider), Brightness::light);
}

TEST_F(SettingsHolders, BrandColourHolderStartsFromTheAppWideColour) {
  setAppUserBrandColor(0xFF112233);
  // Created after the colour was set, so its holder must take the first value from there.
  state::Container late;
  EXPECT_EQ(late.read(holders::brandColorHolder), 0xFF112233);
}

TEST_F(SettingsHolders, StoredNodeLineForms) {
  struct Case {
    std::optional<QString> text;
    // The host decides whether a text is a line at all: with an empty or non-string host the
    // result is nullopt, the same as for missing, empty or malformed text.
    std::optional<std::string> host;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral("{not json"), std::nullopt},
      {QStringLiteral("[1,2]"), std::nullopt},
      {QStringLiteral(R"({"name":"x","host":""})"), std::nullopt},
      {QStringLiteral(R"({"name":"x","host":7})"), std::nullopt},
      {QStringLiteral(R"({"name":"东京","host":"tk.example.net"})"), "tk.example.net"},
  };
  for (const auto& c : cases) {
    const auto line = decodeNodeLine(c.text);
    EXPECT_EQ(line ? std::optional(line->host) : std::nullopt, c.host)
        << c.text.value_or("<none>").toStdString();
  }
  // A non-ASCII name has to survive encoding and decoding unchanged.
  const NodeLine l{"东京", "tk.example.net"};
  const auto back = decodeNodeLine(encodeNodeLine(l));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, l.name);
}

TEST_F(SettingsHolders, NodeLineHolderLoadsOnceAndAnUnreadableValueIsTheDefault) {
  auto prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("p.json")));
  test::awaitTask(prefs->prefsSetString(QString::fromLatin1(kNodeLineKey), QStringLiteral("{bad")));
  auto holder = NodeLineNotifier::create(*prefs);
  test::awaitTask(NodeLineNotifier::loadNodeLine(holder));
  // An unreadable value still ends the load; otherwise the holder would never count as loaded.
  EXPECT_TRUE(holder->loaded());
  EXPECT_FALSE(holder->line());
  int heard = 0;
  holder->listen([&](const std::optional<NodeLine>&) { ++heard; });
  holder->take(NodeLine{"a", "h"});
  holder->take(NodeLine{"a", "h"});
  // Taking an equal line again is not a change, so the listener is called once for the two calls.
  EXPECT_EQ(heard, 1);
  // A load for a holder that is gone does nothing.
  std::weak_ptr<NodeLineNotifier> weak = holder;
  // The load takes a weak reference and so does not keep the holder alive; with this reset the
  // object is gone before the load starts.
  holder.reset();
  test::awaitTask(NodeLineNotifier::loadNodeLine(weak));
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace vusk
