// The start-up's separate steps: the preference load and its recovery, the token probe, the
// SDK log sink, the restored back-off table.
#include <gtest/gtest.h>

#include <QDateTime>
#include <atomic>
#include <future>

#include "foundation/started_task.h"
#include "net/download_backoff.h"
#include "platform/credential_store.h"
#include "settings_actions/settings_holders.h"
#include "shell/boot/panel_sdk_hooks.h"
#include "shell/boot/preference_store_load.h"
#include "shell/boot/stored_state_restore.h"
#include "shell/boot/token_probe.h"
#include "shell/boot/webview_environment.h"
#include "startup_fixture.h"
#include "support/await.h"
#include "support/issue_capture.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/skin.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::StartupFixture;
using test::writeText;
using StepsJson = nlohmann::ordered_json;

// The inherited fixture gives each test a fresh temporary root, a virtual clock and a boot log
// that events() can read back, so these tests can check which lines a load wrote as well as what
// it returned.
class PreferenceLoadTest : public StartupFixture {
 protected:
  // No loader is set, so a test that leaves the options as they are runs the built-in load. The
  // stem of executablePath, lower-cased to tolviclient, is the folder name that copies under
  // appDataDir are matched against.
  PreferenceLoadOptions options(const fs::path& file) {
    PreferenceLoadOptions o;
    o.file = file;
    o.appDataDir = tempPath("roaming");
    o.executablePath = QStringLiteral("/opt/tolvi/TolviClient.exe");
    o.clock = &clock;
    return o;
  }
};

TEST_F(PreferenceLoadTest, MalformedFileIsSetAsideAndOnlyDamagedCopiesArePurged) {
  const fs::path file = tempPath("support/shared_preferences.json");
  writeText(file, "{not json");
  // Copies under APPDATA in folders named like the executable: one damaged, one valid (another
  // installation's settings), one valid in a folder of another name.
  const fs::path damaged = tempPath("roaming/tolviclient/shared_preferences.json");
  const fs::path valid = tempPath("roaming/a/tolviclient/shared_preferences.json");
  const fs::path elsewhere = tempPath("roaming/other/shared_preferences.json");
  writeText(damaged, "[1, 2");
  writeText(valid, R"({"flutter.keep": "me"})");
  // This text is malformed as well, so it is the folder name alone that keeps the copy from being
  // set aside.
  writeText(elsewhere, "{broken");

  // The load runs on its own thread: real time, the virtual clock stands still.
  auto prefs = vusk::test::awaitTask(loadPreferencesWithRecovery(options(file)));
  ASSERT_TRUE(prefs);
  EXPECT_TRUE(prefs->keys().isEmpty());
  EXPECT_EQ(test::readText(fs::path(file.string() + ".corrupt")), QStringLiteral("{not json"));
  EXPECT_EQ(test::readText(fs::path(damaged.string() + ".corrupt")), QStringLiteral("[1, 2"));
  EXPECT_FALSE(fs::exists(damaged));
  EXPECT_EQ(test::readText(valid), QStringLiteral(R"({"flutter.keep": "me"})"));
  EXPECT_FALSE(fs::exists(fs::path(valid.string() + ".corrupt")));
  EXPECT_EQ(test::readText(elsewhere), QStringLiteral("{broken"));  // not this program's folder

  // Two files are set aside, the store's own and the damaged copy, and each writes one purged
  // line. With the error, the candidate count and the closing recovered line that makes five. The
  // count of 3 fits the store's own file plus the two copies in folders named tolviclient; the
  // valid one is counted but stays in place.
  const QStringList names = eventNames();
  ASSERT_EQ(names.size(), 5) << events().join(u'\n').toStdString();
  EXPECT_EQ(names[0], "ERROR/shared-prefs-corrupt");
  EXPECT_EQ(events()[1], "shared-prefs-corrupt-candidates :: count=3");
  EXPECT_EQ(names[2], "shared-prefs-corrupt-purged");
  EXPECT_EQ(names[3], "shared-prefs-corrupt-purged");
  EXPECT_EQ(names[4], "shared-prefs-recovered");
  EXPECT_TRUE(crashMarkerFile() && fs::exists(*crashMarkerFile()));  // a boot-phase error
}

// Runs the recovery over one path that is damaged in different ways. Each round must end with an
// empty store that can write again, the old content kept under a new name, and one notice for the
// user.
TEST_F(PreferenceLoadTest, AnUnreadablePathIsSetAsideBesideEarlierCopiesAndTheUserIsToldOnce) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
  };
  const Case cases[] = {
      {"a folder",
       [](const fs::path& file) {
         fs::create_directories(file);
         // The inner file shows that the folder is moved with its content: it is read back from
         // .corrupt.3 after the loop.
         writeText(file / "inside.txt", "kept");
       }},
      {"a file reading is refused for",
       [](const fs::path& file) {
         writeText(file, R"({"k": "v"})");
         // Without permissions the file cannot be opened, but it can still be renamed, because on
         // POSIX a rename needs write access to the folder and not to the file.
         fs::permissions(file, fs::perms::none);
       }},
      {"malformed", [](const fs::path& file) { writeText(file, "{not json"); }},
  };
  const fs::path file = tempPath("support/shared_preferences.json");
  // Two earlier damages left their copies.
  writeText(fs::path(file.string() + ".corrupt"), "first");
  writeText(fs::path(file.string() + ".corrupt.2"), "second");
  (void)takePreferencesResetNotice();
  // The number the next set-aside copy must get, since .corrupt and .corrupt.2 are taken. The
  // rounds use 3, 4 and 5, and the check after the loop expects 6. As root the refused case leaves
  // before the increment, so the rounds use 3 and 4 and the check expects 5.
  int n = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round uses the same path, so the instances kept by the process are dropped first.
    // Otherwise a store from the round before could stand in for a real load.
    SharedPreferences::forgetInstances();
    c.damage(file);
    if (::geteuid() == 0 && std::string(c.name) == "a file reading is refused for") {
      fs::remove(file);  // root reads every file
      continue;
    }
    auto prefs = vusk::test::awaitTask(loadPreferencesWithRecovery(options(file)));
    ASSERT_TRUE(prefs);
    EXPECT_TRUE(prefs->keys().isEmpty());
    EXPECT_TRUE(prefs->setString("after", "recovery"));  // the store writes its file again
    // Matters most after the folder case: the write can only produce a regular file here if the
    // folder was moved out of the way first.
    EXPECT_TRUE(fs::is_regular_file(file));
    const fs::path aside(file.string() + ".corrupt." + std::to_string(n++));
    EXPECT_TRUE(fs::exists(aside)) << aside;
    // Taking the notice also clears it, so the first call reports the recovery and the second
    // finds nothing. A round therefore cannot pass on the notice of the one before it.
    EXPECT_TRUE(takePreferencesResetNotice());
    EXPECT_FALSE(takePreferencesResetNotice());
    // Removes the file that setString wrote, so the next damage starts from a free path.
    fs::remove(file);
  }
  EXPECT_EQ(test::readText(fs::path(file.string() + ".corrupt")), QStringLiteral("first"));
  EXPECT_EQ(test::readText(fs::path(file.string() + ".corrupt.2")), QStringLiteral("second"));
  EXPECT_EQ(test::readText(fs::path(file.string() + ".corrupt.3/inside.txt")),
            QStringLiteral("kept"));
  // setAsidePath only picks a name: the first one not in use. For a path without earlier copies
  // that is the plain .corrupt suffix, with no number.
  EXPECT_EQ(setAsidePath(file), fs::path(file.string() + ".corrupt." + std::to_string(n)));
  EXPECT_EQ(setAsidePath(tempPath("fresh/x.json")), tempPath("fresh/x.json.corrupt"));
}

TEST_F(PreferenceLoadTest, LoadPastTheLimitFailsWithTheTimeoutLine) {
  PreferenceLoadOptions o = options(tempPath("support/shared_preferences.json"));
  // Sleeps 6 s on the virtual clock, one second past the 5 s limit, and would then load normally.
  // The failure therefore comes from the waiting time alone.
  o.loader = [this](fs::path file) -> QCoro::Task<std::shared_ptr<SharedPreferences>> {
    co_await clock.sleep(6s);
    co_return SharedPreferences::load(file);
  };
  EXPECT_THROW(vusk::test::awaitTask(loadPreferencesWithRecovery(o), clock, 20s),
               PreferencesLoadTimeout);
  // The timeout line is the only one. A load that is too slow is not taken for a damaged file, so
  // nothing is looked for, set aside or recovered.
  EXPECT_EQ(eventNames(), QStringList{"ERROR/shared-prefs-timeout-5s"});
  // The abandoned load still sleeps on the clock: let it end so it leaves nothing behind.
  clock.advance(10s);
  QCoreApplication::processEvents();
}

TEST_F(PreferenceLoadTest, AValidFileLoadsWithoutRecovery) {
  const fs::path file = tempPath("support/shared_preferences.json");
  writeText(file, R"({"k": "v"})");
  (void)takePreferencesResetNotice();
  auto prefs = vusk::test::awaitTask(loadPreferencesWithRecovery(options(file)));
  EXPECT_EQ(prefs->getString("k"), QStringLiteral("v"));
  // A normal load writes nothing to the boot log and leaves no notice, so either of them is a sign
  // that a recovery took place.
  EXPECT_TRUE(events().isEmpty());
  EXPECT_FALSE(takePreferencesResetNotice());
}

// The stem is the last path part, after either kind of slash, lower-cased and cut at its last dot:
// a.b.c gives a.b. A leading dot does not start an extension, so .hidden stays whole.
TEST(PathStemLower, Cases) {
  EXPECT_EQ(pathStemLower(QStringLiteral("C:\\Program Files\\Tolvi\\Client.EXE")), "client");
  EXPECT_EQ(pathStemLower(QStringLiteral("/opt/tolvi/Vusk")), "vusk");
  EXPECT_EQ(pathStemLower(QStringLiteral("/opt/.hidden")), ".hidden");
  EXPECT_EQ(pathStemLower(QStringLiteral("a.b.c")), "a.b");
  EXPECT_TRUE(isCorruptPrefsCandidate(QStringLiteral("C:\\x\\Vusk\\shared_preferences.json"),
                                      QStringLiteral("vusk")));
  // A bare file name has no parent folder to compare with the stem, so the right file name is not
  // enough.
  EXPECT_FALSE(
      isCorruptPrefsCandidate(QStringLiteral("shared_preferences.json"), QStringLiteral("vusk")));
  EXPECT_FALSE(isCorruptPrefsCandidate(QStringLiteral("/a/vusk/x.json"), QString()));
}

// ---------------------------------------------------------------- token probe

class TokenProbeTest : public StartupFixture {
 protected:
  // Reads the memory store synchronously, noting the virtual time of each read.
  SecureStorageRead recordingRead() {
    return [this](QString key) -> QCoro::Task<std::optional<QString>> {
      // Noted before the read, so failed attempts are recorded too and the gap between two
      // attempts can be measured.
      readTimes.push_back(clock.monotonic());
      platform::CredentialResult error;
      const auto value = store.read(key.toStdString(), &error);
      // A store error becomes an exception in the returned task, while a missing key is an empty
      // optional. The probe treats them differently: an error leads to another read.
      if (!error.ok) throw std::runtime_error("read failed");
      co_return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
    };
  }
  bool probe(std::shared_ptr<SharedPreferences> prefs = nullptr) {
    TokenProbeOptions o;
    o.read = recordingRead();
    o.prefs = std::move(prefs);
    o.clock = &clock;
    // The helper gets the clock as well, so the retry pause and the read limit pass in virtual
    // time, up to 30 s of it.
    return vusk::test::awaitTask(probeStoredToken(o), clock, 30s, 10ms);
  }
  std::shared_ptr<SharedPreferences> prefsWith(const QString& copy) {
    auto prefs = SharedPreferences::load(tempPath("p.json"));
    prefs->setString(QStringLiteral("xboard_token"), copy);
    return prefs;
  }

  platform::MemoryCredentialStore store;
  std::vector<Millis> readTimes;
};

TEST_F(TokenProbeTest, AFailedFirstReadIsRetried300msLater) {
  store.write("xboard_token", "tok");
  // Only the first read fails. The second finds the token, so the probe succeeds after two reads.
  store.failReads("xboard_token", 1);
  EXPECT_TRUE(probe());
  ASSERT_EQ(readTimes.size(), 2u);
  EXPECT_EQ(readTimes[1] - readTimes[0], 300ms);
}

// The store starts empty, so the first three probes depend on the preference copy: with the obf:
// prefix it counts, without the prefix it does not, and without preferences there is nothing to
// count.
TEST_F(TokenProbeTest, FallbackCopyCountsOnlyWithItsPrefixAndOnlyWithoutAStoredToken) {
  EXPECT_TRUE(probe(prefsWith(QStringLiteral("obf:AbCd"))));
  EXPECT_FALSE(probe(prefsWith(QStringLiteral("plain-token"))));
  EXPECT_FALSE(probe());
  store.failReads("xboard_token", 2);  // both reads fail: the copy alone decides
  EXPECT_TRUE(probe(prefsWith(QStringLiteral("obf:AbCd"))));
  store.write("xboard_token", "");  // present but empty: the copy is not consulted
  EXPECT_FALSE(probe(prefsWith(QStringLiteral("obf:AbCd"))));
}

// A read that first waits `delay` on the clock. Everything it uses after the wait is in its own
// frame: the probe drops an abandoned read's callable while the read still waits.
QCoro::Task<std::optional<QString>> slowRead(Clock* clock, Millis delay,
                                             std::optional<std::string> value) {
  // With no delay the task finishes without suspending, so its value is ready as soon as the call
  // returns.
  if (delay > Millis(0)) co_await clock->sleep(delay);
  co_return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
}

TEST_F(TokenProbeTest, AReadPastTheLimitCountsAsAFailure) {
  store.write("xboard_token", "tok");
  int calls = 0;
  TokenProbeOptions o;
  o.clock = &clock;
  o.read = [&](QString key) {
    // The store is read here, before the wait, and only the value goes into the coroutine. The
    // first call then takes 6 s and the second answers at once.
    return slowRead(&clock, ++calls == 1 ? Millis(6s) : Millis(0), store.read(key.toStdString()));
  };
  const Millis start = clock.monotonic();
  EXPECT_TRUE(vusk::test::awaitTask(probeStoredToken(o), clock, 30s, 10ms));
  EXPECT_EQ(calls, 2);
  // The first read uses up its limit of 5 s, then comes the 300 ms pause, and the second read
  // takes no virtual time: 5300 ms at least.
  EXPECT_GE(clock.monotonic() - start, 5300ms);
  // The abandoned first read still sleeps on the clock: let it end.
  clock.advance(10s);
  QCoreApplication::processEvents();
}

TEST_F(TokenProbeTest, TheThreadedReadReachesTheStore) {
  store.write("xboard_token", "tok");
  TokenProbeOptions o;
  // A copy of a memory store shares its entries.
  o.read = threadedSecureStorageRead(std::make_shared<platform::MemoryCredentialStore>(store));
  o.clock = &clock;
  // Real time: the read runs on its own thread while the virtual clock stands still.
  EXPECT_TRUE(vusk::test::awaitTask(probeStoredToken(o)));
}

// A store whose reads wait for the test's word; it notes whether a read went on once it was
// gone, and says when it goes.
class GatedStore final : public platform::MemoryCredentialStore {
 public:
  // The promise and the flag are held by reference, so both must outlive the store and whichever
  // read thread lets go of it last.
  GatedStore(std::shared_future<void> gate, std::promise<void>& gone,
             std::atomic<bool>& readAfterGone)
      : gate_(std::move(gate)), gone_(gone), readAfterGone_(readAfterGone) {}
  ~GatedStore() override {
    *alive_ = false;
    // Signalled after the alive flag is cleared, so whoever sees the signal can rely on the flag
    // being down already.
    gone_.set_value();
  }
  std::optional<std::string> read(const std::string& key,
                                  platform::CredentialResult* error) override {
    // A copy of the shared flag, held by this call, stays valid even if the store is destroyed
    // while the call waits at the gate.
    const std::shared_ptr<bool> alive = alive_;
    gate_.wait();
    if (!*alive) readAfterGone_ = true;
    return MemoryCredentialStore::read(key, error);
  }

 private:
  // Shared, because the probe's first read and its retry wait for the same gate.
  std::shared_future<void> gate_;
  std::promise<void>& gone_;
  std::atomic<bool>& readAfterGone_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Checks who owns the store once the probe has given up: the read threads that are still waiting
// must keep it alive, and the last of them to finish must let it go.
TEST_F(TokenProbeTest, AReadGivenUpOnKeepsItsStoreUntilItEnds) {
  std::promise<void> open;
  std::promise<void> gone;
  std::future<void> goneSeen = gone.get_future();
  std::atomic<bool> readAfterGone{false};
  auto gated = std::make_shared<GatedStore>(open.get_future().share(), gone, readAfterGone);
  gated->write("xboard_token", "tok");
  {
    // The inner scope ends the life of the options and of the read callable in them. After it, the
    // test's own pointer and the waiting reads are all that can hold the store.
    TokenProbeOptions o;
    o.read = threadedSecureStorageRead(gated);
    o.clock = &clock;
    // Both reads outlast their limit: the probe gives up while their threads still wait.
    EXPECT_FALSE(vusk::test::awaitTask(probeStoredToken(o), clock, 30s, 10ms));
  }
  // The owner lets go first; only then do the reads go on.
  gated.reset();
  // A poll without waiting: the test has dropped its pointer, yet the store must still exist
  // because the reads at the gate hold it.
  EXPECT_NE(goneSeen.wait_for(0s), std::future_status::ready);
  open.set_value();
  ASSERT_TRUE(vusk::test::eventsUntilReady(goneSeen)) << "the store was never let go";
  EXPECT_FALSE(readAfterGone);
  // The abandoned reads' waits on the clock end.
  clock.advance(10s);
  QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- SDK log sink

TEST(SdkLogSink, LevelsLabelsAndTheErrorReport) {
  const QDateTime t =
      QDateTime::fromString(QStringLiteral("2026-12-31T23:00:00.000"), Qt::ISODateWithMs);
  // 800 is the lowest level that gives a line; 799 gives none. The labels are padded to seven
  // characters so that the text after them lines up.
  EXPECT_FALSE(sdkLogLine(799, QStringLiteral("dropped"), t));
  EXPECT_TRUE(sdkLogLine(800, QStringLiteral("m"), t)->endsWith("[INFO   ] [SDK] m"));
  EXPECT_TRUE(sdkLogLine(950, QStringLiteral("m"), t)->endsWith("[WARNING] [SDK] m"));
  EXPECT_TRUE(sdkLogLine(1200, QStringLiteral("m"), t)->endsWith("[ERROR  ] [SDK] m"));
  EXPECT_TRUE(sdkLogLine(800, QStringLiteral("m"), t)->startsWith("2026-12-31T23:00:00"));

  VirtualClock clock;
  vusk::test::IssueCapture issues(clock);
  sdkLogSink(800, QStringLiteral("info only"), std::nullopt, std::nullopt);
  sdkLogSink(1200, QStringLiteral("panel exploded"), std::nullopt, std::nullopt);
  // Turns the event loop and runs what is due on the clock before counting, so that a report still
  // on its way is not missed. One event for two calls means the info line raised no issue.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  clock.runDue();
  ASSERT_EQ(issues.events.size(), 1u);
  EXPECT_TRUE(issues.events[0].title.startsWith(QStringLiteral("sdk_error")))
      << issues.events[0].title.toStdString();
}

// ---------------------------------------------------------------- back-off restore

TEST_F(StartupFixture, BackoffRestoreDropsPastEntriesAndCapsAtFiveMinutes) {
  DownloadBackoff backoff(clock);
  const qint64 now = clock.nowMs();
  // Each entry tests one rule: an end 1 ms in the past, a host in mixed case with a trailing space
  // and a zero streak, a missing streak, an end two hours ahead, an end stored as a floating-point
  // number, and a value that is no object.
  const StepsJson stored = {
      {"https://past.example", {{"until", now - 1}, {"streak", 3}}},
      {"HTTPS://Zero.example ", {{"until", now + 60'000}, {"streak", 0}}},
      {"https://missing.example", {{"until", now + 60'000}}},
      {"https://far.example", {{"until", now + 2 * 3600'000}, {"streak", 2}}},
      {"https://float.example", {{"until", 1.5e15}}},
      {"https://bad.example", "not an object"},
  };
  restoreDownloadBackoff(stored, backoff, clock);
  const StepsJson table = backoff.serializeDownloadBackoff();
  EXPECT_FALSE(table.contains("https://past.example"));
  EXPECT_FALSE(table.contains("https://float.example"));
  EXPECT_FALSE(table.contains("https://bad.example"));
  // The key was trimmed and lower-cased on the way in, and a streak of 0 was raised to 1. A
  // missing streak also becomes 1.
  EXPECT_EQ(table["https://zero.example"]["streak"], 1);
  EXPECT_EQ(table["https://missing.example"]["streak"], 1);
  // Two hours ahead is cut to five minutes from now, 300,000 ms, while the streak of 2 is kept.
  EXPECT_EQ(table["https://far.example"]["until"], now + 5 * 60'000);
  EXPECT_EQ(table["https://far.example"]["streak"], 2);
  EXPECT_TRUE(backoff.isDownloadBackedOff(QStringLiteral("https://far.example"), false));
  restoreDownloadBackoff(StepsJson::array(), backoff, clock);  // not an object: nothing
}

TEST_F(StartupFixture, BackoffTableIsRestoredFromPreferencesAndPersistedOnChange) {
  auto prefs = SharedPreferences::load(tempPath("prefs.json"));
  const qint64 now = clock.nowMs();
  prefs->setString(
      QString::fromLatin1(kDirectDeadKey),
      QString::fromStdString(
          StepsJson{{"https://a.example", {{"until", now + 1000}, {"streak", 1}}}}.dump()));
  DownloadBackoff backoff(clock);
  // Does two things: fills the table from the stored text and installs the hook that writes later
  // changes back to the preferences.
  loadDirectDeadMap(prefs, backoff, clock);
  EXPECT_EQ(backoff.streakOf(QStringLiteral("https://a.example")), 1);
  backoff.recordDownloadFailure(QStringLiteral("https://b.example"));
  const StepsJson saved =
      StepsJson::parse(prefs->getString(QString::fromLatin1(kDirectDeadKey))->toStdString());
  EXPECT_TRUE(saved.contains("https://b.example"));
  backoff.clearAll();
  // Clearing the table removes the key instead of storing an empty object.
  EXPECT_FALSE(prefs->contains(QString::fromLatin1(kDirectDeadKey)));

  // An undecodable stored text restores nothing but still installs the hook.
  prefs->setString(QString::fromLatin1(kDirectDeadKey), QStringLiteral("{oops"));
  DownloadBackoff fresh(clock);
  loadDirectDeadMap(prefs, fresh, clock);
  fresh.recordDownloadFailure(QStringLiteral("https://c.example"));
  EXPECT_TRUE(prefs->getString(QString::fromLatin1(kDirectDeadKey))->contains("c.example"));
}

}  // namespace
}  // namespace vusk::shell

namespace vusk::shell {
namespace {

using test::EnvScope;

TEST_F(StartupFixture, WebViewFolderCandidatesAndTheChosenOne) {
  // The space and the slash each become an underscore, and an empty name falls back to a fixed
  // one.
  EXPECT_EQ(webViewDataFolderName(QStringLiteral("Tolvi Client/1")), "Tolvi_Client_1");
  EXPECT_EQ(webViewDataFolderName(QString()), "Vusk");
  {
    EnvScope local("LOCALAPPDATA", std::nullopt);
    EnvScope temp("TEMP", tempPath("t").string());
    EXPECT_EQ(webViewDataFolderCandidates(),
              std::vector<std::filesystem::path>{tempPath("t") / "TolviClient" / "WebView2"});
  }
  {
    EnvScope local("LOCALAPPDATA", tempPath("l").string());
    EnvScope temp("TEMP", tempPath("t").string());
    const auto candidates = webViewDataFolderCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    // LOCALAPPDATA comes before TEMP, and this order decides which folder is tried first.
    EXPECT_EQ(candidates[0], tempPath("l") / "TolviClient" / "WebView2");
    // The first candidate cannot be a folder: a file is in its way. The second is taken.
    test::writeText(tempPath("l") / "TolviClient", "file");
    createWebViewEnvironment();
    EXPECT_EQ(customWebViewEnvironment(), tempPath("t") / "TolviClient" / "WebView2");
  }
  {
    EnvScope local("LOCALAPPDATA", std::nullopt);
    EnvScope temp("TEMP", std::nullopt);
    // Neither set: the user's data folder on this desktop.
    EXPECT_EQ(webViewDataFolderCandidates(),
              std::vector<std::filesystem::path>{tempPath("data") / "TolviClient" / "WebView2"});
  }
}

TEST_F(StartupFixture, BrandColourIsReadOnlyForSkinsOtherThanClassic) {
  auto prefs = SharedPreferences::load(tempPath("prefs.json"));
  prefs->setString(QStringLiteral("brand_color_user_v1"), QStringLiteral("FF8800"));
  setAppUserBrandColor(std::nullopt);
  // The skin id is process-wide. It is set back to the built-in one below, before the checks that
  // need a skin other than classic.
  ui::setBuildTimeSkinId("classic");
  ui::loadUserBrandColor(*prefs);
  EXPECT_EQ(appUserBrandColor(), std::nullopt);
  ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
  ui::loadUserBrandColor(*prefs);
  // The six digits get a full alpha byte in front: FF8800 becomes 0xFFFF8800. That is
  // 4,294,936,576, too large for a signed 32-bit integer, hence the 64-bit type.
  EXPECT_EQ(appUserBrandColor(), std::optional<std::int64_t>(0xFFFF8800));
  prefs->setString(QStringLiteral("brand_color_user_v1"), QStringLiteral("nope"));
  ui::loadUserBrandColor(*prefs);
  // Text that is not a colour clears the one loaded before instead of leaving it in force.
  EXPECT_EQ(appUserBrandColor(), std::nullopt);
  setAppUserBrandColor(std::nullopt);
}

}  // namespace
}  // namespace vusk::shell
