// The small controller actions: the compact-window toggle and its fit to the display, the
// developer-mode switch, the tray update, the automatic system DNS follower, the package-name
// copy and closing one connection against the stand-in core.

#include <gtest/gtest.h>

#include "core/controller_actions.h"
#include "core_test_support.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "stand_in_fixture.h"
#include "state/views.h"
#include "support/log_capture.h"

namespace vusk {
namespace {

// An in-memory window behind the toggle's hooks. The mutating hooks write their result back into
// the fields, so a second toggle sees the window the first one left. The hooks capture this, so a
// FakeWindow has to outlive the toggle built from it and must not be moved meanwhile.
struct FakeWindow {
  QSizeF size;
  bool maximized = false;
  std::vector<DisplayInfo> displays;
  bool skin = false;
  bool displaysFail = false;
  QStringList calls;

  CompactWindowToggle::Hooks hooks() {
    CompactWindowToggle::Hooks h;
    h.windowSize = [this]() -> QCoro::Task<QSizeF> { co_return QSizeF(size); };
    // The corner is fixed at (100, 100). A display whose range starts at x = 0 contains it, while
    // one at x = -3000 that is 3000 wide ends before it. The case about the window's own display
    // rests on this.
    h.windowBounds = [this]() -> QCoro::Task<QRectF> { co_return QRectF(QPointF(100, 100), size); };
    h.displays = [this]() -> QCoro::Task<std::vector<DisplayInfo>> {
      // The body is a coroutine, so the exception is kept in the task and comes out when the task
      // is awaited, not when the hook is called.
      if (displaysFail) throw std::runtime_error("no screens");
      co_return std::vector<DisplayInfo>(displays);
    };
    h.isMaximized = [this]() -> QCoro::Task<bool> { co_return bool(maximized); };
    h.unmaximize = [this]() -> QCoro::Task<void> {
      calls << "unmaximize";
      // Only the flag changes. The size stays as the test set it, which is why the remembered wide
      // size can be compared with the starting 1200 x 800.
      maximized = false;
      co_return;
    };
    h.setSize = [this](QSizeF s) -> QCoro::Task<void> {
      calls << QStringLiteral("size %1x%2").arg(s.width()).arg(s.height());
      size = s;
      co_return;
    };
    h.center = [this]() -> QCoro::Task<void> {
      calls << "center";
      co_return;
    };
    h.show = [this]() -> QCoro::Task<void> {
      calls << "show";
      co_return;
    };
    h.focus = [this]() -> QCoro::Task<void> {
      calls << "focus";
      co_return;
    };
    h.skinLayoutFlag = [this] { return skin; };
    return h;
  }
};

// The second rectangle is 40 shorter than the first, like a screen with a taskbar at the bottom. A
// 300 x 300 display therefore leaves 300 x 260, the size the tiny display case expects.
DisplayInfo display(double w, double h, bool primary = true, double x = 0) {
  return {QRectF(x, 0, w, h), QRectF(x, 0, w, h - 40), primary};
}

TEST(CompactWindow, MaximisedWideWindowShrinksAndComesBack) {
  FakeWindow w;
  w.size = QSizeF(1200, 800);
  w.maximized = true;
  w.displays = {display(1920, 1080)};
  CompactWindowToggle toggle(w.hooks());
  test::awaitTask(toggle.toggleCompactWindow());
  // The exact order matters here: the window leaves the maximised state before it is resized, and
  // it is centred only once it has its new size.
  EXPECT_EQ(w.calls, (QStringList{"unmaximize", "size 400x820", "center", "show", "focus"}));
  EXPECT_EQ(toggle.rememberedWideSize(), QSizeF(1200, 800));
  w.calls.clear();
  test::awaitTask(toggle.toggleCompactWindow());
  // The first toggle cleared the maximised flag, so no second unmaximize is expected, and the size
  // comes from the remembered 1200 x 800 rather than from a default.
  EXPECT_EQ(w.calls, (QStringList{"size 1200x800", "center", "show", "focus"}));
}

TEST(CompactWindow, TargetsAndDisplayFit) {
  struct Case {
    const char* name;
    QSizeF start;
    bool skin;
    std::vector<DisplayInfo> displays;
    QSizeF want;
  };
  // Starts 400 wide expect a wide target, 900 x 680 or 1000 x 720 with the skin's layout; the
  // others expect the compact 400 x 820, cut to the display. On the 700 x 640 display the usable
  // height is 600 and the result is 520 high, 80 less. On 380 x 460 the floor wins over such a
  // margin, and on 300 x 300 the usable area wins over the floor.
  const std::vector<Case> cases = {
      {"narrow, nothing remembered", {400, 820}, false, {display(1920, 1080)}, {900, 680}},
      {"narrow with the skin's layout", {400, 820}, true, {display(1920, 1080)}, {1000, 720}},
      {"not a number counts as wide", {NAN, NAN}, false, {display(1920, 1080)}, {400, 820}},
      {"display smaller than the target", {800, 700}, false, {display(700, 640)}, {400, 520}},
      {"small display: the floor of 360 x 400", {800, 700}, false, {display(380, 460)}, {360, 400}},
      {"tiny display: never more than the screen",
       {800, 700},
       false,
       {display(300, 300)},
       {300, 260}},
      {"the window's display, not the primary",
       {800, 700},
       false,
       {display(3000, 3000, true, -3000), display(700, 640, false)},
       {400, 520}},
      {"no displays: unchanged", {800, 700}, false, {}, {400, 820}},
  };
  for (const auto& c : cases) {
    FakeWindow w;
    w.size = c.start;
    w.skin = c.skin;
    w.displays = c.displays;
    // A new toggle for each case, so no wide size remembered from an earlier case can replace the
    // default target.
    CompactWindowToggle toggle(w.hooks());
    test::awaitTask(toggle.toggleCompactWindow());
    EXPECT_EQ(w.size, c.want) << c.name;
  }
  FakeWindow failing;
  failing.displaysFail = true;
  CompactWindowToggle toggle(failing.hooks());
  // A failed display query must not fail the resize: the wanted size comes back uncut, however
  // large it is.
  EXPECT_EQ(test::awaitTask(toggle.fitWindowToDisplay(QSizeF(5000, 5000))), QSizeF(5000, 5000));
}

class ControllerActionsTest : public test::TempDirFixture {};

TEST_F(ControllerActionsTest, DeveloperModeIsWrittenOnce) {
  const auto file = tempPath("prefs.json");
  auto prefs = SharedPreferences::load(file);
  PreferencesStore store(prefs);
  SettingHolder<bool> holder(false);
  test::awaitTask(enableDeveloperMode(holder, store));
  EXPECT_TRUE(holder.value());
  // Checked through another load of the path instead of the holder, to show that the switch was
  // also stored and not just set in memory.
  EXPECT_EQ(SharedPreferences::load(file)->getBool(QStringLiteral("developer_mode")), true);
  // Removed behind its back: a second enable finds the holder on and writes nothing.
  ASSERT_TRUE(prefs->remove(QStringLiteral("developer_mode")));
  test::awaitTask(enableDeveloperMode(holder, store));
  EXPECT_FALSE(SharedPreferences::load(file)->contains(QStringLiteral("developer_mode")));
}

TEST_F(ControllerActionsTest, TrafficGoesToTheSpeedLineOnlyWhenItChanges) {
  EXPECT_EQ(traySpeedText("1 KB", "2 KB"), QStringLiteral("↓ 1 KB/s    ↑ 2 KB/s"));
  int sets = 0;
  // Starts as the zero-rate text, so the first sample of 1536 bytes differs from it and causes one
  // write.
  std::optional<QString> line = traySpeedText(std::nullopt);
  std::vector<std::optional<TrafficSample>> stored;
  TrayUpdateHooks h;
  h.storeSample = [&](const std::optional<TrafficSample>& s) { stored.push_back(s); };
  h.speedLabel = [&] { return line; };
  h.setSpeedLabel = [&](const QString& t) {
    ++sets;
    // The new text has to be readable through speedLabel again, because the next update is
    // expected to skip the write when the label already matches.
    line = t;
  };
  TrafficSample sample;
  sample.down.value = 1536;
  updateTrayState(sample, h);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(line, QStringLiteral("↓ 1.5 KB/s    ↑ 0 B/s"));
  // The same rates again: the label is not written a second time.
  updateTrayState(sample, h);
  EXPECT_EQ(sets, 1);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1]->down.value, 1536);
  // No speed line (disconnected menu): the sample is still stored, nothing is written.
  line.reset();
  updateTrayState(std::nullopt, h);
  EXPECT_EQ(sets, 1);
  ASSERT_EQ(stored.size(), 3u);
  // The missing sample is stored as missing, so the earlier rates do not linger.
  EXPECT_FALSE(stored[2].has_value());
}

TEST(TraySpeed, SampleRatesWithOneDecimalAndTheirUnits) {
  EXPECT_EQ(traySpeedText(std::nullopt), QStringLiteral("↓ 0 B/s    ↑ 0 B/s"));
  struct Case {
    std::int64_t down;
    std::int64_t up;
    const char* text;
  };
  // A unit steps up only above 1024: exactly 1024 stays in bytes, while 1025 / 1024 is about 1.001
  // and shows as 1 KB with the zero decimal dropped. 1100 / 1024 is about 1.07 and rounds to 1.1.
  for (const auto& c : std::vector<Case>{{1536, 0, "↓ 1.5 KB/s    ↑ 0 B/s"},
                                         {1024, 1025, "↓ 1024 B/s    ↑ 1 KB/s"},
                                         {2097152, 1048576, "↓ 2 MB/s    ↑ 1024 KB/s"},
                                         {1100, 5 * 1073741824LL, "↓ 1.1 KB/s    ↑ 5 GB/s"}}) {
    TrafficSample s;
    s.down.value = c.down;
    s.up.value = c.up;
    EXPECT_EQ(traySpeedText(s), QString::fromUtf8(c.text)) << c.down << " " << c.up;
  }
}

TEST_F(ControllerActionsTest, AutoSystemDnsFollowsThePair) {
  state::Container container;
  std::vector<bool> applied;
  auto& holder = container.holder(holders::autoSetSystemDnsStateProvider);
  // Set before the follower exists, so this starting pair is not expected to cause a call.
  holder.set(VM2<bool, bool>{false, true});
  AutoSystemDnsFollower follower(container, [&](bool on) -> QCoro::Task<void> {
    applied.push_back(on);
    co_return;
  });
  holder.set(VM2<bool, bool>{true, true});
  holder.set(VM2<bool, bool>{true, true});
  holder.set(VM2<bool, bool>{true, false});
  holder.set(VM2<bool, bool>{false, false});
  // Four sets give three calls. The repeated {true, true} is no change and gives none; {false,
  // false} is a changed pair and calls again, although the result was already false.
  EXPECT_EQ(applied, (std::vector<bool>{true, false, false}));
}

TEST_F(ControllerActionsTest, PackageNameCopyPutsItOnTheClipboardWithAToast) {
  // Has to exist before the copy, so that it is there to catch the toast.
  test::ToastCapture toasts;
  QString clipboard;
  copyPackageName(QStringLiteral("com.example.app"), [&](const QString& t) { clipboard = t; });
  EXPECT_EQ(clipboard, QStringLiteral("com.example.app"));
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].text, QStringLiteral("Package name copied: com.example.app"));
}

class CloseConnectionStandIn : public test::StandInFixture {};

TEST_F(CloseConnectionStandIn, ClosesOneConnectionOrGivesFalse) {
  startCore(test::standInConfig());
  EXPECT_FALSE(test::awaitTask(closeConnection(nullptr, QStringLiteral("x"))));
  // The core process is still up here; only the flag says otherwise, and that alone must give
  // false.
  running_ = false;
  EXPECT_FALSE(test::awaitTask(closeConnection(source(), QStringLiteral("x"))));
  running_ = true;
  // The id is one path segment, even with a slash or a blank in it.
  EXPECT_TRUE(test::awaitTask(closeConnection(source(), QStringLiteral("a/b c"))));
  // The reverse case: the flag still says running but the core is gone, so the failed request has
  // to end as false and not as an exception.
  core_->stop();
  EXPECT_FALSE(test::awaitTask(closeConnection(source(), QStringLiteral("x"))));
}

}  // namespace
}  // namespace vusk
