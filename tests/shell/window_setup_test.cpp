// The window set-up at start: fit, placement, the calls in order, the URL scheme.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "shell/boot/window_setup.h"
#include "startup_fixture.h"
#include "support/await.h"
#include "support/fake_window_manager.h"
#include "support/log_capture.h"

namespace vusk::shell {
namespace {

namespace fs = std::filesystem;
using vusk::test::FakeScreenRetriever;
using vusk::test::FakeWindowManager;
using vusk::test::screenDisplay;

// Bundles the fakes with records of what the set-up did outside the window: schemes registered and
// the exit code, if any. The WindowSetup from setup() points into the rig and its lambdas capture
// this, so the rig must outlive it and stay in place.
struct Rig {
  FakeWindowManager windows;
  FakeScreenRetriever screens;
  QStringList schemes;
  std::optional<int> exitCode;
  WindowSetup setup() {
    WindowSetup s;
    s.windows = &windows;
    s.screens = &screens;
    s.holdsLock = [] { return true; };
    // The replacement records the code and returns, unlike a real exit, so the code under test
    // carries on after it.
    s.exitProcess = [this](int code) { exitCode = code; };
    s.registerScheme = [this](const QString& scheme) { schemes << scheme; };
    return s;
  }
};

TEST(InitWindow, FitsTheDefaultSizeToThePrimaryDisplaysVisibleArea) {
  struct Case {
    QSizeF visible;
    bool narrow;
    QString want;
  };
  // The height leaves 80 free when the default doesn't fit: 728 gives 648 and 500 gives 420. The
  // default is 900x680, or 400x820 for the narrow window.
  const std::vector<Case> cases = {
      {{1920, 1040}, false, "setBounds:size=900x680"},
      {{1366, 728}, false, "setBounds:size=900x648"},
      {{390, 500}, false, "setBounds:size=360x420"},
      {{300, 350}, false, "setBounds:size=300x350"},  // tiny: never more than the screen
      {{1920, 1040}, true, "setBounds:size=400x820"},
  };
  for (const Case& c : cases) {
    Rig rig;
    // The full display is 40 higher than its visible area, as with a task bar. Using the full
    // height of 768 in the second case would leave room for the default 680 instead of giving 648.
    rig.screens.displays = {
        screenDisplay({0, 0}, c.visible + QSizeF(0, 40), QRectF(QPointF(0, 0), c.visible))};
    WindowSetup s = rig.setup();
    s.narrowWindow = c.narrow;
    vusk::test::awaitTask(initWindow(s));
    EXPECT_TRUE(rig.windows.calls.contains(c.want)) << rig.windows.calls.join(" | ").toStdString();
  }
  // With both display queries failing there is nothing to fit to, so the default size is used
  // unchanged.
  Rig failing;
  failing.screens.failPrimary = true;
  failing.screens.failAll = true;
  vusk::test::awaitTask(initWindow(failing.setup()));
  EXPECT_TRUE(failing.windows.calls.contains("setBounds:size=900x680"));
}

TEST(InitWindow, CallsInOrderWithCentringForTheDefaultPosition) {
  Rig rig;
  rig.screens.displays = {screenDisplay({0, 0}, {1920, 1080}, QRectF(0, 0, 1920, 1040))};
  rig.screens.cursor = {100, 100};
  // Centring uses the size the window has at that moment, not the 900x680 set later: (1920 - 800)
  // / 2 = 560 and (1040 - 600) / 2 = 220.
  rig.windows.bounds = {0, 0, 800, 600};
  // Both states are set so that each question in the expected list is followed by its undoing
  // call. Full screen is off, so its question has no follow-up.
  rig.windows.maximized = true;
  rig.windows.minimized = true;
  vusk::test::awaitTask(initWindow(rig.setup()));
  EXPECT_EQ(rig.schemes, QStringList{"tolviclient"});
  // The position is set before the wait for the window to be ready. The maximized and minimized
  // states are undone before the size is applied.
  EXPECT_EQ(rig.windows.calls,
            (QStringList{"ensureInitialized", "titleBarStyle:hidden:true", "setBounds:pos=560,220",
                         "waitUntilReadyToShow", "isFullScreen", "isMaximized", "unmaximize",
                         "isMinimized", "restore", "setBounds:size=900x680", "minimumSize:380x400",
                         "preventClose:true", "title:Tolvi"}));
}

// A saved 0,0 is treated as no saved position. Centring gives (1920 - 900) / 2 = 510 and (1080 -
// 680) / 2 = 200 on the first display. The second display ends at x = 3200, so a left of 2900 is
// pulled back to 3200 - 900 = 2300 while the top of 100 already fits.
TEST(InitWindow, SavedPositionIsRestoredOrCentredWhenItsDisplayIsGone) {
  struct Case {
    const char* name;
    double left, top;
    QString want;
  };
  // Two displays: the primary at the origin, a second to its right.
  const std::vector<Case> cases = {
      {"saved 0,0 is centred", 0, 0, "setBounds:pos=510,200"},
      {"on the second display, pulled inside", 2900, 100, "setBounds:pos=2300,100"},
      {"on no display any more", 9000, 9000, "setBounds:pos=510,200"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.screens.displays = {screenDisplay({0, 0}, {1920, 1080}),
                            screenDisplay({1920, 0}, {1280, 1024})};
    rig.screens.cursor = {5, 5};
    rig.windows.bounds = {0, 0, 900, 680};
    WindowSetup s = rig.setup();
    s.savedLeft = c.left;
    s.savedTop = c.top;
    vusk::test::awaitTask(initWindow(s));
    // The position is the third call, after initialization and the title bar style. The size is
    // asserted first because reading index 2 of a shorter list would be out of range.
    ASSERT_GE(rig.windows.calls.size(), 3) << c.name;
    EXPECT_EQ(rig.windows.calls[2], c.want)
        << c.name << " " << rig.windows.calls.join(" | ").toStdString();
  }
}

// Not holding the lock ends the process with code 0, so it isn't reported as an error. Because the
// fake exit returns, the empty lists prove that initWindow itself stops before touching the window
// or the scheme.
TEST(InitWindow, WithoutTheLockTheProcessEnds) {
  Rig rig;
  WindowSetup s = rig.setup();
  s.holdsLock = [] { return false; };
  vusk::test::awaitTask(initWindow(s));
  EXPECT_EQ(rig.exitCode, 0);
  EXPECT_TRUE(rig.windows.calls.isEmpty());
  EXPECT_TRUE(rig.schemes.isEmpty());
}

// The window's centre picks the display first, and its top left corner is tried next. From
// 1800,500 the centre is 2250,840 on the second display, so x rises to 1920 and y falls to 1024 -
// 680 = 344. From 100,1000 the centre is at y = 1340, below both, but the corner is on the first
// display, which gives y = 1040 - 680 = 360.
TEST(RestoreWindowPosition, Candidates) {
  const std::vector<QRectF> rects = {QRectF(0, 0, 1920, 1040), QRectF(1920, 0, 1280, 1024)};
  const QSizeF size(900, 680);
  // Fully inside the first display: unchanged.
  EXPECT_EQ(restoreWindowPosition({100, 100}, size, rects), QPointF(100, 100));
  // Centre on the second display: pulled onto it.
  EXPECT_EQ(restoreWindowPosition({1800, 500}, size, rects), QPointF(1920, 344));
  // Only the point on a display (the centre below every display): that display.
  EXPECT_EQ(restoreWindowPosition({100, 1000}, size, rects), QPointF(100, 360));
  // A window larger than the display: aligned to its left and top edges.
  EXPECT_EQ(restoreWindowPosition({2000, 10}, QSizeF(2000, 1200), rects), QPointF(1920, 0));
  // The right and bottom edges are outside.
  EXPECT_EQ(restoreWindowPosition({3200, 1024}, size, rects), std::nullopt);
  // With no displays there is nothing to place the window on, so the caller gets no position.
  EXPECT_EQ(restoreWindowPosition({10, 10}, size, {}), std::nullopt);
}

class UrlSchemeTest : public vusk::test::TempDirFixture {};

TEST_F(UrlSchemeTest, RegistryCommandAndDesktopEntryForTheRunningExecutable) {
  // The checks below spell the scheme out, so changing what clientUrlScheme returns breaks this
  // test.
  registerUrlProtocol(clientUrlScheme());
  const std::string exe = QCoreApplication::applicationFilePath().toStdString();
  auto command = platform::registry().getString(
      platform::RegHive::CurrentUser, "Software\\Classes\\tolviclient\\shell\\open\\command", "");
  ASSERT_TRUE(command.ok());
  // The path is quoted so that spaces in it don't split the command. Windows puts the opened URL
  // in place of %1, and the desktop entry's %u does the same on Linux.
  EXPECT_EQ(*command.value, "\"" + exe + "\" \"%1\"");
  const QString entry = test::readText(tempPath("data/applications/tolviclient.desktop"));
  EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/tolviclient;"));
  EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"%1\" %u").arg(QString::fromStdString(exe))));
}

TEST_F(UrlSchemeTest, AFailureIsOneAppLogLineAndNothingElse) {
  // A file where the applications folder should be.
  test::writeText(tempPath("data/applications"), "in the way");
  // The capture starts just before the registration, so the single line it may hold belongs to
  // that call. The text ends at the colon because the reason that follows depends on the system.
  vusk::test::AppLogCapture log;
  registerUrlProtocol(QStringLiteral("tolviclient"));
  ASSERT_EQ(log.lines().size(), 1) << log.joined().toStdString();
  EXPECT_TRUE(
      log.lines()[0].contains("[Protocol.register] scheme=tolviclient 失败 (跳过, 不影响启动): "));
}

}  // namespace
}  // namespace vusk::shell
