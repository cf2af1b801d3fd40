// The version check against the stand-in object storage (the update section of the remote
// configuration) and the stand-in panel (its version call through the SDK), and the settings
// page's manual check through its hooks.

#include "core/controller_seams.h"
#include "panel/board_sdk.h"
#include "panel/token_manager.h"
#include "panel_api/commerce/payment_state.h"
#include "platform/credential_store.h"
#include "settings_actions/settings_actions.h"
#include "shell/update/update_settings_hooks.h"
#include "support/log_capture.h"
#include "testbed/panel/panel_server.h"
#include "update_fixture.h"

namespace vusk::update::test {
namespace {

using vusk::test::awaitTask;

// Base of the tests here: check() runs one whole version check to its end on the fixture's
// container and hands back the state that check left there. Tests first publish a remote
// configuration, then call check(), then assert on the state, the log or the panel's request
// record. A second publish and check in the same test reuses the container, so it also shows that
// the new result replaces the old one.
class UpdateCheck : public UpdateRoadFixture {
 protected:
  UpdateCheckState check() {
    awaitTask(checkForUpdate(container));
    return updateCheckState(container);
  }
};

TEST_F(UpdateCheck, RemoteEntryWithNotesDigestAndMinimumVersion) {
  publish({{.platform = "Win64",
            .version = "1.6.0",
            .url = url("/setup.exe"),
            .sha256 = std::string(64, 'c')}},
          "1.5.0", "Faster start");
  const UpdateCheckState s = check();
  // The check has ended, so the busy flag must be down again beside the result.
  EXPECT_FALSE(s.isChecking);
  EXPECT_TRUE(s.hasUpdate);
  EXPECT_EQ(s.currentVersion, QStringLiteral("1.0.0"));
  EXPECT_EQ(s.latestVersion, QStringLiteral("1.6.0"));
  EXPECT_EQ(s.updateUrl, QString::fromStdString(url("/setup.exe")));
  EXPECT_EQ(s.sha256, QString(64, u'c'));
  EXPECT_EQ(s.releaseNotes, QStringLiteral("Faster start"));
  EXPECT_TRUE(s.forceUpdate);  // the running version is below the minimum
  EXPECT_FALSE(s.errorKind);
  EXPECT_FALSE(panelVersionKnown());  // the panel was not asked
  EXPECT_EQ(panel.asked, 0);

  // The minimum alone does not force an update that has no link.
  publish({{.version = "1.6.0", .url = ""}}, "1.5.0");
  // The running 1.0.0 is still below the minimum 1.5.0, so the empty link is what keeps the
  // forcing off.
  EXPECT_FALSE(check().forceUpdate);
}

// Here even the latest 1.6.0 is below the minimum 2.0.0: installing it would not satisfy the
// minimum, so a forced dialog could never be satisfied. The update is still offered as an optional
// one.
TEST_F(UpdateCheck, AMinimumAboveTheLatestIsReportedAndForcesNothing) {
  vusk::test::LogCapture log;
  publish({{.version = "1.6.0", .url = url("/setup.exe")}}, "2.0.0");
  const UpdateCheckState s = check();
  EXPECT_TRUE(s.hasUpdate);
  EXPECT_FALSE(s.forceUpdate);
  EXPECT_TRUE(log.contains(
      QStringLiteral("OSS update 配置矛盾: min_version(2.0.0) > latest.version(1.6.0)")));
}

TEST_F(UpdateCheck, FailuresEndInTheStateWithTheirKind) {
  storage.putPlain("/config.json",
                   StorageServer::remoteConfig("xboard", {"https://panel.example"}));
  // Putting the file in storage changes only what the server holds. The refresh has to finish
  // before the check, or the check would look at the configuration loaded earlier.
  awaitTask(config->refreshBoardConfig());
  UpdateCheckState s = check();
  EXPECT_EQ(s.errorKind, UpdateCheckFailure::noUpdateConfig);
  EXPECT_EQ(s.errorMessage, QStringLiteral("OSS 配置已加载但不包含 update 字段"));
  EXPECT_FALSE(s.hasUpdate);

  // The update section exists now but holds an android entry alone, so the failure moves from "no
  // update section" to "no entry for this platform".
  publish({{.platform = "android", .version = "9.0", .url = url("/a.apk")}});
  s = check();
  EXPECT_EQ(s.errorKind, UpdateCheckFailure::noPlatformInfo);
  EXPECT_EQ(s.errorMessage, QStringLiteral("OSS update 字段里没有 windows 的版本"));

  // No BoardConfig at all: an unexpected failure, with the friendly text.
  board::setProcessBoardConfig(nullptr);
  s = check();
  EXPECT_EQ(s.errorKind, UpdateCheckFailure::unknown);
  EXPECT_FALSE(s.forceUpdate);
  // The message is optional and the next line dereferences it, so the test has to stop here when
  // it is empty.
  ASSERT_TRUE(s.errorMessage);
  EXPECT_FALSE(s.errorMessage->isEmpty());
}

TEST_F(UpdateCheck, AConfigurationThatNeverLoadsFailsAfterThirtySeconds) {
  // This configuration is installed but never told to load, so the check can only wait for it.
  board::BoardConfig idle(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  board::setProcessBoardConfig(&idle);
  // The wait is allowed 31 seconds, one more than the 30-second limit, so the check reaches its
  // own timeout before the test gives up.
  awaitTask(checkForUpdate(container), clock, std::chrono::seconds(31),
            std::chrono::milliseconds(500));
  const UpdateCheckState s = updateCheckState(container);
  EXPECT_EQ(s.errorKind, UpdateCheckFailure::configNotReady);
  EXPECT_EQ(s.errorMessage, QStringLiteral("OSS 配置在 30 秒内未加载完成（网络不通？）"));
}

// The panel road through the SDK against the stand-in panel.
class UpdateCheckWithPanel : public UpdateCheck {
 protected:
  // SetUp has initialised the SDK before a check can run, so both waits finish at once.
  struct ReadySdk final : panel_api::SdkReadiness {
    QCoro::Task<void> ensureSdkReady(board::SdkReadyLogTexts) override { co_return; }
    QCoro::Task<void> waitForSdkReady() override { co_return; }
  };

  // Order matters: the listener must exist before its address goes to the SDK, and the SDK is
  // initialised before the version source is built on it. Setting the delegate last connects the
  // fixture's panel to that source.
  void SetUp() override {
    UpdateCheck::SetUp();
    panelListener = panelServer.addHttp("panel");
    panelServer.addUser({.email = "u@example.com", .password = "pw"});
    board::BoardSdkDeps deps{.clock = &systemClock(), .credentials = &creds, .prefs = prefs.get()};
    awaitTask(sdk.initializeBoardSdk(QString::fromStdString(panelListener.baseUrl()),
                                     QStringLiteral("/api/v1"), {}, {}, {},
                                     QStringLiteral("xboard"), deps));
    source = std::make_unique<SdkPanelVersionSource>(readiness, sdk, systemClock());
    panel.delegate = source.get();
  }
  // The SDK is released while its server still runs, and the base fixture goes last. The guard
  // covers a SetUp that ended before the SDK was initialised.
  void TearDown() override {
    if (sdk.isInitialized()) sdk.releaseBoardSdkResources(false);
    panelServer.stop();
    UpdateCheck::TearDown();
  }
  // Stores a token issued by the server directly, with no login request. The account must already
  // be known to the server, which SetUp sees to.
  void signIn() {
    awaitTask(sdk.tokenManager()->saveToken(
        QString::fromStdString(panelServer.issueAuth("u@example.com"))));
  }
  void panelAnnounces(const std::string& version) {
    panelServer.setAppVersion(
        {{"windows_version", version}, {"windows_download_url", url("/panel-setup.exe")}});
  }

  // Members are destroyed in reverse order, so the source goes before the readiness and SDK it was
  // built from, and the SDK before its credential store. Keep this order when adding members.
  testbed::PanelServer panelServer;
  testbed::ListenerInfo panelListener;
  platform::MemoryCredentialStore creds;
  board::BoardSdk sdk;
  ReadySdk readiness;
  std::unique_ptr<SdkPanelVersionSource> source;
};

TEST_F(UpdateCheckWithPanel, ATieKeepsTheRemoteEntryAndANewerPanelVersionWins) {
  signIn();
  vusk::test::LogCapture log;
  // The last argument brings the panel into the check. Both sides will offer 2.0.0, and on equal
  // versions the remote entry stays, with its link, digest and notes.
  publish({{.version = "2.0.0", .url = url("/oss-setup.exe"), .sha256 = std::string(64, 'd')}}, "",
          "Remote notes", "panel");
  panelAnnounces("2.0.0");
  UpdateCheckState s = check();
  EXPECT_EQ(s.updateUrl, QString::fromStdString(url("/oss-setup.exe")));
  EXPECT_EQ(s.releaseNotes, QStringLiteral("Remote notes"));
  EXPECT_EQ(panelVersionKnown(), true);
  EXPECT_TRUE(log.contains(QStringLiteral("来源=OSS")));

  // 2.0.1 is above 2.0.0, so the panel wins. The leading "V" is dropped before the version reaches
  // the state.
  panelAnnounces("V2.0.1");
  s = check();
  EXPECT_EQ(s.latestVersion, QStringLiteral("2.0.1"));
  EXPECT_EQ(s.updateUrl, QString::fromStdString(url("/panel-setup.exe")));
  // The winner's fields are taken as a set: the remote notes and digest do not carry over to the
  // panel's version.
  EXPECT_EQ(s.releaseNotes, QString());
  EXPECT_FALSE(s.sha256);  // the panel gives no digest: "Update Now" will use the browser
  EXPECT_FALSE(s.forceUpdate);
  EXPECT_TRUE(log.lines().last().endsWith(QStringLiteral("发现新版本: 2.0.1")));
  EXPECT_TRUE(log.contains(QStringLiteral("来源=面板")));
  // The version request identifies the user by the subscription token, not by the sign-in token
  // saved in signIn().
  EXPECT_EQ(panelServer.log().last("/client/app/getVersion")->queryValue("token"),
            panelServer.subscriptionToken("u@example.com"));
}

TEST_F(UpdateCheckWithPanel, SignedOutWithoutEntriesThereIsNoVersion) {
  publish({}, "", "", "panel");
  const UpdateCheckState s = check();
  EXPECT_EQ(s.errorKind, UpdateCheckFailure::noPlatformInfo);
  EXPECT_EQ(s.errorMessage, QStringLiteral("OSS 和面板里都没有 windows 的版本"));
  // Three outcomes are told apart: empty when the panel was not asked, true when it gave a
  // version, and false, as here, when it was consulted without one.
  EXPECT_EQ(panelVersionKnown(), false);
  // Without a sign-in the version request is not even sent.
  EXPECT_EQ(panelServer.log().count("/client/app/getVersion"), 0u);
}

TEST_F(UpdateCheckWithPanel, APanelThatFailsLeavesTheRemoteEntry) {
  signIn();
  vusk::test::LogCapture log;
  // The fault hits the subscription lookup, so the panel road fails although the version call
  // itself has no fault set.
  panelServer.setFault("/user/getSubscribe", testbed::Fault::json(500, "down"));
  publish({{.version = "2.0.0", .url = url("/oss-setup.exe")}}, "", "", "panel");
  const UpdateCheckState s = check();
  EXPECT_TRUE(s.hasUpdate);
  EXPECT_EQ(s.updateUrl, QString::fromStdString(url("/oss-setup.exe")));
  EXPECT_EQ(panelVersionKnown(), false);
  EXPECT_TRUE(log.contains(QStringLiteral("读面板版本号失败,只用 OSS: ")));
}

// The settings page's "Check for updates" through the hooks.
class ManualCheck : public UpdateCheck {
 protected:
  // SettingsActions needs a control to be built; this one ignores every command and reports no
  // connection.
  struct IdleControl final : SettingsControl {
    void applyProfile(bool) override {}
    QCoro::Task<void> runApplyProfile(bool) override { co_return; }
    void setTunEnabled(bool) override {}
    void scheduleCoreSetup() override {}
    bool isVpnConnected() override { return false; }
  };
  std::unique_ptr<SettingsActions> actions() {
    SettingsActionHooks hooks;
    installUpdateHooks(hooks, container);
    return std::make_unique<SettingsActions>(
        container, *prefs, clock, control, []() -> ControllerClient* { return nullptr; }, hooks);
  }
  IdleControl control;
};

TEST_F(ManualCheck, AnUpdateOpensTheDialogThroughTheHook) {
  publish({{.version = "2.0.0", .url = url("/setup.exe"), .force = true}});
  // The temporary SettingsActions lives until the end of this full expression, so it is still
  // there while awaitTask drives its coroutine.
  awaitTask(actions()->checkForUpdatesManually());
  const auto routes = navigator.of(QStringLiteral("updateDialog"));
  ASSERT_EQ(routes.size(), 1u);
  auto* dialog = routes[0]->model<UpdateDialogModel>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->state().latestVersion, QStringLiteral("2.0.0"));
  EXPECT_TRUE(dialog->forced());
  EXPECT_FALSE(dialog->showLater());
  EXPECT_FALSE(routes[0]->dismissible);  // a forced update cannot be dismissed
  EXPECT_EQ(dialog->title(), QStringLiteral("Important Update"));
  dialog->requestClose();
  // Runs the events the close has posted while the fixture's objects still exist.
  QCoreApplication::processEvents();
}

TEST_F(ManualCheck, NoUpdateOrAFailureOpensNothing) {
  vusk::test::ToastCapture toasts;
  // The published version equals the running 1.0.0, and an equal version is not an update.
  publish({{.version = "1.0.0", .url = url("/setup.exe")}});
  awaitTask(actions()->checkForUpdatesManually());
  board::setProcessBoardConfig(nullptr);
  awaitTask(actions()->checkForUpdatesManually());
  EXPECT_TRUE(navigator.routes.empty());
  // Comparing the whole list checks the order too, and that each of the two runs showed exactly
  // one toast.
  EXPECT_EQ(toasts.texts(),
            (QStringList{QStringLiteral("You're on the latest version"),
                         QStringLiteral("Couldn't check for updates. Please try again later.")}));
  SettingsActionHooks hooks;
  installUpdateHooks(hooks, container);
  EXPECT_EQ(hooks.sanitizeErrorText(QStringLiteral("plain words")), QStringLiteral("plain words"));
}

}  // namespace
}  // namespace vusk::update::test
