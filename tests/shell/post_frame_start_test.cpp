// The post-frame start on the virtual clock: the start markers, the automatic-connect decision,
// the init steps with their soft failures, the two dialogs that end the app, the core-start
// hooks, and the geo databases' atomic copy.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <deque>
#include <future>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "shell/app/geo_install.h"
#include "shell/app/post_frame_start.h"
#include "shell/app/start_markers.h"
#include "shell/update/update_check.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;

// Runs the app's start sequence against fakes: steps add words to one list, a navigator gives
// scripted answers and assets live in memory, so whole runs can be compared as ordered lists.
// Markers in the preferences and settings in the container decide what a run does, so the looping
// tests set them again for each case. The hooks handed over during the init steps are kept and
// called later by hand. The last group reuses the same fixture to copy database files into a
// temporary folder and looks at what is left there.
const QString kResumeKey = QString::fromLatin1(update::prefkey::kResumeVpnAfterUpdate);
const QString kWakeKey = QStringLiteral("vusk_wake_recovery_inflight_v1");

// Records every step in order; each answer is set by the test.
class RecordingSteps : public StartSteps {
 public:
  // The comma operator runs log() first and then yields true, so reattaching succeeds in these
  // tests.
  bool reattachControllerWithNavigator() override { return log("reattach"), true; }
  void listenPowerChannel() override { log("power"); }
  void openLogFile() override { log("logFile"); }
  void startQuickAuthCheck() override { log("quickAuth"); }
  void startAppLinks() override { log("appLinks"); }
  void checkForUpdatesThrottled() override { log("updateCheck"); }
  void startNoticePopups() override { log("notices"); }
  void installFrameworkErrorHook() override { log("errorHook"); }
  void installCoreStartHooks(std::function<void(int, std::optional<int>)> mixedPort,
                             std::function<void(bool)> tunFallback) override {
    log("coreHooks");
    mixedPortHook = std::move(mixedPort);
    tunFallbackHook = std::move(tunFallback);
  }
  void updateTray(const TrayState& state) override {
    log("tray");
    trayStates.push_back(state);
  }
  // This query and those for the data folder, the session and the version add no word, so the
  // expected lists don't depend on how often they are asked.
  bool isCoreRunning() override { return coreRunning; }
  void startCoreLogStream() override { log("coreLogStream"); }
  QString appDataDir() override { return dataDir; }
  QCoro::Task<void> reapplyCurrentProfile() override {
    log("reapply");
    // Thrown after the word is logged, so "reapply" is in the list even when the step fails. The
    // coroutine stores the error and the caller meets it on awaiting the task.
    if (failReapply) throw std::runtime_error("apply boom");
    co_return;
  }
  void requestLoggedOutBootstrap() override { log("loggedOutBootstrap"); }
  bool vpnSessionActive() override { return sessionActive; }
  QString runningVersion() override { return QStringLiteral("2.0.0+20"); }
  QCoro::Task<void> updateStatus(bool connect) override {
    log(connect ? "connect" : "disconnect");
    co_return;
  }
  void scheduleCheckIpNumIncrement() override { log("checkIp"); }
  std::optional<QCoro::Task<void>> syncAutolaunch(bool enabled) override {
    log(enabled ? "autolaunch:on" : "autolaunch:off");
    // With no failure asked for, the answer is nullopt, meaning there is no task to await. A
    // failing call still returns normally, and its error comes out when the task is awaited.
    if (failAutolaunch) return failingTask();
    return std::nullopt;
  }
  void runAutoUpdateOnce() override { log("profilesUpdate"); }
  bool hasWindow() override { return true; }
  void showMainWindow() override { log("show"); }
  void hideMainWindow() override { log("hide"); }
  void recoverTunHelperOnConnect() override { log("tunCheck"); }
  QCoro::Task<void> requestQuit(QuitSource source) override {
    // The request is noted and nothing ends, so the code under test carries on after asking to
    // quit and the test can count the requests.
    quits.push_back(source);
    co_return;
  }
  QString preferencesFilePath() override { return prefsFile; }
  bool lastTunEnableFellBack() override { return false; }

  static QCoro::Task<void> failingTask() {
    // The co_return below is not reached, but it makes this function a coroutine. Without it the
    // error would hit the caller of syncAutolaunch() directly instead of travelling in the task.
    throw std::runtime_error("launch at login refused");
    co_return;
  }
  void log(const char* step) { steps << QString::fromLatin1(step); }
  bool has(const char* step) const { return steps.contains(QString::fromLatin1(step)); }

  QStringList steps;
  std::vector<TrayState> trayStates;
  std::vector<QuitSource> quits;
  // Both hooks are empty until installCoreStartHooks() has run. Calling an empty std::function
  // throws std::bad_function_call, so the hook tests go through runInitSteps() first.
  std::function<void(int, std::optional<int>)> mixedPortHook;
  std::function<void(bool)> tunFallbackHook;
  bool coreRunning = true;
  bool sessionActive = false;
  bool failReapply = false;
  bool failAutolaunch = false;
  QString dataDir;
  QString prefsFile;
};

// Answers each dialog with the next scripted value (none: dismissed).
class AnsweringNavigator : public RootNavigator {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                  bool dismissible) override {
    shown.push_back(content);
    barrierDismissible.push_back(dismissible);
    std::optional<QVariant> answer;
    if (!answers.empty()) {
      // The answer is taken when the dialog is pushed and the task finishes without waiting, so a
      // test has to fill the queue before it calls the code that asks.
      answer = answers.front();
      answers.pop_front();
    }
    co_return answer;
  }
  std::deque<std::optional<QVariant>> answers;
  std::vector<DialogContent> shown;
  std::vector<bool> barrierDismissible;
};

// Assets held in memory; a name may deliver only part of its bytes and then fail.
class MemoryAssets : public GeoAssets {
 public:
  // Gives half the bytes, then reports a read error.
  class BreakingDevice : public QIODevice {
   public:
    // The device opens itself, because QIODevice refuses to read from a device that is not open.
    explicit BreakingDevice(QByteArray bytes) : bytes_(std::move(bytes)) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    // Claims that more is to come, so a reader that loops on atEnd() goes on to meet the error
    // instead of taking half the bytes for the whole file.
    bool atEnd() const override { return false; }

   protected:
    qint64 readData(char* data, qint64 max) override {
      // With 600,000 bytes, 300,000 are handed out over as many calls as the reader needs, and
      // each call after that returns -1. An empty array fails on the first read.
      const qint64 half = bytes_.size() / 2;
      if (pos_ >= half) {
        setErrorString(QStringLiteral("device vanished"));
        return -1;
      }
      // Capped by both the caller's buffer and the rest of the first half, so the copy below
      // overruns neither.
      const qint64 n = std::min(max, half - pos_);
      std::memcpy(data, bytes_.constData() + pos_, static_cast<size_t>(n));
      pos_ += n;
      return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

   private:
    QByteArray bytes_;
    qint64 pos_ = 0;
  };

  std::unique_ptr<QIODevice> open(const QString& name) override {
    // Noted before the lookup, so the list tells which names were asked for, including those that
    // give null.
    opened << name;
    if (!files.contains(name)) return nullptr;
    if (breaking.contains(name)) return std::make_unique<BreakingDevice>(files.value(name));
    auto buffer = std::make_unique<QBuffer>();
    // The data goes in before open(), since QBuffer doesn't accept new data while it is open.
    buffer->setData(files.value(name));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
  }
  QMap<QString, QByteArray> files;
  QSet<QString> breaking;
  QStringList opened;
};

class PostFrameStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This state outlives a fixture, so it goes back to its defaults before each test; otherwise
    // one test's values would reach the next.
    globalAppState() = GlobalAppState{};
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
    steps.dataDir = QString::fromStdString((root / "appdata").string());
    // A different file from the one the fixture's own store loads, so a test can break or delete
    // it without touching that store.
    steps.prefsFile = QString::fromStdString((root / "broken_prefs.json").string());
    GlobalNavigator::instance().mount(&navigator);
    start =
        std::make_unique<PostFrameStart>(PostFrameParts{clock, *prefs, container, steps, assets});
  }
  void TearDown() override {
    // The start object goes while its navigator is still mounted. The unmount must follow, because
    // the global instance lives on after this fixture's navigator is destroyed.
    start.reset();
    GlobalNavigator::instance().unmount(&navigator);
  }
  void settings(const std::function<void(AppSettingProps&)>& change) {
    updateAppConfig(container, [&](const Config& c) {
      // The current config arrives as const, so the change is made on a copy, which then becomes
      // the new value.
      Config next = c;
      change(next.appSetting);
      return next;
    });
  }
  void storeString(const QString& key, const QString& value) {
    test::awaitTask(prefs->prefsSetString(key, value));
  }
  bool stored(const QString& key) {
    return test::awaitTask(prefs->prefsGetString(key)).has_value();
  }
  // A resume marker of `version` stamped `ageMs` before now.
  QString marker(const QString& version, qint64 ageMs) {
    // The format is version, bar, milliseconds. A negative age puts the stamp in the future: -1000
    // gives a time one second ahead of the virtual clock.
    return version + u'|' + QString::number(clock.nowMs() - ageMs);
  }

  // Declared first and therefore destroyed last, after the store whose file lies in this folder.
  test::TempRoot root;
  VirtualClock clock;
  std::unique_ptr<PreferencesStore> prefs;
  state::Container container;
  RecordingSteps steps;
  AnsweringNavigator navigator;
  // Shared ownership, because a running copy holds its own share of the assets and may outlast the
  // first owner.
  std::shared_ptr<MemoryAssets> assets = std::make_shared<MemoryAssets>();
  std::unique_ptr<PostFrameStart> start;
};

// ---- the resume marker ----

TEST(ResumeMarkerTest, ResumesOnlyAFreshMarkerOfAnotherVersion) {
  const std::int64_t stampMs = 1'767'225'600'000;
  // Stamps are stored in milliseconds but ages are compared in microseconds, which lets the cases
  // step 1 us past a limit.
  const std::int64_t stampUs = stampMs * 1000;
  const QString stamp = QString::number(stampMs);
  struct Case {
    const char* name;
    QString stored;
    QString running;
    std::int64_t nowUs;
    bool resumes;
  };
  // Both ends of the window count as fresh: age 0 and an age of exactly kResumeMarkerMaxAgeUs. An
  // age of -1 us or 1 us over the maximum is refused. The 17-digit stamp fits a 64-bit integer,
  // but times 1000 it would be about 1e20, beyond the limit of about 9.2e18, and has to give
  // false.
  const Case cases[] = {
      {"exactly 6 h old", "1.9.0+19|" + stamp, "2.0.0+20", stampUs + kResumeMarkerMaxAgeUs, true},
      {"just written", "1.9.0+19|" + stamp, "2.0.0+20", stampUs, true},
      {"1 us older than 6 h", "1.9.0+19|" + stamp, "2.0.0+20", stampUs + kResumeMarkerMaxAgeUs + 1,
       false},
      {"stamped in the future", "1.9.0+19|" + stamp, "2.0.0+20", stampUs - 1, false},
      {"same version", "2.0.0+20|" + stamp, "2.0.0+20", stampUs + 1000, false},
      {"nothing before the bar", "|" + stamp, "2.0.0+20", stampUs + 1000, false},
      {"no bar", "1.9.0+19", "2.0.0+20", stampUs + 1000, false},
      {"non-numeric after the bar", "1.9.0+19|soon", "2.0.0+20", stampUs + 1000, false},
      {"beyond the range of times", "1.9.0+19|99999999999999999", "2.0.0+20", stampUs, false},
      {"no running version", "1.9.0+19|" + stamp, "", stampUs + 1000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseResumeMarker(c.stored, c.running, c.nowUs), c.resumes) << c.name;
}

TEST_F(PostFrameStartTest, EveryResumeMarkerIsGoneAfterItWasRead) {
  // The first value alone may resume. The others have the running version, a stamp one second
  // ahead, no version, and no number. Reading uses the marker up whatever the answer, so one
  // update can't cause two resumes.
  const QString values[] = {marker("1.9.0+19", 1000), marker("2.0.0+20", 1000),
                            marker("1.9.0+19", -1000), QStringLiteral("|123"),
                            QStringLiteral("1.9.0+19|x")};
  for (const QString& v : values) {
    storeString(kResumeKey, v);
    const bool resumes =
        test::awaitTask(readResumeAfterUpdate(*prefs, clock, QStringLiteral("2.0.0+20")));
    EXPECT_EQ(resumes, v == values[0]) << v.toStdString();
    EXPECT_FALSE(stored(kResumeKey)) << v.toStdString();
  }
  // A marker of another type answers false and goes too.
  test::awaitTask(prefs->prefsSetInt(kResumeKey, 5));
  EXPECT_FALSE(test::awaitTask(readResumeAfterUpdate(*prefs, clock, QStringLiteral("2.0.0+20"))));
  EXPECT_FALSE(test::awaitTask(prefs->prefsGetInt(kResumeKey)).has_value());
}

// ---- the automatic-connect decision ----

TEST_F(PostFrameStartTest, DecisionFollowsSessionThenLeftoverThenAutoRunThenResume) {
  struct Case {
    const char* name;
    bool session, leftover, autoRun, resume;
    bool connects;
  };
  // The mixed rows prove the order, since each holds sources that disagree. In the first the
  // session connects although a leftover is stored; in the second the leftover disconnects
  // although autoRun and a fresh resume marker both ask to connect.
  const Case cases[] = {
      {"active session beats everything", true, true, false, false, true},
      {"wake leftover beats autoRun and resume", false, true, true, true, false},
      {"autoRun", false, false, true, false, true},
      {"resume after an update", false, false, false, true, true},
      {"nothing", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    steps.steps.clear();
    steps.sessionActive = c.session;
    settings([&](AppSettingProps& s) { s.autoRun = c.autoRun; });
    // Markers are written when a case wants them and not removed otherwise. That works because
    // every decision clears both, as the checks at the end of the loop confirm.
    if (c.leftover) storeString(kWakeKey, QStringLiteral("7|1767225000000"));
    if (c.resume) storeString(kResumeKey, marker("1.9.0+19", 60'000));
    test::awaitTask(start->decideAutoConnect());
    // Not connecting is an active step too: it asks for the disconnected status and then bumps the
    // check-IP counter, which a connecting start doesn't do here.
    const QStringList expected =
        c.connects ? QStringList{QStringLiteral("connect")}
                   : QStringList{QStringLiteral("disconnect"), QStringLiteral("checkIp")};
    EXPECT_EQ(steps.steps, expected) << c.name;
    // Gone even where the marker didn't decide, as in the first row. Left behind, it would block a
    // later start that has no active session.
    EXPECT_FALSE(stored(kWakeKey)) << c.name;
    EXPECT_FALSE(stored(kResumeKey)) << c.name;
  }
}

TEST_F(PostFrameStartTest, LeftoverBlocksOneStartOnly) {
  settings([](AppSettingProps& s) { s.autoRun = true; });
  storeString(kWakeKey, QStringLiteral("7|1767225000000"));
  test::AppLogCapture log;
  test::awaitTask(start->decideAutoConnect());
  EXPECT_TRUE(log.contains(QStringLiteral("上次唤醒恢复中途退出")));
  // autoRun is still on and the first call has removed the marker, so this one connects. The list
  // isn't cleared in between and shows both outcomes in a row.
  test::awaitTask(start->decideAutoConnect());
  EXPECT_EQ(steps.steps, (QStringList{QStringLiteral("disconnect"), QStringLiteral("checkIp"),
                                      QStringLiteral("connect")}));
}

// ---- the init steps ----

TEST_F(PostFrameStartTest, SilentLaunchAtLoginKeepsTheWindowHiddenAndSkipsTheTunCheck) {
  struct Case {
    bool autoLaunch, silentLaunch;
    const char* window;
    bool tunCheck;
  };
  // Hiding needs both flags; silentLaunch without autoLaunch still shows the window. The tun check
  // goes with showing it.
  const Case cases[] = {
      {true, true, "hide", false}, {true, false, "show", true}, {false, true, "show", true}};
  for (const Case& c : cases) {
    steps.steps.clear();
    settings([&](AppSettingProps& s) {
      s.autoLaunch = c.autoLaunch;
      s.silentLaunch = c.silentLaunch;
    });
    test::awaitTask(start->runInitSteps());
    EXPECT_TRUE(steps.has(c.window)) << c.autoLaunch << c.silentLaunch;
    EXPECT_EQ(steps.has("tunCheck"), c.tunCheck) << c.autoLaunch << c.silentLaunch;
  }
}

TEST_F(PostFrameStartTest, InitStepsRunInOrderAndMarkTheAppInitialised) {
  test::awaitTask(start->runInitSteps());
  // With default settings nothing asks to connect, so the decision appears as "disconnect" and
  // "checkIp". It sits after the profile is applied and before the launch-at-login step.
  EXPECT_EQ(steps.steps, (QStringList{"coreHooks", "errorHook", "tray", "reapply",
                                      "loggedOutBootstrap", "disconnect", "checkIp",
                                      "autolaunch:off", "profilesUpdate", "show", "tunCheck"}));
  EXPECT_TRUE(container.read(holders::appStateHolder).isInit);
}

TEST_F(PostFrameStartTest, AFailedOptionalStepIsLoggedAndTheAppIsInitialisedAllTheSame) {
  // The two failures end differently. A failed profile is logged and the run goes on to the
  // connect decision, while a failed launch-at-login task skips what follows it in its block,
  // including showing the window.
  steps.failAutolaunch = true;
  steps.failReapply = true;
  test::AppLogCapture log;
  test::awaitTask(start->runInitSteps());
  EXPECT_TRUE(log.contains(QStringLiteral("[_initCore] applyProfile 失败: apply boom")));
  EXPECT_TRUE(
      log.contains(QStringLiteral("[init] 可选步骤失败(不挡启动): launch at login refused")));
  // The rest of the guarded block is skipped, the connect decision ran before it.
  EXPECT_TRUE(steps.has("disconnect"));
  EXPECT_FALSE(steps.has("show"));
  EXPECT_TRUE(container.read(holders::appStateHolder).isInit);
}

TEST_F(PostFrameStartTest, FirstFrameStartRunsOnceInOrder) {
  // Switched off so that the last check can tell that the start itself turns it back on.
  settings([](AppSettingProps& s) { s.openLogs = false; });
  test::awaitTask(start->onFirstFrameInit(true));
  // The repeat must add nothing. If it ran again, "power" would be counted twice.
  test::awaitTask(start->onFirstFrameInit(true));
  const QStringList before{"reattach", "power", "logFile", "quickAuth", "coreHooks"};
  // Compares the head and, below, the last three steps; the init steps in between have their own
  // order test.
  EXPECT_EQ(steps.steps.mid(0, before.size()), before);
  EXPECT_EQ(steps.steps.mid(steps.steps.size() - 3),
            (QStringList{"appLinks", "updateCheck", "notices"}));
  EXPECT_EQ(steps.steps.count(QStringLiteral("power")), 1);
  EXPECT_TRUE(container.read(holders::appSettingProvider).openLogs);
}

// ---- disclaimer and failed preferences ----

TEST_F(PostFrameStartTest, DisclaimerAnsweredOtherThanAgreeQuits) {
  struct Case {
    const char* name;
    std::optional<QVariant> answer;
    bool quits;
  };
  // Agreeing has to stay the last case, because the check after the loop needs the accepted flag
  // it leaves behind.
  const Case cases[] = {{"exit", QVariant(false), true},
                        {"closed without an answer", std::nullopt, true},
                        {"agree", QVariant(true), false}};
  for (const Case& c : cases) {
    steps.quits.clear();
    navigator.shown.clear();
    // Reset for each case, since an accepted disclaimer would bring up no dialog and the scripted
    // answer would stay in the queue.
    settings([](AppSettingProps& s) { s.disclaimerAccepted = false; });
    navigator.answers = {c.answer};
    test::awaitTask(start->showDisclaimerIfNeeded());
    ASSERT_EQ(navigator.shown.size(), 1u) << c.name;
    EXPECT_FALSE(navigator.barrierDismissible[0]) << c.name;
    const QVariantList actions =
        navigator.shown[0].properties.value(QStringLiteral("actions")).toList();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].toMap().value("label").toString(), QStringLiteral("Exit"));
    EXPECT_EQ(actions[1].toMap().value("label").toString(), QStringLiteral("Agree"));
    // Comparing the whole vector also catches a second quit request, which a search for the reason
    // would miss.
    EXPECT_EQ(steps.quits,
              c.quits ? std::vector<QuitSource>{QuitSource::disclaimer} : std::vector<QuitSource>{})
        << c.name;
    EXPECT_EQ(container.read(holders::appSettingProvider).disclaimerAccepted, !c.quits) << c.name;
  }
  // Accepted: no dialog at all.
  navigator.shown.clear();
  test::awaitTask(start->showDisclaimerIfNeeded());
  EXPECT_TRUE(navigator.shown.empty());
}

TEST_F(PostFrameStartTest, FailedPreferenceStoreQuitsWhateverTheAnswer) {
  for (const bool clear : {true, false}) {
    // Written anew in each pass, because the pass that answers true has the file deleted.
    QFile f(steps.prefsFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{broken");
    f.close();
    steps.quits.clear();
    // A store built on a null pointer plays the failed load, so this test doesn't depend on how
    // broken text is parsed.
    PreferencesStore broken(std::shared_ptr<SharedPreferences>{});
    PostFrameStart failing(PostFrameParts{clock, broken, container, steps, assets});
    navigator.answers = {QVariant(clear)};
    test::awaitTask(failing.checkPrefsCorrupt());
    EXPECT_EQ(QFile::exists(steps.prefsFile), !clear);
    EXPECT_EQ(steps.quits, std::vector<QuitSource>{QuitSource::cacheCorrupt});
  }
  // A loaded store asks nothing.
  steps.quits.clear();
  navigator.shown.clear();
  // The last pass kept the broken file, and still nothing is asked: the state of the store
  // decides, not the file on disk.
  test::awaitTask(start->checkPrefsCorrupt());
  EXPECT_TRUE(navigator.shown.empty());
  EXPECT_TRUE(steps.quits.empty());
}

// ---- the core-start hooks ----

TEST_F(PostFrameStartTest, TheSameFallbackPortTwiceIsToldOnce) {
  test::ToastCapture toasts;
  test::awaitTask(start->runInitSteps());
  ASSERT_TRUE(steps.mixedPortHook && steps.tunFallbackHook);
  // The first argument is the configured port and the second the one used instead; nullopt there
  // means the configured port is in use.
  steps.mixedPortHook(7890, 7891);
  steps.mixedPortHook(7890, 7891);
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_TRUE(toasts.toasts[0].text.contains(QStringLiteral("7891")));
  EXPECT_EQ(mixedPortOverride(), std::optional<std::int64_t>(7891));
  // The configured port in use again: the override goes, nothing is told.
  steps.mixedPortHook(7890, std::nullopt);
  EXPECT_EQ(container.read(holders::mixedPortOverrideHolder), std::nullopt);
  EXPECT_EQ(toasts.toasts.size(), 1u);
  // Port 7891 was told before, but the return to 7890 in between makes it news again, so the count
  // goes from 1 to 2.
  steps.mixedPortHook(7890, 7891);
  EXPECT_EQ(toasts.toasts.size(), 2u);
}

TEST_F(PostFrameStartTest, ATunFallbackTwiceInARowIsToldOnce) {
  test::ToastCapture toasts;
  test::awaitTask(start->runInitSteps());
  steps.tunFallbackHook(true);
  steps.tunFallbackHook(true);
  EXPECT_EQ(toasts.toasts.size(), 1u) << toasts.texts().join(u'|').toStdString();
  EXPECT_TRUE(container.read(holders::tunFallbackFlagHolder));
  // A start without fallback has to lower the flag again, or the holder would go on reporting an
  // old fallback.
  steps.tunFallbackHook(false);
  EXPECT_FALSE(container.read(holders::tunFallbackFlagHolder));
}

// ---- the tray ----

TEST_F(PostFrameStartTest, TrayFollowsOnlyChangedStates) {
  start->listenTrayState();
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.appSetting.autoLaunch = !c.appSetting.autoLaunch;
    return next;
  });
  // Exactly one state for one change, so beginning to listen sends none of its own.
  ASSERT_EQ(steps.trayStates.size(), 1u);
  EXPECT_EQ(steps.trayStates[0].autoLaunch, container.read(holders::appSettingProvider).autoLaunch);
  // A change the tray state does not show reaches no update.
  settings([](AppSettingProps& s) { s.openLogs = !s.openLogs; });
  EXPECT_EQ(steps.trayStates.size(), 1u);
}

// ---- the geo databases ----

class GeoInstallTest : public PostFrameStartTest {
 protected:
  QString target(const char* name) {
    return QDir(steps.dataDir).filePath(QString::fromLatin1(name));
  }
  QByteArray read(const char* name) {
    QFile f(target(name));
    // A missing file reads as empty. The assets copied here all have content, so a file that
    // wasn't written can't compare equal.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void allAssets() {
    // Sizes and fill letters differ, so a copy that is cut short or stored under the wrong name
    // fails the comparison.
    assets->files = {{"geoip.metadb", QByteArray(300'000, 'i')},
                    {"GeoSite.dat", QByteArray(600'000, 's')},
                    {"ASN.mmdb", QByteArray(1000, 'a')}};
  }
};

TEST_F(GeoInstallTest, ExistingFilesAreKeptAndMissingOnesCopied) {
  allAssets();
  ASSERT_TRUE(QDir().mkpath(steps.dataDir));
  QFile own(target("GeoSite.dat"));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("mine");
  own.close();
  test::awaitTask(installGeoFiles(steps.dataDir, assets));
  EXPECT_EQ(read("GeoSite.dat"), QByteArray("mine"));
  EXPECT_EQ(read("geoip.metadb"), assets->files.value("geoip.metadb"));
  EXPECT_EQ(read("ASN.mmdb"), assets->files.value("ASN.mmdb"));
  // The asset isn't even opened, which shows that the existing file is noticed before any reading
  // starts.
  EXPECT_FALSE(assets->opened.contains(QStringLiteral("GeoSite.dat")));
}

TEST_F(GeoInstallTest, AMissingSecondAssetStopsAfterTheFirst) {
  allAssets();
  assets->files.remove("GeoSite.dat");
  test::AppLogCapture log;
  test::awaitTask(installGeoFiles(steps.dataDir, assets));
  EXPECT_TRUE(QFile::exists(target("geoip.metadb")));
  EXPECT_FALSE(QFile::exists(target("GeoSite.dat")));
  // This asset was available, but the copy goes in order and stops at the first failure, so it
  // isn't tried.
  EXPECT_FALSE(QFile::exists(target("ASN.mmdb")));
  EXPECT_TRUE(log.contains(QStringLiteral("[initGeo] geo 资源写入失败")));
}

// Assets that open only on the test's word, and say when they go.
class GatedAssets final : public MemoryAssets {
 public:
  GatedAssets(std::shared_future<void> gate, std::promise<void>& gone)
      : gate_(std::move(gate)), gone_(gone) {}
  // Runs when the last share is dropped, which tells the test that the copy has let go. The
  // promise is held by reference and must outlive this object.
  ~GatedAssets() override { gone_.set_value(); }
  std::unique_ptr<QIODevice> open(const QString& name) override {
    // Blocks the calling thread. The test gets back from installGeoFiles() with the gate still
    // shut, so this call must not run on the test's own thread before then.
    gate_.wait();
    return MemoryAssets::open(name);
  }

 private:
  std::shared_future<void> gate_;
  std::promise<void>& gone_;
};

TEST_F(GeoInstallTest, TheCopyKeepsItsAssetsWhenItsOwnerGoesFirst) {
  std::promise<void> open;
  std::promise<void> gone;
  std::future<void> goneSeen = gone.get_future();
  auto gated = std::make_shared<GatedAssets>(open.get_future().share(), gone);
  gated->files = {{"geoip.metadb", QByteArray(1000, 'i')},
                  {"GeoSite.dat", QByteArray(1000, 's')},
                  {"ASN.mmdb", QByteArray(1000, 'a')}};
  {
    // The task and the assets' owner go while the copy waits to open the first asset.
    QCoro::Task<void> copying = installGeoFiles(steps.dataDir, gated);
    // From here the copy holds the one remaining share; the task object goes at the closing brace.
    gated.reset();
  }
  // A zero wait just polls. The gate is shut, so the copy can't have finished, and a ready future
  // would mean it had lost its assets.
  EXPECT_NE(goneSeen.wait_for(0s), std::future_status::ready);
  open.set_value();
  ASSERT_TRUE(vusk::test::eventsUntilReady(goneSeen)) << "the assets were never let go";
  // Checking the last of the three is enough, since an earlier failure would have stopped the copy
  // before it.
  EXPECT_EQ(read("ASN.mmdb"), QByteArray(1000, 'a'));
}

TEST_F(GeoInstallTest, ACopyCutShortLeavesNoFileAndTheNextStartCopiesIt) {
  allAssets();
  assets->breaking = {QStringLiteral("GeoSite.dat")};
  test::awaitTask(installGeoFiles(steps.dataDir, assets));
  EXPECT_TRUE(QFile::exists(target("geoip.metadb")));
  EXPECT_FALSE(QFile::exists(target("GeoSite.dat")));
  // The full listing has to match, so a partial file left under another name would show up as
  // well.
  EXPECT_EQ(QDir(steps.dataDir).entryList(QDir::Files), QStringList{"geoip.metadb"});
  assets->breaking.clear();
  // The second run keeps the finished geoip.metadb and copies the two that are missing. Had the
  // cut-off GeoSite.dat stayed, it would count as existing and never be replaced.
  test::awaitTask(installGeoFiles(steps.dataDir, assets));
  EXPECT_EQ(read("GeoSite.dat"), assets->files.value("GeoSite.dat"));
  EXPECT_EQ(read("ASN.mmdb"), assets->files.value("ASN.mmdb"));
}

TEST_F(GeoInstallTest, BootstrapCopiesTheDatabasesWhenTheCoreIsNotRunning) {
  allAssets();
  steps.coreRunning = false;
  test::awaitTask(start->initCore());
  EXPECT_TRUE(QFile::exists(target("ASN.mmdb")));
  // "coreLogStream" is absent from the full init list above, where the core counts as running, and
  // appears here with it stopped.
  EXPECT_EQ(steps.steps, (QStringList{"coreLogStream", "reapply", "loggedOutBootstrap"}));
}

}  // namespace
}  // namespace vusk::shell
