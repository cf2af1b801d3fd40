/*
 * Runs the TUN switch-on, recovery and removal flows against a scripted user and a scripted
 * helper. The flow asks the client whether a helper answers on the pipe, shows a dialog if one has
 * to be installed, and lets the installer work through a fake backend. Results land in the
 * recorded dialogs and toasts and, through the hooks, in the fixture's fields, where the tests
 * read them. Dialog answers must be queued before a flow starts, and the pipe server must be up
 * beforehand or be started by the fake install.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "fake_helper.h"
#include "foundation/toasts.h"
#include "helper_client/helper_tun_gate.h"
#include "helper_client/tun_helper_flow.h"
#include "qt_print.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::SeenRequest;
using test::textReply;

// The UI kit's navigator and toast host, answering as a scripted user.
class ScriptedUi final : public RootNavigator, public ToastHost {
 public:
  // Used from the front, one for each dialog. An empty entry is a dismissed dialog, and so is an
  // empty queue, so an unexpected extra dialog is dismissed instead of hanging the test.
  std::deque<std::optional<QVariant>> answers;
  std::vector<DialogContent> dialogs;
  std::vector<ToastRequest> toasts;
  // Finishes without suspending: the answer is taken the moment the dialog is pushed, so a test
  // cannot supply it later.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    dialogs.push_back(content);
    std::optional<QVariant> answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    co_return answer;
  }
  bool showToastOnHost(const ToastRequest& request) override {
    toasts.push_back(request);
    return true;
  }
  // Uses at(), so asking for a dialog that was not shown throws and fails the test instead of
  // reading past the end.
  QString dialogText(size_t i) const {
    return dialogs.at(i).properties.value("content").toString();
  }
};

// Stands in for everything that would need elevation. It starts no process and only reports result
// codes.
class FlowBackend final : public HelperInstallBackend {
 public:
  std::function<void()> onInstall;
  // Values above 32 take the success branch of runInstallPlan. The default 42 does; the 5 used by
  // the refusal tests does not, so no marker file is written and onInstall is not called.
  int installCode = 42;
  int installs = 0;
  std::optional<QString> currentUserSid() override { return QStringLiteral("S-1-5-21-1-2-3-4"); }
  QStringList findConflictingHelperServices(uint16_t, const QString&) override { return {}; }
  platform::ElevationResult runInstallPlan(const HelperInstallPlan& plan) override {
    ++installs;
    if (installCode > 32) {
      // The stream is a temporary that closes at the end of this statement, so the file is
      // complete before onInstall runs.
      std::ofstream(plan.markerPath) << "done";
      // Runs inside the install call, so the service state and the pipe server it sets up are in
      // place before the installer gets its result.
      if (onInstall) onInstall();
    }
    return {installCode};
  }
  platform::ElevationResult runHelperDirect(const fs::path&, const QStringList&) override {
    return {31};
  }
  platform::ElevationResult runRemovalPlan(const HelperRemovalPlan&) override { return {42}; }
};

// `sc query`: running once the install plan ran.
class FlowServiceQueries final : public ServiceQueries {
 public:
  // Read anew at each query, so setting it in onInstall changes what the installer sees from then
  // on. While false, the answer is Windows error 1060, meaning that the service does not exist.
  bool running = false;
  QCoro::Task<CommandOutput> scQuery(const QString&) override {
    if (!running) co_return CommandOutput{1060, "[SC] OpenService FAILED 1060:", ""};
    co_return CommandOutput{0, "        STATE              : 4  RUNNING\n", ""};
  }
};

class TunFlowTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    loc = test::testHelperLocations(tempPath(), QStringLiteral("vuskflowHelperService"));
    fs::create_directories(loc.clientDirectory);
    std::ofstream(loc.helperExecutablePath()) << "helper";
    // The navigator and the toast host are global and now point at a member of this fixture;
    // TearDown has to undo both.
    GlobalNavigator::instance().mount(&ui);
    setToastHost(&ui);
    queries = std::make_shared<FlowServiceQueries>();
    // The 64 letters d are the same text that helperAnswer gives for /ping, which makes that
    // helper count as this client's. The recovery test answers with e instead and so gets a
    // mismatch.
    client = std::make_unique<HelperClient>(loc, clock, QString(64, u'd'), queries);
    installer = std::make_unique<HelperInstaller>(*client, backend, clock);
    TunFlowHooks hooks;
    hooks.realTunEnable = [this] { return realTun; };
    hooks.setRealTunEnable = [this](bool on) { realTun = on; };
    hooks.tunSetting = [this] { return tunSetting; };
    hooks.setTunFallback = [this](bool on) { fallback = on; };
    hooks.scheduleCoreSetup = [this] { ++setups; };
    hooks.noteTunInstallDeclined = [this] { ++declines; };
    // Changes the setting as the real store would and counts the calls, so a test can tell one
    // write from repeated ones.
    hooks.storeTunOff = [this] {
      tunSetting = false;
      ++storedOff;
    };
    // Type and message are joined with a bar, and an absent message leaves an empty text after it.
    hooks.reportIssue = [this](const QString& type, const std::optional<QString>& message) {
      reports.push_back(type + u'|' + message.value_or(QString()));
    };
    flow = std::make_unique<TunHelperFlow>(*client, *installer, clock, hooks);
  }
  void TearDown() override {
    GlobalNavigator::instance().unmount(&ui);
    setToastHost(nullptr);
  }
  // A helper on the pipe that answers `reply` to every route (ok: the protocol's answers).
  void serve(std::function<std::string(const SeenRequest&)> reply) {
    // The assignment builds the new server before it destroys the old one. A test that replaces a
    // running server therefore resets it first, so that two never share the pipe path.
    server =
        std::make_unique<test::ScriptedPipeServer>(loc.pipePath.toStdString(), std::move(reply));
    // A failed ASSERT returns only from serve, not from the test that called it.
    ASSERT_TRUE(server->ok());
  }
  static std::string helperAnswer(const SeenRequest& r) {
    if (r.target == "/ping") return textReply(200, std::string(64, 'd'));
    if (r.target == "/version") return textReply(200, "14");
    return textReply(200, "ok");
  }
  template <typename T>
  T drive(QCoro::Task<T> task) {
    return test::driveTask(std::move(task), clock, 300s);
  }

  HelperLocations loc;
  VirtualClock clock;
  ScriptedUi ui;
  FlowBackend backend;
  std::shared_ptr<FlowServiceQueries> queries;
  std::unique_ptr<HelperClient> client;
  std::unique_ptr<HelperInstaller> installer;
  std::unique_ptr<TunHelperFlow> flow;
  std::unique_ptr<test::ScriptedPipeServer> server;
  // TUN starts as wanted in the settings but not yet in force, the state in which an install may
  // be offered.
  bool realTun = false, tunSetting = true, fallback = false;
  int setups = 0;
  int declines = 0;
  int storedOff = 0;
  std::vector<QString> reports;
};

// The service query would still say that no service exists here; a helper that answers properly on
// the pipe is enough to skip dialog and install.
TEST_F(TunFlowTest, RunningHelperSwitchesTunOnSilently) {
  serve(helperAnswer);
  EXPECT_TRUE(drive(flow->enableTunOnWindows(true)));
  EXPECT_TRUE(realTun);
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_TRUE(ui.toasts.empty());
  EXPECT_EQ(backend.installs, 0);
}

TEST_F(TunFlowTest, ConfirmedInstallTurnsTunOn) {
  // The helper appears only as a result of the install. Had it been served earlier, the flow would
  // have found it and shown no dialog.
  backend.onInstall = [this] {
    queries->running = true;
    serve(helperAnswer);
  };
  ui.answers = {QVariant(true)};
  EXPECT_TRUE(drive(flow->enableTunOnWindows(true)));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].properties.value("title").toString(), "Install TUN component");
  EXPECT_TRUE(ui.dialogText(0).startsWith("TUN mode needs a small system service"));
  // One toast announces the work and a second one reports its end.
  ASSERT_EQ(ui.toasts.size(), 2u);
  EXPECT_EQ(ui.toasts[0].text, "Installing the TUN component, please wait…");
  EXPECT_EQ(ui.toasts[1].text, "TUN component installed");
  EXPECT_TRUE(realTun);
  EXPECT_FALSE(fallback);
  EXPECT_EQ(declines, 0);
}

TEST_F(TunFlowTest, ControllerGateSharesOneRunAndReportsTheTunInForce) {
  backend.onInstall = [this] {
    queries->running = true;
    serve(helperAnswer);
  };
  ui.answers = {QVariant(true)};
  HelperTunGate gate(*flow);
  // Two callers in the same turn: one dialog, one install, the same answer.
  QCoro::Task<bool> first = gate.installHelperOnce(true);
  // Called before the first task is driven, so it joins the run in progress. Only one answer is
  // queued; a second run would have its dialog dismissed.
  QCoro::Task<bool> second = gate.installHelperOnce(true);
  EXPECT_TRUE(gate.pending());
  EXPECT_TRUE(drive(std::move(first)));
  EXPECT_TRUE(drive(std::move(second)));
  EXPECT_FALSE(gate.pending());
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(backend.installs, 1);
  EXPECT_TRUE(realTun);
  // A refused install still ends without an error: the caller goes on with TUN off.
  realTun = false;
  // Has just the two hooks that read and write the real TUN state, so the flow also has to work
  // with the others left empty.
  TunHelperFlow refusing(*client, *installer, clock,
                         {.realTunEnable = [this] { return realTun; },
                          .setRealTunEnable = [this](bool on) { realTun = on; }});
  HelperTunGate refusingGate(refusing);
  // Takes away the helper that the first half installed; with it still answering, no install would
  // be needed and nothing could be refused.
  server.reset();
  queries->running = false;
  backend.onInstall = nullptr;
  backend.installCode = 5;
  ui.answers = {QVariant(true)};
  // True here as well, although the install was refused. The result says that the run is over, not
  // that TUN is on; realTun tells that.
  EXPECT_TRUE(drive(refusingGate.installHelperOnce(true)));
  EXPECT_FALSE(realTun);
}

TEST_F(TunFlowTest, RefusedPromptKeepsTunOffForTheRun) {
  backend.installCode = 5;
  ui.answers = {QVariant(true)};
  EXPECT_FALSE(drive(flow->enableTunOnWindows(true)));
  // This flag belongs to the flow object and blocks further attempts in the same run, as the
  // second call below shows.
  EXPECT_TRUE(flow->installFailedThisRun());
  ASSERT_EQ(ui.toasts.size(), 2u);
  EXPECT_EQ(ui.toasts[1].kind, ToastKind::error);
  EXPECT_EQ(ui.toasts[1].text,
            "TUN mode requires administrator authorization, which was denied, so TUN is off.");
  // The fallback is set here, while a successful install leaves it false.
  EXPECT_TRUE(fallback);
  // The refusal is kept: the next start does not ask again, and the controller is told.
  EXPECT_EQ(declines, 1);
  EXPECT_EQ(storedOff, 1);
  EXPECT_FALSE(tunSetting);
  // Again in the same run: nothing shown, nothing installed, still off.
  const size_t dialogs = ui.dialogs.size(), toasts = ui.toasts.size();
  // No answer is queued any more, but a dialog would still be recorded, so the unchanged counts
  // prove that the flow gave up before asking.
  EXPECT_FALSE(drive(flow->enableTunOnWindows(true)));
  EXPECT_EQ(ui.dialogs.size(), dialogs);
  EXPECT_EQ(ui.toasts.size(), toasts);
  EXPECT_EQ(backend.installs, 1);
}

// A "no" to the install dialog is the user's cancel: told as one (not as a refused
// authorisation), TUN stored off so that no start asks on its own, and the next time the user
// turns TUN on the dialog comes again.
TEST_F(TunFlowTest, DecliningTheDialogIsACancelThatAsksAgainNextTime) {
  ui.answers = {QVariant(false)};
  EXPECT_FALSE(drive(flow->enableTunOnWindows(true)));
  EXPECT_EQ(backend.installs, 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  ASSERT_EQ(ui.toasts.size(), 1u);
  EXPECT_EQ(ui.toasts[0].text, "Install TUN component: Canceled");
  EXPECT_NE(ui.toasts[0].kind, ToastKind::error);
  EXPECT_EQ(storedOff, 1);
  EXPECT_FALSE(tunSetting);
  EXPECT_FALSE(realTun);
  // This is the difference from a refused authorization: the flag stays clear, so the same flow
  // object may show the dialog again below.
  EXPECT_FALSE(flow->installFailedThisRun());
  EXPECT_EQ(declines, 1);
  // Turned on again: asked again, and this time installed.
  backend.onInstall = [this] {
    queries->running = true;
    serve(helperAnswer);
  };
  ui.answers = {QVariant(true)};
  EXPECT_TRUE(drive(flow->enableTunOnWindows(true)));
  EXPECT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(backend.installs, 1);
  // Both counts still stand at 1 from the cancel; a successful install adds to neither.
  EXPECT_EQ(storedOff, 1);
  EXPECT_EQ(declines, 1);
}

// The texts come from the hook in the user's language, the cancel's too.
TEST_F(TunFlowTest, EveryTextOfTheRoadComesFromTheTextHook) {
  TunFlowHooks hooks;
  // Puts the key in brackets, so a text that bypassed the hook would show up without them.
  hooks.text = [](const QString& key) { return QStringLiteral("[") + key + u']'; };
  TunHelperFlow translated(*client, *installer, clock, hooks);
  ui.answers = {QVariant(false)};
  EXPECT_FALSE(drive(translated.enableTunOnWindows(true)));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].properties.value("title").toString(), "[tunInstallTitle]");
  EXPECT_EQ(ui.dialogText(0), "[tunInstallMessageWindows]");
  ASSERT_EQ(ui.toasts.size(), 1u);
  // The toast is built from two looked-up texts, the dialog title and the word for the cancel,
  // with a colon between them.
  EXPECT_EQ(ui.toasts[0].text, "[tunInstallTitle]: [impCanceled]");
}

TEST_F(TunFlowTest, PeerReasonsChangeTheRoad) {
  // Something does answer on the pipe, but it rejects the client with 403 and gives the reason in
  // a header. That reason selects the dialog text.
  serve([](const SeenRequest&) {
    return textReply(403, "", "text/plain", "x-vusk-helper-reject: user_mismatch\r\n");
  });
  ui.answers = {std::nullopt};  // dismissed
  EXPECT_FALSE(drive(flow->enableTunOnWindows(true)));
  EXPECT_TRUE(ui.dialogText(0).startsWith("The TUN component is registered to another user"));
  // Frees the pipe path before the next server is created on it.
  server.reset();
  serve([](const SeenRequest&) {
    return textReply(403, "", "text/plain", "x-vusk-helper-reject: session0\r\n");
  });
  // A new flow starts with its own clear failure flag, and its only hook records the reports.
  TunHelperFlow fresh(*client, *installer, clock,
                      {.reportIssue = [this](const QString& t, const std::optional<QString>& m) {
                        reports.push_back(t + u'|' + m.value_or(QString()));
                      }});
  // Emptied so that index 0 below is the dialog of the second reason.
  ui.dialogs.clear();
  EXPECT_FALSE(drive(fresh.enableTunOnWindows(true)));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_TRUE(
      ui.dialogText(0).startsWith("This app is running in a Windows system service session"));
  EXPECT_EQ(reports.back(), "tun_helper_install_failed|windows|peer_session0");
  // Neither reason leads to an install. In the session 0 case the run still counts as failed, so
  // this flow will not try again.
  EXPECT_EQ(backend.installs, 0);
  EXPECT_TRUE(fresh.installFailedThisRun());
}

TEST_F(TunFlowTest, RecoveryDialogUntilAnswered) {
  // An installed helper that no longer answers for this client.
  fs::create_directories(loc.appDataDirectory);
  // The stored text of 64 letters a makes the helper look installed before. Together with a /ping
  // answer that does not match the client, this calls for recovery instead of a first install.
  std::ofstream(loc.helperAuthFilePath()) << std::string(64, 'a');
  serve([](const SeenRequest& r) {
    return r.target == "/ping" ? textReply(200, std::string(64, 'e')) : textReply(200, "ok");
  });
  ui.answers = {std::nullopt};
  drive(flow->recoverTunHelperOnConnect());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].properties.value("title").toString(), "Update TUN component");
  // A dismissed dialog does not count as shown, so the next connect asks again.
  EXPECT_FALSE(flow->recoveryPromptShown());
  ui.answers = {QVariant(true)};
  drive(flow->recoverTunHelperOnConnect());
  EXPECT_EQ(ui.dialogs.size(), 2u);
  EXPECT_TRUE(flow->recoveryPromptShown());
  // The yes is remembered for the install, and the flow schedules one core setup.
  EXPECT_TRUE(flow->installPreConfirmed());
  EXPECT_EQ(setups, 1);
  // After an answer the recovery stays quiet, so the dialog count remains 2.
  drive(flow->recoverTunHelperOnConnect());
  EXPECT_EQ(ui.dialogs.size(), 2u);
}

TEST_F(TunFlowTest, RemovalFromTheSettings) {
  // The caller hears of the start only once the user has confirmed.
  int started = 0;
  ui.answers = {QVariant(true)};
  // The result has three states: true for a finished removal, and no value when the user did not
  // confirm, as in the second call.
  EXPECT_EQ(drive(flow->confirmAndUninstallTunHelper([&started] { ++started; })), true);
  EXPECT_EQ(started, 1);
  // A removal sets the same flag as a failed install, so this run does not offer the component
  // again right after the user removed it.
  EXPECT_TRUE(flow->installFailedThisRun());
  ASSERT_EQ(ui.toasts.size(), 1u);
  EXPECT_EQ(ui.toasts[0].text, "TUN component removed");
  ui.answers = {QVariant(false)};
  EXPECT_EQ(drive(flow->confirmAndUninstallTunHelper([&started] { ++started; })), std::nullopt);
  EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace vusk
