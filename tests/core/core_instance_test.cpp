// The core instance: restarts with back-off on the virtual clock (a scripted launcher), and the
// real stand-in executable started as the user.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QUdpSocket>
#include <fstream>
#include <sstream>

#include "core/core_instance.h"
#include "core/core_ports.h"
#include "core/user_core_launcher.h"
#include "core_test_support.h"
#include "foundation/logger.h"
#include "foundation/shared_preferences.h"
#include "support/await.h"
#include "support/full_disk.h"
#include "support/qml_scene.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Parses without exceptions: a missing or broken file gives a discarded value, on which `contains`
// is false and `value` throws.
Json readJson(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return Json::parse(ss.str(), nullptr, false);
}

// Keeps the nine permission bits and drops the file type. `st` starts zeroed, so a missing path
// does not give leftover bits.
unsigned modeOf(const QString& path) {
  struct stat st {};
  ::stat(path.toLocal8Bit().constData(), &st);
  return st.st_mode & 0777;
}

// What the scripted launchers of one instance share.
struct Script {
  std::vector<bool> results;  // per start; true when exhausted
  // Its size is also the number of starts so far, which is how the tests count launches.
  std::vector<Millis> startedAt;
  std::vector<std::string> secrets;  // from the file each start was given
  std::optional<QString> reason;
  std::optional<AsyncSlot<bool>> gate;  // when set, a start waits for it
  // Not owned. It points to the launcher built last, through which a test makes the core crash or
  // recover.
  class ScriptedLauncher* current = nullptr;
};

// Plays the core's process without starting one. What it answers and what it saw live in the
// shared `Script`, so the record goes on when the instance's factory builds another launcher.
class ScriptedLauncher final : public CoreLauncher {
 public:
  ScriptedLauncher(Clock& clock, Script& script) : clock_(clock), script_(script) {
    script_.current = this;
  }
  QCoro::Task<bool> start(QString configPath) override {
    // Read before the push, so the first start takes `results[0]`.
    const std::size_t n = script_.startedAt.size();
    script_.startedAt.push_back(clock_.monotonic());
    // Read at once, because the next launch writes a new secret to the same file.
    script_.secrets.push_back(readJson(configPath).value("secret", std::string()));
    set(MihomoState::starting);
    // Holds the start in the starting state until the test sets the slot, which leaves room for a
    // stop or a second start in between. The value set is not looked at.
    if (script_.gate) co_await *script_.gate;
    // Beyond the end of the list a start succeeds, so an empty list means that every start does.
    const bool ok = n < script_.results.size() ? script_.results[n] : true;
    set(ok ? MihomoState::running : MihomoState::crashed);
    co_return ok;
  }
  QCoro::Task<void> stop() override {
    set(MihomoState::stopping);
    set(MihomoState::stopped);
    co_return;
  }
  MihomoState state() const override { return state_; }
  std::optional<QString> failureReason() const override { return script_.reason; }
  QMap<QString, QString> exitInformation() const override { return {{"core_exit_code", "2"}}; }
  QString kind() const override { return QStringLiteral("scripted"); }
  // Public, so a test can play a core that dies or comes back by itself. The state is stored
  // before the signal, so a slot that asks `state()` already gets the new one.
  void set(MihomoState s) {
    state_ = s;
    emit stateChanged(s);
  }

 private:
  Clock& clock_;
  Script& script_;
  MihomoState state_ = MihomoState::idle;
};

// Drives a `CoreInstance` on virtual time. `prepare()` makes the first start, `crash()` reports
// the core dead through the current launcher, and `run()` lets the back-off waits pass. The tests
// then compare the times in `script_.startedAt` with the moment of the last crash.
class CoreInstanceBackoff : public test::TempDirFixture {
 protected:
  void SetUp() override {
    home_ = QString::fromStdString(tempPath("data").string());
    // The factory ignores the controller client, since the scripted launcher talks to no core.
    instance_ = std::make_unique<CoreInstance>(
        clock_,
        [this](ControllerClient*) { return std::make_unique<ScriptedLauncher>(clock_, script_); },
        pause_, CoreInstance::Options{});
    QObject::connect(instance_.get(), &CoreInstance::stateChanged, instance_.get(),
                     [this](MihomoState s) { states_.push_back(s); });
  }
  bool prepare() {
    return test::awaitTask(
        instance_->prepareCoreInstance(test::standInConfig(7890), home_ + "/running_config.yaml",
                                       false, false),
        clock_, 10s, 10ms);
  }
  // Goes in steps of 10 ms with the event loop run before and after each one, so that what one
  // timer sets off can run, and start the next wait, before time moves on. A span that is no
  // multiple of 10 ms is rounded up.
  void run(Millis span) {
    for (Millis t{0}; t < span; t += 10ms) {
      QCoreApplication::processEvents();
      clock_.advance(10ms);
      QCoreApplication::processEvents();
    }
  }
  // Index 0 is the first start, so `sinceCrash(1)` is the first restart. The time counts from the
  // latest `crash()`, not from the first.
  Millis sinceCrash(std::size_t start) const { return script_.startedAt[start] - crashAt_; }
  void crash() {
    // Noted before the state is set, since the signal may make the instance act within that call.
    crashAt_ = clock_.monotonic();
    script_.current->set(MihomoState::crashed);
  }

  // The clock, the pause and the script are declared before the instance, so they are destroyed
  // after it and the references it and its launchers hold stay valid.
  VirtualClock clock_;
  SelfHealPause pause_{clock_};
  Script script_;
  QString home_;
  Millis crashAt_{0};
  std::unique_ptr<CoreInstance> instance_;
  std::vector<MihomoState> states_;
};

TEST_F(CoreInstanceBackoff, EveryStartWritesANewSecret) {
  ASSERT_TRUE(prepare());
  crash();
  // Longer than the first wait of 500 ms. The restart succeeds, so exactly two starts are
  // recorded.
  run(2s);
  ASSERT_EQ(script_.secrets.size(), 2u);
  EXPECT_EQ(script_.secrets[0].size(), 24u);
  EXPECT_NE(script_.secrets[0], script_.secrets[1]);
  EXPECT_EQ(QString::fromStdString(script_.secrets[1]), instance_->controllerSecret());
  EXPECT_EQ(instance_->controllerClient()->port(), instance_->controllerPort());
  const Json written = readJson(instance_->configPath());
  EXPECT_EQ(written["external-controller"],
            "127.0.0.1:" + std::to_string(instance_->controllerPort()));
  EXPECT_FALSE(written.contains("external-controller-pipe"));  // no pipe without the user kind
}

// What the launch wrote is known without reading the file back: the "tun" map as written, or
// none.
TEST_F(CoreInstanceBackoff, TheWrittenTunBlockIsTheOneInTheFile) {
  Json config = test::standInConfig(7890);
  config.erase("tun");
  ASSERT_TRUE(test::awaitTask(
      instance_->prepareCoreInstance(config, home_ + "/running_config.yaml", false, false), clock_,
      10s, 10ms));
  EXPECT_FALSE(readJson(instance_->configPath()).contains("tun"));
  EXPECT_TRUE(instance_->writtenTunBlock().is_null());
  // Stopped first, because the second instance writes to the same path.
  test::awaitTask(instance_->stopCoreInstance(), clock_, 5s, 10ms);

  // The stored map says off while the start below asks for TUN. The file must follow the start,
  // and `writtenTunBlock()` must match the file.
  config["tun"] = Json{{"stack", "gvisor"}, {"enable", false}};
  auto second = std::make_unique<CoreInstance>(
      clock_,
      [this](ControllerClient*) { return std::make_unique<ScriptedLauncher>(clock_, script_); },
      pause_, CoreInstance::Options{});
  ASSERT_TRUE(test::awaitTask(
      second->prepareCoreInstance(config, home_ + "/running_config.yaml", true, false), clock_, 10s,
      10ms));
  const Json written = readJson(second->configPath());
  EXPECT_EQ(written["tun"]["enable"], true);
  EXPECT_EQ(second->writtenTunBlock(), written["tun"]);
}

TEST_F(CoreInstanceBackoff, CrashRestartsAtHalfOneAndOneAndAHalfSecondsThenStaysCrashed) {
  // The first start succeeds and the three restarts fail.
  script_.results = {true, false, false, false};
  ASSERT_TRUE(prepare());
  crash();
  run(10s);
  ASSERT_EQ(script_.startedAt.size(), 4u);
  // The waits are 500, 1000 and 1500 ms, each begun when the restart before it failed. A scripted
  // start takes no virtual time, so the sums are 500, 500 + 1000 = 1500 and 1500 + 1500 = 3000 ms.
  EXPECT_EQ(sinceCrash(1), 500ms);
  EXPECT_EQ(sinceCrash(2), 1500ms);
  EXPECT_EQ(sinceCrash(3), 3000ms);
  EXPECT_EQ(instance_->restartAttempts(), 3);
  EXPECT_FALSE(instance_->restarting());
  EXPECT_EQ(instance_->state(), MihomoState::crashed);
  // The script gave no reason, so the instance puts in its own text, which names the launcher's
  // kind.
  EXPECT_EQ(instance_->failureReason(), QString::fromUtf8("启动器(scripted)返回失败但未给出原因"));
}

// The end of self-heal is said once, the moment no restart is left: after the last restart that
// did not start, or at the crash that comes after the last one that did; never while a restart
// may still bring the core back.
TEST_F(CoreInstanceBackoff, TheEndOfSelfHealIsSaidOnceWhenNoRestartIsLeft) {
  std::vector<Millis> saidAt;
  // Timed from the latest crash: 3000 ms means after the third failed restart, 0 ms means within
  // the crash itself.
  QObject::connect(instance_.get(), &CoreInstance::selfHealExhausted, instance_.get(),
                   [this, &saidAt] { saidAt.push_back(clock_.monotonic() - crashAt_); });
  struct Case {
    const char* name;
    std::vector<bool> results;   // the first start, then the restarts
    bool restartsDieToo;         // each restart that starts dies again at once
    std::optional<Millis> said;  // after the last crash; none: never said
  };
  const Case cases[] = {
      {"no restart starts", {true, false, false, false}, false, 3000ms},
      {"each restart starts and dies", {true, true, true, true}, true, 0ms},
      {"the second restart holds", {true, false, true}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    saidAt.clear();
    // This clears `current` as well, so `crash()` needs the `prepare()` below to have built a new
    // launcher.
    script_ = Script{};
    script_.results = c.results;
    ASSERT_TRUE(prepare());
    crash();
    // For the case whose restarts die too, three turns each wait for a restart, find it running
    // and crash it again. With the crash before the loop that makes four, and the last one ends
    // the self-heal. The other cases leave after one turn.
    for (int i = 0; i < 4; ++i) {
      // Above the longest wait of 1.5 s, and far below the 60 s of stable running that would reset
      // the count.
      run(2s);
      if (!c.restartsDieToo || script_.startedAt.size() > 4) break;
      if (saidAt.empty()) {
        EXPECT_EQ(instance_->state(), MihomoState::running);
      }
      if (i < 3) crash();
    }
    // Gives a fifth start or a second signal time to appear, if there were one.
    run(10s);
    if (c.said) {
      ASSERT_EQ(saidAt.size(), 1u);
      EXPECT_EQ(saidAt[0], *c.said);
      EXPECT_FALSE(instance_->restarting());
      EXPECT_EQ(instance_->state(), MihomoState::crashed);
    } else {
      EXPECT_TRUE(saidAt.empty());
      EXPECT_EQ(instance_->state(), MihomoState::running);
    }
    // Four starts when the heal ran out. The case that recovers has three: the first start, the
    // failed restart and the one that holds.
    EXPECT_EQ(script_.startedAt.size(), 4u - (c.said ? 0 : 1));
    test::awaitTask(instance_->stopCoreInstance(), clock_, 5s, 10ms);
  }
}

// Stopped or held by a sleep/wake pause, a crashed core is not given up on.
TEST_F(CoreInstanceBackoff, ADeferredOrStoppedHealIsNotOver) {
  int said = 0;
  QObject::connect(instance_.get(), &CoreInstance::selfHealExhausted, instance_.get(),
                   [&said] { ++said; });
  // No restart could succeed, so silence cannot be explained by a core that came back.
  script_.results = {true, false, false, false};
  ASSERT_TRUE(prepare());
  pause_.pause("sleep", 30s);
  crash();
  run(20s);
  EXPECT_EQ(said, 0);
  EXPECT_TRUE(instance_->selfHealDeferred());
  // Still inside the pause, 23 s after the crash.
  run(3s);
  test::awaitTask(instance_->stopCoreInstance(), clock_, 5s, 10ms);
  // Passes the 30 s at which the pause would have ended. The stop must have dropped the deferred
  // heal by then.
  run(20s);
  EXPECT_EQ(said, 0);
}

TEST_F(CoreInstanceBackoff, SixtySecondsOfStableRunningResetTheCount) {
  ASSERT_TRUE(prepare());
  crash();
  // The restart comes at 500 ms, so the core has run for half a second when this ends. The 59 s
  // below make it 59.5 s, just short of the reset.
  run(1s);
  ASSERT_EQ(script_.startedAt.size(), 2u);
  EXPECT_EQ(sinceCrash(1), 500ms);
  EXPECT_EQ(instance_->restartAttempts(), 1);
  run(59s);  // not yet 60 s since that start
  EXPECT_EQ(instance_->restartAttempts(), 1);
  crash();
  run(2s);
  ASSERT_EQ(script_.startedAt.size(), 3u);
  EXPECT_EQ(sinceCrash(2), 1000ms);  // the second attempt's wait
  EXPECT_EQ(instance_->restartAttempts(), 2);
  // With the second left over from the run before, the core has been up for about 62 s, so the
  // count is back at 0 and the next crash waits 500 ms again.
  run(61s);
  EXPECT_EQ(instance_->restartAttempts(), 0);
  crash();
  run(1s);
  ASSERT_EQ(script_.startedAt.size(), 4u);
  EXPECT_EQ(sinceCrash(3), 500ms);
}

TEST_F(CoreInstanceBackoff, CrashDuringAPauseWaitsForItsEndAndOnlyHealsWhatIsStillCrashed) {
  ASSERT_TRUE(prepare());
  pause_.pause("sleep", 30s);
  crash();
  EXPECT_TRUE(instance_->selfHealDeferred());
  run(20s);
  EXPECT_EQ(script_.startedAt.size(), 1u);
  run(11s);  // the pause ends at 30 s, then the first back-off wait
  ASSERT_EQ(script_.startedAt.size(), 2u);
  // The 30 s of the pause plus the first wait of 500 ms. The back-off starts when the pause ends,
  // not at the crash.
  EXPECT_EQ(sinceCrash(1), 30500ms);

  pause_.pause("wake", 10s);
  crash();
  // The state is looked at again when the pause ends. Without that, a core already running would
  // be started a second time.
  script_.current->set(MihomoState::running);  // came back by itself
  pause_.endPause("wake");
  run(5s);
  EXPECT_EQ(script_.startedAt.size(), 2u);
  EXPECT_FALSE(instance_->selfHealDeferred());
}

TEST_F(CoreInstanceBackoff, StopDuringAPauseCancelsTheHeal) {
  ASSERT_TRUE(prepare());
  pause_.pause("sleep", 5s);
  crash();
  test::awaitTask(instance_->stopCoreInstance(), clock_, 5s, 10ms);
  // Goes past the end of the 5 s pause, where a heal that was still waiting would start the core.
  run(10s);
  EXPECT_EQ(script_.startedAt.size(), 1u);
}

TEST_F(CoreInstanceBackoff, StopDuringAStartMakesItFailAndStartsNothingMore) {
  // The start stops at the gate, so the stop requested below meets a launch still under way.
  script_.gate.emplace();
  auto start = instance_->prepareCoreInstance(test::standInConfig(7890),
                                              home_ + "/running_config.yaml", false, false);
  auto stop = instance_->stopCoreInstance();
  // The launcher now reports success, yet the start has to answer false because the stop was asked
  // for in the meantime.
  script_.gate->set(true);
  EXPECT_FALSE(test::awaitTask(std::move(start), clock_, 5s, 10ms));
  test::awaitTask(std::move(stop), clock_, 5s, 10ms);
  EXPECT_TRUE(instance_->stopped());
  // Noted after the stop is complete, so one more state change would be seen.
  const auto after = states_.size();
  run(5s);
  EXPECT_EQ(script_.startedAt.size(), 1u);
  EXPECT_EQ(states_.size(), after);  // the stream is closed
}

TEST_F(CoreInstanceBackoff, ConcurrentStartsShareOneLaunch) {
  script_.gate.emplace();
  auto a = instance_->prepareCoreInstance(test::standInConfig(7890), home_ + "/running_config.yaml",
                                          false, false);
  // Called while the first launch waits at the gate. It must join that launch and share its result
  // instead of starting a second one.
  auto b = instance_->startCoreInstanceOnce();
  script_.gate->set(true);
  EXPECT_TRUE(test::awaitTask(std::move(a), clock_, 5s, 10ms));
  EXPECT_TRUE(test::awaitTask(std::move(b), clock_, 5s, 10ms));
  EXPECT_EQ(script_.startedAt.size(), 1u);
}

TEST_F(CoreInstanceBackoff, UnwritableConfigurationIsAStartErrorAndACrash) {
  // A folder where the file should be: neither write nor delete can succeed.
  QDir().mkpath(home_ + "/running_config.yaml/inner");
  EXPECT_FALSE(
      test::awaitTask(instance_->prepareCoreInstance(test::standInConfig(7890),
                                                     home_ + "/running_config.yaml", false, false),
                      clock_, 5s, 10ms));
  ASSERT_TRUE(instance_->failureReason());
  EXPECT_TRUE(instance_->failureReason()->startsWith(QString::fromUtf8("内核启动异常: ")));
  ASSERT_FALSE(states_.empty());
  EXPECT_EQ(states_.back(), MihomoState::crashed);
  // The write comes before the launcher's start, so a refused write means no start was tried.
  EXPECT_TRUE(script_.startedAt.empty());
}

// A start the disk refuses goes on with the running configuration of the last start when that
// file is exactly what this start would write, taking over the last start's secret and port;
// anything else stays a failed start. The file is never touched, and the refusal is told.
TEST_F(CoreInstanceBackoff, AStartOnAFullDiskGoesOnWithTheLastStartsFile) {
  struct Case {
    const char* name;
    int mixedPort;   // of the configuration this start is given
    bool portTaken;  // the last start's controller port is held by another program
    bool goesOn;
  };
  const Case cases[] = {
      {"the same configuration", 7890, false, true},
      {"another configuration", 7891, false, false},
      {"the last start's port taken", 7890, true, false},
  };
  std::vector<std::pair<std::filesystem::path, int>> told;
  // The listener is shared by the whole process and refers to the local `told`, so it is taken off
  // again at the end of the test. Code 0 stands for a write that succeeded.
  SharedPreferences::setWriteOutcomeListener(
      [&told](const std::filesystem::path& file, const std::optional<platform::Status>& why) {
        told.emplace_back(file, why ? why->code : 0);
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_ = Script{};
    // Emptied before the good start, so the single entry expected later also shows that the good
    // start reported nothing.
    told.clear();
    ASSERT_TRUE(prepare());
    // Copied while the first launch is in force, to be compared after the second one.
    const QString lastSecret = *instance_->controllerSecret();
    const int lastPort = instance_->controllerPort();
    test::awaitTask(instance_->stopCoreInstance(), clock_, 5s, 10ms);
    const QByteArray before = [&] {
      QFile f(home_ + "/running_config.yaml");
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    // Lives for one turn of the loop, so the port is released before the next case.
    QTcpServer holder;
    if (c.portTaken) {
      ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, quint16(lastPort)));
    }
    bool started = false;
    {
      // The limit lasts for this block alone. The checks below run with it lifted.
      test::FullDisk full(64);
      started = test::awaitTask(
          instance_->prepareCoreInstance(test::standInConfig(c.mixedPort),
                                         home_ + "/running_config.yaml", false, false),
          clock_, 10s, 10ms);
    }
    EXPECT_EQ(started, c.goesOn);
    QFile after(home_ + "/running_config.yaml");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    // The refused write must not leave a partial or temporary file next to the configuration.
    EXPECT_EQ(QDir(home_).entryList(QDir::Files).size(), 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first.filename(), "running_config.yaml");
    EXPECT_EQ(told[0].second, platform::win32::kDiskFull);
    if (c.goesOn) {
      EXPECT_EQ(instance_->controllerSecret(), lastSecret);
      EXPECT_EQ(instance_->controllerPort(), lastPort);
      EXPECT_EQ(instance_->controllerClient()->port(), lastPort);
      // The launcher read this secret from the file, so file and instance agree on what the core
      // was given.
      EXPECT_EQ(QString::fromStdString(script_.secrets.back()), lastSecret);
    } else {
      EXPECT_TRUE(script_.startedAt.size() == 1u);  // only the start before the full disk
      ASSERT_TRUE(instance_->failureReason());
      EXPECT_TRUE(instance_->failureReason()->contains(QStringLiteral("os error 112")))
          << instance_->failureReason()->toStdString();
    }
    test::awaitTask(instance_->stopCoreInstance(), clock_, 5s, 10ms);
  }
  SharedPreferences::setWriteOutcomeListener({});
}

TEST_F(CoreInstanceBackoff, LaunchersReasonBecomesTheFailureReason) {
  script_.results = {false};
  script_.reason = QStringLiteral("内核 5s 内控制面未就绪");
  // The launcher's own reason is passed on unchanged, in place of the general text used when it
  // gives none. The exit information comes through from the launcher as well.
  EXPECT_FALSE(prepare());
  EXPECT_EQ(instance_->failureReason(), script_.reason);
  EXPECT_EQ(instance_->exitInformation().value("core_exit_code"), "2");
}

// Tries the file helpers directly, with no instance and no launcher.
class CoreFiles : public test::TempDirFixture {};

TEST_F(CoreFiles, HomeIsPrivateAndTheRunningConfigurationOwnerOnly) {
  const QString home = QString::fromStdString(tempPath("appdata/vusk").string());
  ASSERT_TRUE(ensureDataDirPrivate(home));
  EXPECT_EQ(modeOf(home), 0700u);
  // Opens the folder to others (0705), so the second call has to tighten a folder that already
  // exists.
  QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                  QFileDevice::ExeOther);
  ASSERT_TRUE(ensureDataDirPrivate(home));
  EXPECT_EQ(modeOf(home), 0700u);

  const QString path = home + "/running_config.yaml";
  writeRunningConfig(path, Json{{"secret", "abc"}, {"name", "名字"}});
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(readJson(path)["name"], "名字");
  // A read-only file is replaced (deleted and written again).
  QFile::setPermissions(path, QFileDevice::ReadOwner);
  writeRunningConfig(path, Json{{"secret", "def"}});
  EXPECT_EQ(readJson(path)["secret"], "def");
  EXPECT_EQ(modeOf(path), 0600u);
  // The parent folder is not created on the way, and the failure is thrown.
  EXPECT_THROW(writeRunningConfig(home + "/missing/x.yaml", Json::object()), std::runtime_error);

  // A file where the folder should be cannot be secured; that is reported, not thrown.
  QFile blocker(QString::fromStdString(tempPath("blocker").string()));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(ensureDataDirPrivate(blocker.fileName()));
}

// A full disk refuses the new running configuration: the earlier one stays byte for byte (it
// is neither emptied nor removed for a second try) and the caller is told.
TEST_F(CoreFiles, ARunningConfigurationTheDiskRefusesKeepsTheEarlierOne) {
  const QString home = QString::fromStdString(tempPath("appdata/vusk").string());
  ASSERT_TRUE(ensureDataDirPrivate(home));
  const QString path = home + "/running_config.yaml";
  writeRunningConfig(path, Json{{"mode", "rule"}, {"secret", "abc"}});
  QFile earlier(path);
  ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
  const QByteArray before = earlier.readAll();
  earlier.close();
  // Small enough for Qt's write buffer: the refusal comes only in the final flush.
  const Json larger = {{"mode", "global"}, {"secret", "abc"}, {"pad", std::string(3000, 'p')}};
  {
    // Leaves 64 bytes more than the old file needs, while the new text is about 3000 bytes longer,
    // so it cannot fit.
    test::FullDisk full(static_cast<rlim_t>(before.size()) + 64);
    EXPECT_THROW(writeRunningConfig(path, larger), std::runtime_error);
  }
  ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
  EXPECT_EQ(earlier.readAll(), before);
  // One file: nothing is left behind from the refused attempt.
  EXPECT_EQ(QDir(home).entryList(QDir::Files).size(), 1);
}

TEST(CoreStartPatch, SetsControllerSecretPipeAndTun) {
  const Json config = {
      {"mixed-port", 7890}, {"external-controller-pipe", "old"}, {"tun", {{"stack", "gvisor"}}}};
  // No pipe name and no TUN yet. The patch then has to remove the stored pipe key and switch TUN
  // off, while the rest of the "tun" map stays.
  CoreStartPatchInputs in;
  in.controllerPort = 4321;
  in.secret = "s";
  Json out = withTopLevelChanges(config, coreStartPatch(config, in));
  EXPECT_EQ(out["external-controller"], "127.0.0.1:4321");
  EXPECT_EQ(out["secret"], "s");
  EXPECT_FALSE(out.contains("external-controller-pipe"));
  EXPECT_EQ(out["tun"]["enable"], false);
  EXPECT_EQ(out["tun"]["stack"], "gvisor");
  EXPECT_EQ(config["external-controller-pipe"], "old");  // input untouched
  in.pipeName = "\\\\.\\pipe\\vuskcore-1-00000000";
  in.pipeSddl = "D:P(A;;GA;;;SY)";
  in.tunEnabled = true;
  // This map has no "tun" block, so the patch has to make one.
  const Json small = {{"mixed-port", 1}};
  out = withTopLevelChanges(small, coreStartPatch(small, in));
  EXPECT_EQ(out["external-controller-pipe"], "\\\\.\\pipe\\vuskcore-1-00000000");
  EXPECT_EQ(out["external-controller-pipe-sddl"], "D:P(A;;GA;;;SY)");
  EXPECT_EQ(out["tun"]["enable"], true);
}

// Every launch, the first and each restart, writes the configuration builder's whole patch
// from the stored configuration: repeated and reserved node names renamed with the groups
// listing every form, and the TUN, DNS and sniffer minimums of a TUN start.
TEST_F(CoreInstanceBackoff, EveryLaunchWritesTheBuildersWholeStartPatch) {
  Json config = test::standInConfig(7890);
  // Two nodes share a name and a third uses a reserved one. The group refers to them by the stored
  // names.
  config["proxies"] = Json::array({{{"name", "HK 01"}, {"type", "socks5"}, {"port", 1}},
                                   {{"name", "HK 01"}, {"type", "socks5"}, {"port", 2}},
                                   {{"name", "DIRECT"}, {"type", "socks5"}, {"port", 3}}});
  config["proxy-groups"] =
      Json::array({{{"name", "Proxy"}, {"type", "select"}, {"proxies", {"HK 01", "DIRECT"}}}});
  // Taken out so that the blocks checked later can come from nowhere but the start patch.
  config.erase("tun");
  config.erase("dns");
  config.erase("sniffer");
  ASSERT_TRUE(test::awaitTask(
      instance_->prepareCoreInstance(config, home_ + "/running_config.yaml", true, false), clock_,
      10s, 10ms));
  auto checkWritten = [&](const char* when) {
    // Read from disk on every call, so the second check sees the text written by the restart.
    const Json written = readJson(instance_->configPath());
    std::vector<std::string> nodes;
    for (const Json& p : written["proxies"]) nodes.push_back(p["name"]);
    // The first "HK 01" keeps its name, the second becomes "HK 01 (2)", and the node called
    // "DIRECT" becomes "DIRECT (2)". In the group "HK 01" now stands for both nodes, and "DIRECT"
    // stays as it was.
    EXPECT_EQ(nodes, (std::vector<std::string>{"HK 01", "HK 01 (2)", "DIRECT (2)"})) << when;
    EXPECT_EQ(written["proxy-groups"][0]["proxies"], Json({"HK 01", "HK 01 (2)", "DIRECT"}))
        << when;
    EXPECT_EQ(written["tun"]["enable"], true) << when;
    EXPECT_EQ(written["tun"]["stack"], "gvisor") << when;
    EXPECT_EQ(written["tun"]["dns-hijack"], Json({"any:53"})) << when;
    EXPECT_EQ(written["tun"]["auto-detect-interface"], true) << when;
    EXPECT_EQ(written["dns"]["enhanced-mode"], "fake-ip") << when;
    EXPECT_TRUE(written["dns"]["default-nameserver"].is_array()) << when;
    EXPECT_EQ(written["sniffer"]["enable"], true) << when;
    EXPECT_EQ(instance_->writtenTunBlock(), written["tun"]) << when;
  };
  checkWritten("first launch");
  crash();
  run(2s);
  ASSERT_EQ(script_.startedAt.size(), 2u);
  checkWritten("restart");
  // The stored configuration keeps the subscription's own names.
  EXPECT_EQ(instance_->config()["proxies"][1]["name"], "HK 01");
  EXPECT_FALSE(instance_->config().contains("sniffer"));
}

// The running configuration's text is written from the stored map with the start's changes
// made on the way: the same text, key for key and in the same order, as the changed map's own.
TEST(RunningConfigText, IsTheChangedMapsOwnText) {
  // The keys are deliberately not in alphabetical order, so the expected texts show that the
  // stored order is kept.
  const Json stored = {{"mixed-port", 7890},
                       {"secret", "old"},
                       {"external-controller-pipe", "p"},
                       {"proxies", Json::array({{{"name", "HK 01"}, {"port", 443}}})},
                       {"tun", {{"stack", "gvisor"}}}};
  auto changes = [](Json set, std::vector<std::string> removed) {
    TopLevelChanges c;
    c.set = std::move(set);
    c.removed = std::move(removed);
    return c;
  };
  struct Case {
    const char* what;
    Json config;
    TopLevelChanges changes;
    std::string text;
  };
  // Removal comes before setting: "mixed-port", both removed and set, loses its place and ends up
  // last. Removing a key that was not stored does nothing, and a null map counts as an empty one.
  // In the last row the single byte FF becomes the three bytes EF BF BD, the replacement
  // character.
  const std::vector<Case> cases = {
      {"nothing changed", stored, changes(Json::object(), {}),
       R"({"mixed-port":7890,"secret":"old","external-controller-pipe":"p",)"
       R"("proxies":[{"name":"HK 01","port":443}],"tun":{"stack":"gvisor"}})"},
      {"a stored key replaced where it stands, a new one after the rest, one left out", stored,
       changes({{"secret", "new"}, {"external-controller", "127.0.0.1:1"}},
               {"external-controller-pipe"}),
       R"({"mixed-port":7890,"secret":"new","proxies":[{"name":"HK 01","port":443}],)"
       R"("tun":{"stack":"gvisor"},"external-controller":"127.0.0.1:1"})"},
      {"a key left out and set again goes after the rest", stored,
       changes({{"mixed-port", 1}}, {"mixed-port", "never-stored"}),
       R"({"secret":"old","external-controller-pipe":"p","proxies":[{"name":"HK 01","port":443}],)"
       R"("tun":{"stack":"gvisor"},"mixed-port":1})"},
      {"no stored map", Json(), changes({{"secret", "s"}}, {"tun"}), R"({"secret":"s"})"},
      {"nothing at all", Json::object(), changes(Json::object(), {}), "{}"},
      {"invalid UTF-8 replaced", Json{{"name", std::string("a\xff")}}, changes(Json::object(), {}),
       "{\"name\":\"a\xEF\xBF\xBD\"}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runningConfigText(c.config, c.changes), c.text) << c.what;
    // The rows fix the text itself. This second comparison ties it to the other route, which
    // changes a copy of the map and then dumps it, with no indentation and with invalid UTF-8
    // replaced.
    EXPECT_EQ(runningConfigText(c.config, c.changes),
              withTopLevelChanges(c.config, c.changes)
                  .dump(-1, ' ', false, Json::error_handler_t::replace))
        << c.what;
  }
}

TEST(StartBudgetClock, CountsDownFromFortySecondsAndEndsWhenDone) {
  VirtualClock clock;
  StartBudget b(clock);
  EXPECT_EQ(b.remaining(), 40000ms);
  clock.advance(39s);
  // 40 s less the 39 s gone.
  EXPECT_EQ(b.remaining(), 1000ms);
  clock.advance(5s);
  // 44 s have passed, and the rest stops at zero instead of going negative.
  EXPECT_EQ(b.remaining(), 0ms);
  b.markDone();
  // This checks for an empty optional. A budget used up still holds 0 ms, so "done" and "no time
  // left" stay different answers.
  EXPECT_FALSE(b.remaining());
}

TEST(CorePorts, MixedPortMovesOnWhenTakenAndKeepsZero) {
  VirtualClock clock;
  // Zero and negative values come back unchanged, with no search for a free port.
  EXPECT_EQ(test::awaitTask(pickMixedPort(clock, 0, false), clock, 5s), 0);
  EXPECT_EQ(test::awaitTask(pickMixedPort(clock, -3, false), clock, 5s), -3);
  QTcpServer taken;
  // Port 0 lets the system choose, so the test does not depend on a certain number being free.
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  const int port = taken.serverPort();
  EXPECT_FALSE(test::awaitTask(isPortFree(clock, port, false), clock, 5s));
  const int chosen = test::awaitTask(pickMixedPort(clock, port, false), clock, 5s);
  EXPECT_NE(chosen, port);
  EXPECT_GT(chosen, 0);
  // The search tries at most the next 20 ports. Close to the top that range would pass 65535
  // (65520 + 20 = 65540), so the bound is checked just when it fits.
  if (port + 20 <= 65535) {
    EXPECT_LE(chosen, port + 20);
  }
  const int free = test::freePort();
  EXPECT_TRUE(test::awaitTask(isPortFree(clock, free, false), clock, 5s));
  // A free port is kept as it is.
  EXPECT_EQ(test::awaitTask(pickMixedPort(clock, free, false), clock, 5s), free);
  EXPECT_GT(pickControllerPort(9090), 0);
}

TEST(CorePorts, WithAllowLanAPortHeldOnAnotherLocalAddressIsBusy) {
  VirtualClock clock;
  QTcpServer other;
  if (!other.listen(QHostAddress("127.0.0.2"), 0)) GTEST_SKIP() << "127.0.0.2 is not available";
  const int port = other.serverPort();
  EXPECT_TRUE(test::awaitTask(isPortFree(clock, port, false), clock, 5s));
  EXPECT_FALSE(test::awaitTask(isPortFree(clock, port, true), clock, 5s));
  QUdpSocket udp;
  const int udpPort = test::freePort();
  // Held for UDP alone, and still busy: the port has to be free for both protocols.
  ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, static_cast<quint16>(udpPort)));
  EXPECT_FALSE(test::awaitTask(isPortFree(clock, udpPort, false), clock, 5s));
}

// --- the real stand-in, started as the user ---

bool instanceWaitFor(const std::function<bool()>& done, int limitMs = 20000) {
  // The condition is asked once more after the wait, so the result is right whether the wait ended
  // early or at its limit.
  vusk::test::waitUntil(done, limitMs);
  return done();
}

class UserCoreInstanceTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    home_ = QString::fromStdString(tempPath("appdata/vusk").string());
    instance_ = newUserCoreInstance(
        systemClock(), pause_, test::standInExecutable(), home_,
        [] { return std::optional<Millis>(); }, 9090);
  }
  void TearDown() override {
    // Ends the process a test may have left running, before the fixture goes away.
    if (instance_) test::awaitTask(instance_->stopCoreInstance(), 20s);
  }
  std::filesystem::path home() const { return home_.toStdString(); }

  SelfHealPause pause_{systemClock()};
  QString home_;
  std::unique_ptr<CoreInstance> instance_;
};

TEST_F(UserCoreInstanceTest, StartsPrivatelyAndARestartGetsANewBearer) {
  const QString path = home_ + "/running_config.yaml";
  // The steps up to the pipe client talk to this first core, so they have to be done before it
  // ends itself after 1.5 s.
  test::writeFaults(home(), {{"exitAfterMs", 1500}});
  ASSERT_TRUE(test::awaitTask(
      instance_->prepareCoreInstance(test::standInConfig(), path, false, false), 30s))
      << instance_->failureReason().value_or("").toStdString();
  EXPECT_EQ(modeOf(home_), 0700u);
  EXPECT_EQ(modeOf(path), 0600u);
  const Json written = readJson(path);
  const QString first = *instance_->controllerSecret();
  EXPECT_EQ(QString::fromStdString(written["secret"].get<std::string>()), first);
  ASSERT_TRUE(instance_->pipeName());
  EXPECT_EQ(QString::fromStdString(written["external-controller-pipe"].get<std::string>()),
            *instance_->pipeName());
  EXPECT_TRUE(test::awaitTask(instance_->controllerClient()->fetchCoreVersion()));
  // The core also answers on its pipe, which admits this user.
  ControllerClientOptions viaPipe;
  // No core listens on this port, so an answer can come through the pipe alone.
  viaPipe.port = test::freePort();
  viaPipe.secret = first;
  viaPipe.pipeName = instance_->pipeName();
  ControllerClient pipeClient(systemClock(), viaPipe);
  EXPECT_TRUE(test::awaitTask(pipeClient.fetchCoreVersion()));
  EXPECT_EQ(pipeClient.selector()->pipeSuccessesWhileUndecided(), 1);

  // The core ends by itself; the restart comes half a second later with a new secret.
  ASSERT_TRUE(instanceWaitFor([&] { return instance_->state() == MihomoState::crashed; }));
  // Done as soon as the crash is seen. The restart follows half a second later and would end after
  // 1.5 s as well if it still found the fault.
  test::writeFaults(home(), Json::object());
  // Running alone would not do, since the first core was in that state too. The changed secret
  // marks the new one.
  ASSERT_TRUE(instanceWaitFor([&] {
    return instance_->state() == MihomoState::running && instance_->controllerSecret() != first;
  }));
  EXPECT_EQ(instance_->restartAttempts(), 1);
  EXPECT_NE(readJson(path)["secret"].get<std::string>(), first.toStdString());
  EXPECT_TRUE(test::awaitTask(instance_->controllerClient()->fetchCoreVersion()));
  // The new port with the old secret: the core answers but refuses, which is why the error is an
  // HTTP status and not a failed connection.
  ControllerClientOptions stale;
  stale.port = instance_->controllerPort();
  stale.secret = first;
  ControllerClient old(systemClock(), stale);
  EXPECT_FALSE(test::awaitTask(old.fetchCoreVersion()));
  EXPECT_EQ(old.lastProbeError(), QStringLiteral("http_401"));
}

// The controller port is picked free just before the core starts; here another program binds
// it in between (on the first launch only). The core cannot listen there, and the start goes on
// once more on a new port instead of failing.
TEST_F(UserCoreInstanceTest, AControllerPortTakenBeforeTheCoreBindsItIsReplacedOnce) {
  QTcpServer squatter;
  std::vector<int> ports;
  CoreInstance::Options options;
  options.pipeAllowed = false;  // the TCP controller only
  CoreInstance instance(
      systemClock(),
      [&](ControllerClient* client) {
        ports.push_back(client->port());
        // The factory gets a client whose port is already chosen, and the core has not bound it
        // yet. Listening here takes the port in exactly that gap.
        if (ports.size() == 1)
          squatter.listen(QHostAddress::LocalHost, static_cast<quint16>(client->port()));
        return std::make_unique<UserCoreLauncher>(systemClock(), test::standInExecutable(), home_,
                                                  client, [] { return std::optional<Millis>(); });
      },
      pause_, options);
  QStringList logs;
  setLogEntryConsumer([&](const AppLogEntry& e) { logs << e.payload; });
  const bool started =
      test::awaitTask(instance.prepareCoreInstance(test::standInConfig(),
                                                   home_ + "/running_config.yaml", false, false),
                      30s);
  // Taken off before the first assertion that could leave the test, because the consumer refers to
  // the local `logs`.
  setLogEntryConsumer(nullptr);
  // Without the clash the rest would prove nothing, so it is checked first.
  ASSERT_TRUE(squatter.isListening());
  EXPECT_TRUE(started) << instance.failureReason().value_or("").toStdString();
  // One launcher for the port that was taken and one for its replacement, with no further try.
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_NE(ports[1], ports[0]);
  EXPECT_EQ(instance.controllerPort(), ports[1]);
  EXPECT_TRUE(test::awaitTask(instance.controllerClient()->fetchCoreVersion()));
  EXPECT_TRUE(logs.join('\n').contains(QString::number(ports[0]))) << logs.join('\n').toStdString();
  // This instance is local, so `TearDown` does not stop it.
  test::awaitTask(instance.stopCoreInstance(), 20s);
}

TEST_F(UserCoreInstanceTest, ACoreThatKeepsCrashingGetsThreeRestartsThenStaysCrashed) {
  const QString path = home_ + "/running_config.yaml";
  // Each start succeeds, then the core ends 1.2 s after it began.
  test::writeFaults(home(), {{"exitAfterMs", 1200}, {"exitCode", 2}});
  ASSERT_TRUE(test::awaitTask(
      instance_->prepareCoreInstance(test::standInConfig(), path, false, false), 30s));
  ASSERT_TRUE(instanceWaitFor(
      [&] {
        // The count reaches 3 while the last restart is still under way or running, so the other
        // two conditions are needed to catch the end. Four runs of 1.2 s and waits of 0.5, 1 and
        // 1.5 s come to about 8 s, well inside the limit.
        return instance_->restartAttempts() == 3 && !instance_->restarting() &&
               instance_->state() == MihomoState::crashed;
      },
      40000));
  EXPECT_TRUE(instance_->failureReason().value_or("").startsWith(
                  QString::fromUtf8("内核异常退出(code=2)")) ||
              instance_->exitInformation().value("core_exit_code") == "2");
}

}  // namespace
}  // namespace vusk
