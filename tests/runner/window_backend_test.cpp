/*
 * Drives the runner's backends through the same method channels the client uses.
 * ChannelWindowManager and ChannelScreenRetriever turn typed calls into hub messages, the backends
 * made by registerRunnerBackends carry them out on a QQuickWindow, and the tests read the outcome
 * from the window or through the channel again. Window events come back on the events channel and
 * are collected by name. Hub, virtual clock and window are shared by the fixture, and the backends
 * must be dropped before the window they act on.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <memory>
#include <thread>

#include "backends/backends.h"
#include "backends/runner_window.h"
#include "backends/window_manager_backend.h"
#include "foundation/window_manager_channel.h"
#include "shell/boot/window_setup.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk::runner {
namespace {

using test::awaitTask;

class WindowBackendTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    window = std::make_unique<QQuickWindow>();
    // Deliberately not 800 by 600, the size that adoption gives, so a test can tell from the size
    // whether the adoption has run.
    window->resize(300, 200);
    window->show();
    RunnerBackendParts parts;
    parts.hub = &hub;
    parts.clock = &clock;
    parts.power = &power;
    // With both switches off, the backends leave the system bus and the test process's termination
    // signals alone.
    parts.listenSystemBus = false;
    parts.catchTerminationSignal = false;
    // The member is read at each call, so once the window has been reset the backends get null
    // rather than an old pointer.
    parts.mainWindow = [this] { return window.get(); };
    parts.onRegistered = [this](const std::string& name) { order.push_back(name); };
    backends = registerRunnerBackends(std::move(parts));
    // Plays the client's end of the events channel: it notes the name of each onEvent call, or an
    // empty string where the name is missing, and answers success so that the sender gets its
    // reply.
    hub.setHandler(
        platform::channels::kWindowManagerEvents,
        [this](const std::string& method, const nlohmann::json& args, platform::MethodReply reply) {
          if (method == "onEvent") events.push_back(args.value("eventName", ""));
          reply(platform::MethodResult::success());
        });
  }
  // The backends go first, while the window they act on still exists.
  void TearDown() override {
    backends.reset();
    window.reset();
  }
  bool sawEvent(const std::string& name) const {
    return std::find(events.begin(), events.end(), name) != events.end();
  }

  // The backends are given the addresses of the hub, the clock and the power source, so these are
  // declared before them and destroyed after them.
  platform::MethodChannelHub hub;
  VirtualClock clock;
  platform::PowerEventSource power;
  std::unique_ptr<QQuickWindow> window;
  std::unique_ptr<RunnerBackends> backends;
  std::vector<std::string> order;
  std::vector<std::string> events;
  // Initialised from the hub, so it has to stay declared below it.
  ChannelWindowManager manager{hub};
};

// The order is checked twice, once as reported by the callback during registration and once as
// kept by the backends object.
TEST_F(WindowBackendTest, RegistersTheElevenBackendsInOrderWithTheirChannels) {
  EXPECT_EQ(order, kRunnerBackendOrder);
  EXPECT_EQ(backends->registered(), kRunnerBackendOrder);
  for (const char* channel : {platform::channels::kProxy, platform::channels::kScreenRetriever,
                              platform::channels::kWindowManager})
    EXPECT_TRUE(hub.hasHandler(channel)) << channel;
  // The system proxy answers on the process's registry (under this test's root).
  std::optional<platform::MethodResult> answer;
  // A call from the UI thread is answered before invoke returns, which is why the answer is
  // checked without turning the event loop.
  hub.invoke(platform::channels::kProxy, "StartProxy",
             {{"port", 7890}, {"bypassDomain", {"localhost"}}},
             [&](platform::MethodResult r) { answer = std::move(r); });
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(answer->value, true);
  // Read back through a separate SystemProxy object, so the setting must have reached the registry
  // and not just the backend's memory. Port 7890 has become the loopback address with that port.
  const auto lan = platform::SystemProxy().queryConnection();
  ASSERT_TRUE(lan.ok());
  EXPECT_TRUE(lan->flags & platform::proxyflags::kProxy);
  EXPECT_EQ(lan->proxyServer, "127.0.0.1:7890");
  // Dropping the backends must also take their handlers off the hub, which lives on and would
  // otherwise call into destroyed objects.
  backends.reset();
  EXPECT_FALSE(hub.hasHandler(platform::channels::kWindowManager));
  EXPECT_FALSE(hub.hasHandler(platform::channels::kProxy));
}

// The first call takes the client's window over: the runner's place, size and title, then the
// early redraws, the first two repeating until the third ends them at 1.5 s.
TEST_F(WindowBackendTest, FirstCallAdoptsTheWindowAndRunsTheEarlyRedraws) {
  awaitTask(manager.ensureInitialized());
  EXPECT_EQ(window->title(), QStringLiteral("Tolvi Tolvi"));
  EXPECT_EQ(window->framePosition(), QPoint(10, 10));
  EXPECT_EQ(window->size(), QSize(800, 600));
  RunnerWindow& runner = backends->window();
  EXPECT_EQ(runner.window(), window.get());
  // The adoption itself accounts for one redraw, and the timed ones are added to it.
  EXPECT_EQ(runner.redraws(), 1);
  // One millisecond short of the third redraw: seven from the 200 ms timer and two from the 600 ms
  // timer make ten with the first.
  clock.advance(Millis(1499));
  // 200, 400, ..., 1400 and 600, 1200.
  EXPECT_EQ(runner.redraws(), 1 + 7 + 2);
  EXPECT_TRUE(runner.redrawTimersRunning());
  clock.advance(Millis(1));
  EXPECT_EQ(runner.redraws(), 1 + 7 + 2 + 1);
  EXPECT_FALSE(runner.redrawTimersRunning());
  // Timers left running would add 33 redraws by 6500 ms: 25 at 200 ms steps from 1600 and 8 at 600
  // ms steps from 1800.
  clock.advance(Millis(5000));
  EXPECT_EQ(runner.redraws(), 11);
}

// The shell's own window set-up, call by call, against the offscreen window.
TEST_F(WindowBackendTest, AnswersTheShellsWindowSetUp) {
  ChannelScreenRetriever screens(hub);
  shell::WindowSetup setup;
  setup.windows = &manager;
  setup.screens = &screens;
  setup.holdsLock = [] { return true; };
  setup.registerScheme = [](const QString&) {};
  awaitTask(shell::initWindow(setup));
  // Fitted to the display and centred on its free area.
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect placed(window->framePosition(), window->size());
  // Upper limits rather than exact sizes, since a small display makes the fitted window smaller.
  EXPECT_LE(placed.width(), 900);
  EXPECT_LE(placed.height(), 680);
  EXPECT_TRUE(free.contains(placed))
      << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
  EXPECT_EQ(window->minimumSize(), QSize(380, 400));
  EXPECT_TRUE(backends->windowManager().preventClose());
  EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window->title(), QStringLiteral("Tolvi"));
}

TEST_F(WindowBackendTest, BoundsMoveOnlyTheGivenParts) {
  awaitTask(manager.setBounds(WindowBoundsChange::position(120, 80), 1.0));
  // The pixel ratio does not scale the numbers: a size set with ratio 2.0 reads back as the same
  // 640 by 480 with ratio 1.0.
  awaitTask(manager.setBounds(WindowBoundsChange::size(640, 480), 2.0));
  EXPECT_EQ(awaitTask(manager.getBounds(1.0)), (WindowBounds{120, 80, 640, 480}));
  // Only x is filled in, so y and the size must keep their earlier values: 120, 80 becomes 30, 80.
  WindowBoundsChange x;
  x.x = 30;
  awaitTask(manager.setBounds(x, 1.0));
  EXPECT_EQ(awaitTask(manager.getBounds(1.0)), (WindowBounds{30, 80, 640, 480}));
  // As with the bounds, the ratio leaves the limits alone: they stay 380 by 400, not 570 by 600.
  awaitTask(manager.setMinimumSize(1.5, 380, 400));
  EXPECT_EQ(window->minimumSize(), QSize(380, 400));
}

TEST_F(WindowBackendTest, MaximiseFullScreenAndAlwaysOnTopAreReadBack) {
  EXPECT_FALSE(awaitTask(manager.isMaximized()));
  awaitTask(manager.maximize(false));
  EXPECT_TRUE(awaitTask(manager.isMaximized()));
  awaitTask(manager.unmaximize());
  EXPECT_FALSE(awaitTask(manager.isMaximized()));
  awaitTask(manager.setFullScreen(true));
  EXPECT_TRUE(awaitTask(manager.isFullScreen()));
  awaitTask(manager.setFullScreen(false));
  EXPECT_FALSE(awaitTask(manager.isFullScreen()));
  awaitTask(manager.setAlwaysOnTop(true));
  EXPECT_TRUE(awaitTask(manager.isAlwaysOnTop()));
  awaitTask(manager.setAlwaysOnTop(false));
  EXPECT_FALSE(awaitTask(manager.isAlwaysOnTop()));
  awaitTask(manager.minimize());
  EXPECT_TRUE(awaitTask(manager.isMinimized()));
  // The state can be read back at once, but the loop is turned before the test looks for the
  // event, so one delivered through the loop is counted too.
  QCoreApplication::processEvents();
  EXPECT_TRUE(sawEvent("minimize"));
  awaitTask(manager.restore());
  EXPECT_FALSE(awaitTask(manager.isMinimized()));
  EXPECT_TRUE(sawEvent("restore"));
}

TEST_F(WindowBackendTest, HideShowAndTheTaskBarKeepTheOtherFlags) {
  // The frameless flag is set first because the task bar calls below rewrite the window's type,
  // which shares one flags value with it.
  awaitTask(manager.setTitleBarStyle(QStringLiteral("hidden"), true));
  awaitTask(manager.hide());
  EXPECT_FALSE(window->isVisible());
  awaitTask(manager.setSkipTaskbar(true));
  // Qt::Tool is the window type that stays off the task bar. The mask separates the type from the
  // hint bits, so the comparison ignores the frameless flag.
  EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Tool);
  awaitTask(manager.show(false));
  awaitTask(manager.focus());
  // This time the type changes while the window is showing, and the window must remain visible
  // through it.
  awaitTask(manager.setSkipTaskbar(false));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
}

// With prevention on, a close becomes the client's "close" event and the window stays.
TEST_F(WindowBackendTest, PreventedCloseIsAnEventForTheClient) {
  awaitTask(manager.setPreventClose(true));
  // QWindow::close returns false when the close event was refused and true when it was accepted.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(sawEvent("close"));
  // Cleared so that the "close" recorded by the refused attempt does not fail the last check.
  events.clear();
  awaitTask(manager.setPreventClose(false));
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(sawEvent("close"));
}

// The offscreen window system cannot take the pointer over, and says so; a malformed edge is
// refused before anything reaches the window.
TEST_F(WindowBackendTest, ResizingAndDraggingAreHandedToTheWindowSystem) {
  // The edge name comes with one flag per side, and a corner raises two of them.
  ResizeRequest corner{QStringLiteral("topRight"), true, false, true, false};
  // A refusal by the window system is an ordinary false, whereas a malformed request throws.
  // Dragging returns no verdict, so the next call only has to finish.
  EXPECT_FALSE(awaitTask(manager.startResizing(corner)));
  awaitTask(manager.startDragging());
  struct Case {
    ResizeRequest request;
    const char* why;
  };
  // Each row breaks one half of the request: a side is flagged under an unknown name, or a known
  // name comes with no side flagged.
  const Case bad[] = {
      {{QStringLiteral("middle"), true, false, false, false}, "an unknown edge"},
      {{QStringLiteral("top"), false, false, false, false}, "no side"},
  };
  for (const Case& c : bad)
    EXPECT_THROW(awaitTask(manager.startResizing(c.request)), WindowManagerError) << c.why;
}

TEST_F(WindowBackendTest, MalformedAndUnknownCallsAreRefused) {
  // These calls go straight to the hub, because the typed client could not send a width that is
  // text or leave the ratio out. A known method with bad arguments gives Error, and an unknown
  // method gives NotImplemented.
  struct Case {
    const char* method;
    nlohmann::json args;
    platform::MethodResult::Kind kind;
  };
  using Kind = platform::MethodResult::Kind;
  const Case cases[] = {
      {"setBounds", {{"x", 1}}, Kind::Error},  // no ratio
      {"setBounds", {{"devicePixelRatio", 1}, {"width", "wide"}}, Kind::Error},
      {"setBounds", {{"devicePixelRatio", 1}, {"width", -5}}, Kind::Error},
      {"getBounds", {{"devicePixelRatio", 0}}, Kind::Error},
      {"setPreventClose", {{"isPreventClose", "yes"}}, Kind::Error},
      {"setTitleBarStyle", {{"titleBarStyle", "fancy"}}, Kind::Error},
      {"setTitle", nlohmann::json(), Kind::Error},
      {"blink", nlohmann::json(), Kind::NotImplemented},
  };
  for (const Case& c : cases) {
    std::optional<platform::MethodResult> answer;
    hub.invoke(platform::channels::kWindowManager, c.method, c.args,
               [&](platform::MethodResult r) { answer = std::move(r); });
    // Refused calls must still be answered, or a client waiting for the reply would wait forever.
    ASSERT_TRUE(answer) << c.method;
    EXPECT_EQ(answer->kind, c.kind) << c.method << " " << c.args.dump();
  }
  // The size is no longer the fixture's 300 by 200: the window was taken over although each of the
  // calls was refused.
  EXPECT_EQ(window->size(), QSize(800, 600)) << "only the adoption changed the size";
}

// A second hub keeps these backends apart from the fixture's, which already hold the handlers on
// the first one. The missing window reaches the caller as a WindowManagerError.
TEST_F(WindowBackendTest, WithoutAWindowEveryCallFails) {
  QQuickWindow* none = nullptr;
  RunnerBackendParts parts;
  platform::MethodChannelHub other;
  parts.hub = &other;
  parts.clock = &clock;
  parts.power = &power;
  parts.listenSystemBus = false;
  parts.catchTerminationSignal = false;
  parts.mainWindow = [&none] { return none; };
  auto empty = registerRunnerBackends(std::move(parts));
  ChannelWindowManager m(other);
  EXPECT_THROW(awaitTask(m.isMaximized()), WindowManagerError);
}

// "destroy" ends the window and, with quit-on-close, the application's loop; so does the
// window's own end.
TEST_F(WindowBackendTest, DestroyingTheWindowEndsTheLoop) {
  backends->window().setQuitOnClose(true);
  // Round 0 sends "destroy" over the channel, after which the window object still exists but is
  // hidden. Round 1 can therefore delete that same object to test the second way out.
  for (int round = 0; round < 2; ++round) {
    // Runs on real time, not on the virtual clock: a loop that nobody ends stops after 5 s with
    // code 99 and fails the check instead of hanging the run.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    // Started inside the loop: the end is queued and must find the loop running.
    QTimer::singleShot(0, [this, round] {
      if (round == 0)
        hub.invoke(platform::channels::kWindowManager, "destroy", nullptr, {});
      else
        window.reset();
    });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "round " << round;
    if (round == 0) {
      EXPECT_FALSE(window->isVisible());
    }
  }
}

// A call from another thread is carried out on the window's thread and answered from there.
TEST_F(WindowBackendTest, ACallFromAnotherThreadIsAnsweredFromTheUiThread) {
  std::atomic<bool> answered{false};
  std::atomic<bool> onUiThread{false};
  std::thread caller([&] {
    hub.invoke(platform::channels::kWindowManager, "setTitle", {{"title", "elsewhere"}},
               [&](platform::MethodResult r) {
                 onUiThread = QThread::currentThread() == qApp->thread() && r.ok();
                 answered = true;
               });
  });
  // Joining before any event is processed shows that invoke does not wait for the UI thread. If it
  // did, the two threads would block each other here. For the same reason the call cannot have
  // been answered yet.
  caller.join();
  EXPECT_FALSE(answered.load());
  QCoreApplication::processEvents();
  EXPECT_TRUE(answered.load());
  EXPECT_TRUE(onUiThread.load());
  EXPECT_EQ(window->title(), QStringLiteral("elsewhere"));
}

// The expected values are taken from Qt at run time, so the test holds on whatever display it
// runs. The cursor position cannot be foreseen, so that call only has to complete.
TEST_F(WindowBackendTest, ScreensComeFromQt) {
  ChannelScreenRetriever screens(hub);
  const ScreenDisplay primary = awaitTask(screens.getPrimaryDisplay());
  QScreen* qt = QGuiApplication::primaryScreen();
  EXPECT_EQ(primary.id, qt->name());
  EXPECT_EQ(primary.size, QSizeF(qt->geometry().size()));
  EXPECT_EQ(primary.visibleRect(), QRectF(qt->availableGeometry()));
  EXPECT_EQ(primary.scaleFactor, qt->devicePixelRatio());
  EXPECT_EQ(awaitTask(screens.getAllDisplays()).size(), QGuiApplication::screens().size());
  (void)awaitTask(screens.getCursorScreenPoint());
}

}  // namespace
}  // namespace vusk::runner
