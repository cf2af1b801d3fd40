// Profile updates: the canonical content fingerprint, the backup that comes back when the core
// refuses the new content, an unchanged update that leaves the core alone, a profile deleted
// during its download, and the automatic updates' back-off on the virtual clock.

#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>
#include <optional>
#include <set>

#include "core/connect_errors.h"
#include "foundation/state/state_container.h"
#include "platform/credential_store.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/node_change_watcher.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "subscription/profile_update.h"
#include "support/await.h"
#include "support/full_disk.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using test::awaitTask;

// Drives ProfileUpdater with a real file store in a temporary directory, a scripted download and a
// core that checks what it is given; the fingerprint and back-off functions are tested on their
// own. In an update the download overwrites the profile's file with `next`, and the core then
// reads that file back, unless the content is in effect unchanged. Results are read from the file,
// its .bak neighbour, the apply count, the reported issues and the stored config. Several tests
// edit this text by exact match, so a change to its spelling or spacing can turn their
// replacements into no-ops.
const char* kUpdateYaml =
    "mixed-port: 7890\n"
    "proxies:\n"
    "  - {name: A, type: ss, server: 1.1.1.1, port: 1, cipher: aes-128-gcm, password: x}\n"
    "  - {name: B, type: ss, server: 2.2.2.2, port: 2, cipher: aes-128-gcm, password: x}\n"
    "proxy-groups:\n"
    "  - {name: P, type: select, proxies: [A, B]}\n";

// Plays the core's part: it reads the current profile's file from disk, as the update left it, and
// refuses it at the first repeated proxy name. It keeps references to the container and the file
// store, so both must outlive it.
class CheckingCore : public CoreApplyHook {
 public:
  CheckingCore(state::Container& c, ProfileFileStore& f) : container(c), files(f) {}
  QCoro::Task<void> applyProfileNow(bool) override {
    // Counted before the check, so a refused attempt counts as well.
    ++applies;
    // Dereferenced below without a check, so a test must set a current profile before anything is
    // applied.
    const auto profile = currentProfile(container.read(holders::configHolder));
    const QString text =
        files.readProfileFileText(files.profileFilePath(QString::fromStdString(profile->id)));
    std::set<std::string> names;
    for (const auto& p : YAML::Load(text.toStdString())["proxies"]) {
      // insert() reports false for a name already in the set: with A, B, A the third entry throws.
      if (!names.insert(p["name"].as<std::string>()).second) {
        // As the controller tells a failed start: its class, and its message.
        throw CoreStartError(QStringLiteral("duplicate_proxy_name"),
                             QStringLiteral("内核启动失败:proxy %1 is the duplicate name")
                                 .arg(QString::fromStdString(p["name"].as<std::string>())));
      }
    }
    // Makes the function a coroutine, so the exception above is kept in the task and reaches
    // whoever awaits it.
    co_return;
  }
  int groupCount() override { return 1; }
  void deleteProfileData(const std::string&) override {}
  QCoro::Task<void> clearSubscriptionOnLogout(const std::string&) override { co_return; }
  QCoro::Task<void> clearCoreAfterCancelledImport() override { co_return; }
  state::Container& container;
  ProfileFileStore& files;
  int applies = 0;
};

TEST(Fingerprint, KeyOrderFormattingAndDuplicatesDoNotCount) {
  const QString base = QString::fromLatin1(kUpdateYaml);
  const QString reordered = QStringLiteral(
      "proxy-groups:\n"
      "  - {type: select, name: P, proxies: [A, B]}\n"
      "proxies:\n"
      "  - {type: ss, name: A, port: 1, server: 1.1.1.1, password: x, cipher: aes-128-gcm}\n"
      "  - name: B\n    server: 2.2.2.2\n    type: ss\n    port: 2\n"
      "    cipher: aes-128-gcm\n    password: x\n"
      "mixed-port: 7890\n");
  // Section order, key order and flow or block style all differ here, but the proxies keep their
  // sequence.
  EXPECT_EQ(contentFingerprintOf(base), contentFingerprintOf(reordered));
  // B and a later copy C (same settings): only the last one stays, in the list and the groups.
  QString dup = base;
  dup.replace(QStringLiteral("proxy-groups:"),
              QStringLiteral("  - {name: C, type: ss, server: 2.2.2.2, port: 2, cipher: "
                             "aes-128-gcm, password: x}\nproxy-groups:"));
  // C stands before B in the group but after it in the proxy list; the copy that stays is the
  // later one in the proxy list.
  dup.replace(QStringLiteral("[A, B]"), QStringLiteral("[A, C, B]"));
  const auto normalised = dropDuplicateProxies(dup);
  ASSERT_TRUE(normalised);
  // Searching for the quoted name over the whole text covers the proxy list and the group at once.
  EXPECT_FALSE(normalised->contains(QStringLiteral("\"B\"")));
  EXPECT_TRUE(normalised->contains(QStringLiteral("\"C\"")));
  QString changed = base;
  // Matches only B's port, so a single changed setting is enough for a new fingerprint.
  changed.replace(QStringLiteral("port: 2"), QStringLiteral("port: 3"));
  EXPECT_NE(contentFingerprintOf(base), contentFingerprintOf(changed));
  // Empty text has no fingerprint, and a document whose top level is a list gives no normalised
  // text; callers must handle the empty result.
  EXPECT_FALSE(contentFingerprintOf(QString()));
  EXPECT_FALSE(dropDuplicateProxies(QStringLiteral("- a\n- b\n")));
}

TEST(AutoUpdateBackoff, Table) {
  // Indexed by the number of failures in a row. The wait starts at 20 minutes and doubles: the
  // fifth gives 320, and the sixth would give 640 but is held at 360.
  const int minutes[] = {0, 20, 40, 80, 160, 320, 360, 360};
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(autoUpdateBackoff(n), std::chrono::minutes(minutes[n])) << n;
  }
}

// Sets up one stored, current profile with its file on disk. Member order matters: files uses
// creds and clock, core refers to container and files, and updater, which uses them all, comes
// last and so is destroyed first.
class Updates : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    globalAppState() = GlobalAppState{};
    profile.id = "p1";
    profile.url = "https://sub.example/s?token=t";
    profile.label = "Sub";
    // A day old, so the profile is due and runAutoUpdateOnce will try to download it.
    profile.lastUpdateDate = clock.now().addDays(-1);
    upsertProfile(container, profile);
    setCurrentProfileId(container, profile.id);
    // This is the version a refused update has to bring back, so it must be on disk before the
    // updater runs.
    awaitTask(files.writeProfileFileText(files.profileFileFor(profile),
                                         QString::fromLatin1(kUpdateYaml)));
    updater = std::make_unique<ProfileUpdater>(
        clock, container, files, core, [this](Profile p) { return download(p); },
        [this](const QString& type, const QString& message) {
          issues.push_back(type + QLatin1Char(':') + message);
        });
  }
  // Replaces the network. A failing call is counted but throws before it writes, so the old file
  // stays; a successful one writes `next` and returns the profile with a new date and usage
  // figures for the updater to store.
  QCoro::Task<Profile> download(Profile p) {
    ++downloads;
    full.reset();  // a disk that was full while the update began has room again
    if (failDownload) throw std::runtime_error("network down");
    co_await files.writeProfileFileText(files.profileFileFor(p), next);
    p.lastUpdateDate = clock.now();
    p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    co_return p;
  }
  QString fileText() { return files.readProfileFileText(files.profileFilePath("p1")); }
  // A subscription the core refuses: two nodes of one name.
  static QString refusedByTheCore() {
    QString text =
        QString::fromLatin1(kUpdateYaml) +
        QStringLiteral(
            "  - {name: A, type: ss, server: 9.9.9.9, port: 9, cipher: x, password: y}\n");
    // The extra node was appended after the groups, so the groups section is cut out to let it
    // fall into the proxies list, which then reads A, B, A. An empty groups section is added back
    // at the end.
    text.replace(QStringLiteral("proxy-groups:\n  - {name: P, type: select, proxies: [A, B]}\n"),
                 QString());
    return text + QStringLiteral("proxy-groups: []\n");
  }
  std::filesystem::path backup() {
    auto b = files.profileFilePath("p1");
    // Appends to the file name itself, with no path separator, so the backup sits beside the
    // profile.
    b += ".bak";
    return b;
  }

  VirtualClock clock;
  platform::MemoryCredentialStore creds;
  ProfileFileStore files{tempPath("support"), creds, clock};
  state::Container container;
  CheckingCore core{container, files};
  Profile profile;
  QString next;
  bool failDownload = false;
  std::optional<test::FullDisk> full;
  int downloads = 0;
  std::vector<QString> issues;
  std::unique_ptr<ProfileUpdater> updater;
};

TEST_F(Updates, RejectedUpdateRestoresTheOldFile) {
  next = refusedByTheCore();
  // A refusal by the core does not throw here; it is reported through the issue callback, with the
  // error's class as the message.
  awaitTask(updater->updateProfile(profile));
  EXPECT_EQ(fileText(), QString::fromLatin1(kUpdateYaml));
  EXPECT_FALSE(std::filesystem::exists(backup()));
  EXPECT_EQ(core.applies, 2);  // refused, then the old version again
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0], QStringLiteral("profile_update_rejected_restored:duplicate_proxy_name"));
}

// The backup is whole even where the disk has no room for a copy of the profile: it is the
// file's second name, so a refused update still goes back to it.
TEST_F(Updates, ABackupNeedsNoRoomOnTheDisk) {
  next = refusedByTheCore();
  // The disk stays full until download() resets it, so the backup has to be made under that limit.
  // The check on `full` below shows that the download was reached.
  full.emplace(64);
  awaitTask(updater->updateProfile(profile));
  EXPECT_FALSE(full.has_value());
  EXPECT_EQ(fileText(), QString::fromLatin1(kUpdateYaml));
  EXPECT_FALSE(std::filesystem::exists(backup()));
  EXPECT_EQ(core.applies, 2);
}

TEST_F(Updates, UnchangedContentLeavesTheCoreAlone) {
  // Moves the port line from the top to the end: the text differs, the meaning does not, so the
  // fingerprint matches.
  next = QString::fromLatin1(kUpdateYaml).replace(QStringLiteral("mixed-port: 7890\n"), QString()) +
         QStringLiteral("mixed-port: 7890\n");
  awaitTask(updater->updateProfile(profile));
  EXPECT_EQ(core.applies, 0);
  const auto& stored = container.read(holders::configHolder).profiles.at(0);
  // The usage figures are stored even though the core was not touched; the total is the third of
  // the four values from download().
  EXPECT_EQ(stored.subscriptionInfo->total, 3);
  EXPECT_EQ(stored.label, "Sub");
  EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(Updates, FailedDownloadKeepsTheFileAndDropsTheBackup) {
  failDownload = true;
  // Unlike a refusal by the core, a failed download is passed on to the caller.
  EXPECT_THROW(awaitTask(updater->updateProfile(profile)), std::runtime_error);
  EXPECT_EQ(fileText(), QString::fromLatin1(kUpdateYaml));
  EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(Updates, ProfileDeletedDuringTheDownloadIsDiscarded) {
  Profile gone = profile;
  gone.id = "gone";
  // Calls the commit step alone, with an id the config does not hold. It must return false and not
  // insert the profile, or a deleted one would come back.
  EXPECT_FALSE(updater->commitProfileUpdate(gone));
  EXPECT_EQ(container.read(holders::configHolder).profiles.size(), 1u);
}

TEST_F(Updates, AutomaticUpdatesBackOffAfterFailures) {
  failDownload = true;
  // The automatic run keeps the download error to itself and records it; updateProfile would throw
  // it.
  awaitTask(updater->runAutoUpdateOnce());
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(updater->failureRecords().at("p1").count, 1);
  awaitTask(updater->runAutoUpdateOnce());
  EXPECT_EQ(downloads, 1);  // within the 20-minute back-off
  // One minute past the first wait of 20. The second failure doubles the wait to 40, hence the 41
  // minutes further down, and the success after that clears the record.
  clock.advance(std::chrono::minutes(21));
  awaitTask(updater->runAutoUpdateOnce());
  EXPECT_EQ(downloads, 2);
  EXPECT_EQ(updater->failureRecords().at("p1").count, 2);
  clock.advance(std::chrono::minutes(41));
  failDownload = false;
  next = QString::fromLatin1(kUpdateYaml);
  awaitTask(updater->runAutoUpdateOnce());
  EXPECT_EQ(downloads, 3);
  EXPECT_TRUE(updater->failureRecords().empty());
  // Updated just now: not due for 6 hours.
  awaitTask(updater->runAutoUpdateOnce());
  EXPECT_EQ(downloads, 3);
}

TEST_F(Updates, GuardRefreshFallsBackFromThePoolAndNeverFails) {
  NodeWatcherHooks hooks;
  hooks.fetch = [](std::optional<QString>) -> QCoro::Task<NodesFingerprintAnswer> {
    co_return NodesFingerprintAnswer{true, QStringLiteral("fp-now")};
  };
  NodeChangeWatcher watcher(clock, hooks);
  updater->setNodeWatcher(&watcher);
  int poolRuns = 0;
  ProfileUpdater::Downloader viaPool = [&poolRuns](Profile) -> QCoro::Task<Profile> {
    ++poolRuns;
    throw std::runtime_error("所有订阅源均不可达: null");
    // Never reached, but it makes the lambda a coroutine, so the error comes out when the task is
    // awaited and not from the call itself.
    co_return Profile{};
  };
  // The pool route fails: the single-URL route runs and succeeds, taking the fingerprint.
  next = QString::fromLatin1(kUpdateYaml);
  awaitTask(updater->refreshSubscriptionViaPool(viaPool));
  EXPECT_EQ(poolRuns, 1);
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(watcher.knownFingerprint(), QStringLiteral("fp-now"));
  // Both fail: only logged; the file is untouched and no fingerprint is taken.
  NodeChangeWatcher fresh(clock, hooks);
  // This watcher has taken nothing yet, so a fingerprint wrongly taken after the double failure
  // would show.
  updater->setNodeWatcher(&fresh);
  failDownload = true;
  EXPECT_NO_THROW(awaitTask(updater->refreshSubscriptionViaPool(viaPool)));
  EXPECT_EQ(poolRuns, 2);
  EXPECT_EQ(downloads, 2);
  EXPECT_EQ(fileText(), QString::fromLatin1(kUpdateYaml));
  EXPECT_FALSE(fresh.knownFingerprint());
  EXPECT_FALSE(fresh.pendingFingerprint());
  // Both watchers are locals and end before the updater, which belongs to the fixture, so the
  // pointer is cleared first.
  updater->setNodeWatcher(nullptr);
}

}  // namespace
}  // namespace vusk
