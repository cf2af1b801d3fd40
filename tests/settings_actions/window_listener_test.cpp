// The main window's events: what minimise, restore and focus log and when rendering pauses,
// the title bar's close and Ctrl+W that hide to the tray (or quit, or do nothing while a page
// blocks leaving),
// and the geometry that moves and resizes commit.

#include "settings_actions/window_listener.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes.h"
#include "state/app_holders.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override { globalAppState() = GlobalAppState{}; }
  WindowListener& listener() {
    if (!listener_) {
      WindowListener::Hooks h;
      h.savePreferences = [this] { saves.push_back(clock.monotonic()); };
      h.devicePixelRatio = [] { return 1.5; };
      listener_ = std::make_unique<WindowListener>(container, controller, debouncer, quit, tray, h);
    }
    return *listener_;
  }
  void event(const char* name) {
    test::awaitTask(listener().onWindowEvent(QString::fromLatin1(name)));
  }
  void setMinimizeOnExit(bool on) {
    updateAppConfig(container, [on](const Config& c) {
      Config n = c;
      n.appSetting.minimizeOnExit = on;
      return n;
    });
  }

  VirtualClock clock;
  Throttler throttler{clock};
  Debouncer debouncer{clock};
  test::FakeScheduler scheduler;
  RenderPauser pauser{scheduler, throttler};
  test::FakeWindowManager wm;
  WindowController controller{wm, pauser};
  state::Container container;
  struct Tray final : TrayAvailability {
    bool available = true;
    bool systemTrayAvailable() const override { return available; }
  } tray;
  std::unique_ptr<WindowListener> listener_;
  test::AppLines log;
  // Counts the quits asked for, keeping their sources.
  struct RecordingQuit final : QuitRequests {
    int* count;
    std::vector<QuitSource> sources;
    explicit RecordingQuit(int* c) : count(c) {}
    QCoro::Task<void> requestQuit(QuitSource source) override {
      ++*count;
      sources.push_back(source);
      co_return;
    }
  };
  int quits = 0;
  RecordingQuit quit{&quits};
  std::vector<Millis> saves;
};

TEST_F(WindowEvents, MinimiseThenRestoreLogsAndPausesByTheFiveSecondRule) {
  struct Case {
    Millis restoreAfter;
    QStringList lines;
    bool pausedBeforeRestore;
  };
  const std::vector<Case> cases = {
      {4999ms, {"minimize", "restore"}, false},
      {5s, {"minimize", "pause", "restore", "resume"}, true},
      {12s, {"minimize", "pause", "restore", "resume"}, true},
  };
  for (const auto& c : cases) {
    log.lines.clear();
    event("minimize");
    clock.advance(c.restoreAfter);
    EXPECT_EQ(pauser.paused(), c.pausedBeforeRestore) << c.restoreAfter.count();
    event("restore");
    clock.advance(10s);  // a cancelled pause never fires later
    EXPECT_EQ(log.lines, c.lines) << c.restoreAfter.count();
    EXPECT_FALSE(pauser.paused());
  }
}

TEST_F(WindowEvents, FocusResumesAndIgnoredEventsDoNothing) {
  event("minimize");
  clock.advance(6s);
  log.lines.clear();
  for (const char* ignored : {"blur", "maximize", "unmaximize", "resize", "move",
                              "enter-full-screen", "leave-full-screen", "docked", "undocked"})
    event(ignored);
  EXPECT_TRUE(pauser.paused());
  EXPECT_TRUE(log.lines.isEmpty());
  event("focus");
  EXPECT_EQ(log.lines, (QStringList{"focus", "resume"}));
  EXPECT_EQ(scheduler.framesAsked, 1);
}

TEST_F(WindowEvents, CloseWithMinimizeOnExitSavesAfter600msHidesAndPausesLater) {
  setMinimizeOnExit(true);
  event("close");
  EXPECT_EQ(wm.calls, (QStringList{"hide", "skipTaskbar:true"}));
  clock.advance(599ms);
  EXPECT_TRUE(saves.empty());
  clock.advance(1ms);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0], 600ms);
  EXPECT_FALSE(pauser.paused());
  clock.advance(4400ms);
  EXPECT_TRUE(pauser.paused());
  EXPECT_EQ(quits, 0);
}

TEST_F(WindowEvents, CloseQuitsWithoutMinimizeOnExitAndDoesNothingWhileBackIsBlocked) {
  setMinimizeOnExit(false);
  event("close");
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(quit.sources, std::vector<QuitSource>{QuitSource::windowClose});
  EXPECT_TRUE(wm.calls.isEmpty());  // the window is never closed here

  setMinimizeOnExit(true);
  setAppStateField(container, &AppState::backBlock, true);
  event("close");
  clock.advance(10s);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(wm.calls.isEmpty());
  EXPECT_TRUE(saves.empty());
}

// With no notification area a hidden window could not be brought back: the close quits,
// whatever minimizeOnExit says, and says so in the log once.
TEST_F(WindowEvents, CloseWithoutATrayQuits) {
  tray.available = false;
  for (bool minimizeOnExit : {true, false}) {
    setMinimizeOnExit(minimizeOnExit);
    event("close");
  }
  EXPECT_EQ(quits, 2);
  EXPECT_EQ(quit.sources,
            (std::vector<QuitSource>{QuitSource::windowClose, QuitSource::windowClose}));
  EXPECT_TRUE(wm.calls.isEmpty());  // neither hidden nor minimised
  clock.advance(10s);
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(log.lines.filter(QStringLiteral("[tray]")).size(), 1);

  // Back blocked, the close still does nothing.
  setAppStateField(container, &AppState::backBlock, true);
  event("close");
  EXPECT_EQ(quits, 2);
}

// Ctrl+W follows the title bar's close rule but asks for a hide whatever minimizeOnExit says:
// with a tray it saves (debounced) and hides; with none it quits as the close does; while the
// current view must not be left it does nothing.
TEST_F(WindowEvents, CtrlWHidesWithATrayAndQuitsWithout) {
  struct Case {
    const char* name;
    bool tray;
    bool minimizeOnExit;
    bool backBlock;
    QStringList windowCalls;
    int quits;
    size_t saves;
  };
  const QStringList hidden{"hide", "skipTaskbar:true"};
  const std::vector<Case> cases = {
      {"tray, minimise on exit", true, true, false, hidden, 0, 1},
      {"tray, quit on exit", true, false, false, hidden, 0, 1},
      {"no tray", false, true, false, {}, 1, 0},
      {"no tray, quit on exit", false, false, false, {}, 1, 0},
      {"tray, back blocked", true, true, true, {}, 0, 0},
      {"no tray, back blocked", false, true, true, {}, 0, 0},
  };
  for (const Case& c : cases) {
    listener_.reset();
    wm.calls.clear();
    saves.clear();
    quits = 0;
    quit.sources.clear();
    tray.available = c.tray;
    setMinimizeOnExit(c.minimizeOnExit);
    setAppStateField(container, &AppState::backBlock, c.backBlock);
    test::awaitTask(listener().closeToBackground());
    clock.advance(600ms);
    EXPECT_EQ(wm.calls, c.windowCalls) << c.name;
    EXPECT_EQ(quits, c.quits) << c.name;
    if (c.quits > 0) {
      EXPECT_EQ(quit.sources, std::vector<QuitSource>{QuitSource::windowClose}) << c.name;
    }
    EXPECT_EQ(saves.size(), c.saves) << c.name;
  }
}

TEST_F(WindowEvents, MovesChangeOnlyThePositionAndResizesOnlyTheSize) {
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.windowProps = WindowProps{800, 600, 10, 20};
    return n;
  });
  wm.bounds = {300, 200, 1024, 768};
  event("moved");
  EXPECT_EQ(wm.lastRatio, 1.5);
  auto p = container.read(holders::windowSettingProvider);
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.height, 600);
  EXPECT_EQ(p.top, 200);
  EXPECT_EQ(p.left, 300);
  event("resized");
  p = container.read(holders::windowSettingProvider);
  EXPECT_EQ(p.width, 1024);
  EXPECT_EQ(p.height, 768);
  EXPECT_EQ(p.top, 200);
  EXPECT_EQ(p.left, 300);
  EXPECT_EQ(globalAppState().config.windowProps.width, 1024);

  // The same place again notifies nobody; a failing bounds read leaves the geometry as it was.
  int changes = 0;
  auto sub = container.holder(holders::configHolder).listen([&](const Config&, const Config&) {
    ++changes;
  });
  event("moved");
  EXPECT_EQ(changes, 0);
  wm.failBounds = true;
  wm.bounds = {1, 1, 1, 1};
  EXPECT_THROW(test::awaitTask(listener().onWindowEvent(QStringLiteral("moved"))),
               std::runtime_error);
  EXPECT_EQ(container.read(holders::windowSettingProvider).left, 300);
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace vusk
