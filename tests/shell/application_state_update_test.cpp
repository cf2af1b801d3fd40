// The automatic update check on the real update road: the stand-in object storage serves the
// update section, the update module checks it and the dialog reaches the recording navigator.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/controller_seams.h"
#include "shell/app/app_state_parts.h"
#include "shell/app/application_state.h"
#include "shell/update/update_dialogs.h"
#include "subscription/logged_out_bootstrap.h"
#include "idle_application_parts.h"
#include "support/log_capture.h"
#include "update_fixture.h"

namespace vusk::shell {
namespace {

using vusk::test::IdleControl;
using vusk::test::IdleTimerSteps;

using vusk::test::awaitTask;



// Builds on the update road fixture, which brings the clock, the preferences, the container and
// the recording navigator, and adds the application state under test. Only the control and the
// timer steps are idle; the road is the module's own, so a check runs through it to the dialog.
class AutoCheckOnTheUpdateRoad : public update::test::UpdateRoadFixture {
 protected:
  // The base comes first because the state is built from its preferences and container. The state
  // comes last because its parts name the road and the bootstrap.
  void SetUp() override {
    UpdateRoadFixture::SetUp();
    bootstrap = std::make_unique<LoggedOutBootstrap>(BootstrapHooks{});
    road = std::make_unique<ModuleUpdateRoad>(container);
    app = std::make_unique<ApplicationState>(ApplicationState::Parts{
        clock, *prefs, container, *road, GlobalNavigator::instance(), control, *bootstrap, steps});
  }
  // The state goes before the base takes down the preferences and the container it was given.
  void TearDown() override {
    app.reset();
    // The state ended its pop-up watchers' waits; they end on the next turn of the loop.
    QCoreApplication::processEvents();
    UpdateRoadFixture::TearDown();
  }
  // Starts one throttled check and waits until it ends or pushes a route. Both ends are needed: a
  // check with an open dialog goes on running, while a skipped or failed one pushes nothing. The
  // route count is taken first so that an earlier dialog does not end the wait.
  void run() {
    const std::size_t routes = navigator.routes.size();
    app->checkForUpdatesThrottled();
    ASSERT_TRUE(update::test::spinUntil(
        [&] { return !app->updateCheckRunning() || navigator.routes.size() > routes; }));
  }
  std::optional<qint64> storedInt(const char* key) {
    return awaitTask(prefs->prefsGetInt(QString::fromLatin1(key)));
  }

  IdleControl control;
  IdleTimerSteps steps;
  std::unique_ptr<LoggedOutBootstrap> bootstrap;
  std::unique_ptr<ModuleUpdateRoad> road;
  std::unique_ptr<ApplicationState> app;
};

TEST_F(AutoCheckOnTheUpdateRoad, AnUpdateShowsTheDialogAndTheSameConfigurationIsThrottledAfter) {
  publish({{.version = "2.0.0", .url = url("/setup.exe"), .sha256 = std::string(64, 'a')}});
  run();
  ASSERT_EQ(navigator.of(QStringLiteral("updateDialog")).size(), 1u);
  const auto route = navigator.routes.back();
  EXPECT_TRUE(route->dismissible);
  EXPECT_TRUE(app->updateCheckRunning()) << "the check lasts as long as its dialog";
  // This holds only while the clock stands still between the check and this line.
  EXPECT_EQ(storedInt(prefkey::kUpdateAutoLastAt), clock.nowMs());
  EXPECT_EQ(awaitTask(prefs->prefsGetString(prefkey::kUpdateAutoSignature)),
            QStringLiteral("2.0.0|false|"));

  auto* model = route->model<update::UpdateDialogModel>();
  ASSERT_NE(model, nullptr);
  // The check waits on its dialog, so closing the dialog is what lets it finish.
  update::closeUpdateDialog(*model);
  ASSERT_TRUE(update::test::spinUntil([&] { return !app->updateCheckRunning(); }));

  // The capture starts after the first check, so the skip line found below belongs to the second.
  vusk::test::LogCapture log;
  run();
  // The navigator keeps closed routes as well, so a count still at 1 means that no second dialog
  // was pushed.
  EXPECT_EQ(navigator.routes.size(), 1u);
  EXPECT_TRUE(log.contains(QStringLiteral("跳过本次自动检查"))) << log.joined().toStdString();
}

TEST_F(AutoCheckOnTheUpdateRoad, AForcedUpdateIgnoresAFreshDismissal) {
  awaitTask(prefs->prefsSetString(QString::fromLatin1(update::prefkey::kUpdateDismissedVersion),
                                  QStringLiteral("2.0.0")));
  // The dismissal is of the very version published below and only 60 seconds old, 60'000 ms before
  // now.
  awaitTask(prefs->prefsSetInt(QString::fromLatin1(update::prefkey::kUpdateDismissedAt),
                               clock.nowMs() - 60'000));
  publish({{.version = "2.0.0", .url = url("/setup.exe"), .force = true}});
  run();
  ASSERT_EQ(navigator.of(QStringLiteral("updateDialog")).size(), 1u);
  EXPECT_FALSE(navigator.routes.back()->dismissible);
  // The forced route is asserted before the state is dereferenced below.
  ASSERT_NE(app->forcedPopupRoute(), nullptr);
  EXPECT_EQ(app->forcedPopupState()->latestVersion, QStringLiteral("2.0.0"));
}

TEST_F(AutoCheckOnTheUpdateRoad, AFailedCheckIsStoredFiveAndAHalfHoursBack) {
  // With nothing published the check has no answer to show, which is the failing case here.
  publish({});
  run();
  EXPECT_TRUE(navigator.routes.empty());
  // The time is stored earlier than the attempt really was: with a backdate of B, an attempt at
  // time T is kept as T - B.
  EXPECT_EQ(storedInt(prefkey::kUpdateAutoLastAt), clock.nowMs() - kFailedCheckBackdateMs);
  EXPECT_FALSE(awaitTask(prefs->prefsGetString(prefkey::kUpdateAutoSignature)).has_value());
}

}  // namespace
}  // namespace vusk::shell
