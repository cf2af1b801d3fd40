// Launch at login from the settings: the entry follows the wanted state, writes only when it
// differs, and every platform failure ends as a log line and an issue report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <filesystem>
#include <optional>
#include <vector>

#include "foundation/clock.h"
#include "platform/files.h"
#include "platform/launch_at_login.h"
#include "shell/services/autolaunch_service.h"
#include "support/await.h"
#include "support/issue_capture.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

namespace fs = std::filesystem;
using platform::RegHive;
namespace regkeys = platform::regkeys;

// The space in the path makes the quotes matter: without them the command would split into two
// words.
constexpr const char* kCommand = "\"/opt/tolvi apps/Vusk\"";

// The inode of a file, or 0 when it is missing: every write replaces the file, so an unchanged
// inode means nothing was written.
ino_t inodeOf(const fs::path& file) {
  // The keyword struct is needed, as the function of the same name hides the type.
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each test gets a registry and an autostart folder under its own temporary root, so tests can
// make the platform fail or read its files directly. The members are built in declaration order:
// the registry before the service that uses it, the clock before the issue capture.
class AutolaunchServiceTest : public test::TempDirFixture {
 protected:
  platform::Registry reg{tempPath("registry")};
  AutoLaunchService service{platform::LaunchAtLogin(kAutolaunchName, kCommand, reg)};
  // Spelled out here and not asked of the facility, so a changed folder or file name fails the
  // tests that expect the entry.
  const fs::path entry = tempPath("config/autostart/tolvi-vusk.desktop");
  VirtualClock clock;
  test::IssueCapture issues{clock};
  test::AppLogCapture log;

  fs::path hive() const { return reg.hiveFile(RegHive::CurrentUser); }
  // A missing value and a failed read both come back empty.
  std::optional<std::vector<uint8_t>> approval() {
    auto v = reg.getBinary(RegHive::CurrentUser, regkeys::kStartupApprovedRun, kAutolaunchName);
    if (!v) return std::nullopt;
    return *v;
  }
  // Dereferences the answer, so an injected registry failure must be used up before this is
  // called.
  bool enabled() { return *service.facility().isEnabled(); }
  // Runs the sync to its end and then one turn of the event loop, so logs, files and reports can
  // be checked straight after it.
  void sync(bool wanted) {
    test::awaitTask(syncAutolaunch(service, wanted));
    QCoreApplication::processEvents();  // the issue reports are sent in the background
  }
};

TEST(AutolaunchCommand, QuotesThePathUnlessItIsQuotedAlready) {
  EXPECT_EQ(autolaunchCommand("/opt/tolvi/Vusk"), "\"/opt/tolvi/Vusk\"");
  EXPECT_EQ(autolaunchCommand("/home/a user/Vusk"), "\"/home/a user/Vusk\"");
  // A path that already has its quotes comes back unchanged, without a second pair.
  EXPECT_EQ(autolaunchCommand("\"/opt/tolvi/Vusk\""), "\"/opt/tolvi/Vusk\"");
}

TEST(AutolaunchServiceInstance, IsMadeOnceForTheRunningExecutable) {
  // Both calls must give the same address, not just equal services.
  AutoLaunchService& first = autolaunchService();
  EXPECT_EQ(&first, &autolaunchService());
  EXPECT_EQ(first.facility().name(), "Tolvi Tolvi");
  EXPECT_EQ(QString::fromStdString(first.facility().command()),
            u'"' + QCoreApplication::applicationFilePath() + u'"');
}

TEST_F(AutolaunchServiceTest, OnWhileAlreadyOnWritesNothing) {
  ASSERT_TRUE(service.facility().enable());
  // An even first byte means approved; the next test uses 0x03 for turned off.
  ASSERT_EQ(approval()->at(0), 0x02);
  const ino_t hiveBefore = inodeOf(hive());
  const ino_t entryBefore = inodeOf(entry);
  // Two missing files would both give 0 and compare equal, so both must exist before the sync.
  ASSERT_NE(hiveBefore, 0u);
  ASSERT_NE(entryBefore, 0u);

  sync(true);
  EXPECT_EQ(inodeOf(hive()), hiveBefore);
  EXPECT_EQ(inodeOf(entry), entryBefore);
  // The sync that finds nothing to do is silent as well: it leaves no log line and no report.
  EXPECT_TRUE(log.lines().isEmpty()) << log.joined().toStdString();
  EXPECT_TRUE(issues.events.empty());
}

TEST_F(AutolaunchServiceTest, OnRewritesAnEntryTheUserTurnedOff) {
  // Starts from a complete entry, so that only the two marks set below turn it off.
  ASSERT_TRUE(service.facility().enable());
  // Turned off in the system's start-up list: an odd first byte, and the entry marked off.
  ASSERT_TRUE(reg.setBinary(RegHive::CurrentUser, regkeys::kStartupApprovedRun, kAutolaunchName,
                            {0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(platform::writeFileAtomically(
      entry, platform::autostartEntryText(kAutolaunchName, kCommand, false)));
  // Confirms that the marks count as off; otherwise the sync would have nothing to do and the
  // checks after it would prove nothing.
  ASSERT_FALSE(enabled());

  sync(true);
  EXPECT_EQ(approval(), platform::startupApprovedOn());
  const auto read = platform::readAutostartEntry(entry);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->on);
  // The quotes are gone and the path with its space is still a single argument.
  EXPECT_EQ(read->exec, std::vector<std::string>{"/opt/tolvi apps/Vusk"});
  EXPECT_TRUE(enabled());
  EXPECT_TRUE(issues.events.empty());
}

TEST_F(AutolaunchServiceTest, OnAfterTheExecutableMovedWritesTheNewCommand) {
  // Same name and same registry but another command, so both facilities share one entry.
  platform::LaunchAtLogin old(kAutolaunchName, "\"/old/place/Vusk\"", reg);
  ASSERT_TRUE(old.enable());
  // An entry that starts another command does not count as enabled, and this is what makes the
  // sync rewrite it.
  ASSERT_FALSE(enabled());

  sync(true);
  // The registry value keeps the command with its quotes, while the entry file read below gives
  // the bare path.
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser, regkeys::kRun, kAutolaunchName), kCommand);
  EXPECT_EQ(platform::readAutostartEntry(entry)->exec,
            std::vector<std::string>{"/opt/tolvi apps/Vusk"});
  EXPECT_TRUE(enabled());
}

TEST_F(AutolaunchServiceTest, OffWithNoValuesWritesNothing) {
  sync(false);
  // Asking for the state must not create the registry file or the autostart folder either.
  EXPECT_FALSE(fs::exists(hive()));
  EXPECT_FALSE(fs::exists(entry.parent_path()));
  EXPECT_TRUE(log.lines().isEmpty()) << log.joined().toStdString();
  EXPECT_TRUE(issues.events.empty());
}

TEST_F(AutolaunchServiceTest, OnThenOffRemovesTheValuesAndTheEntry) {
  sync(true);
  EXPECT_TRUE(fs::exists(entry));
  EXPECT_TRUE(enabled());
  // The approval key exists even where nothing was approved before the enable.
  EXPECT_TRUE(reg.keyExists(RegHive::CurrentUser, regkeys::kStartupApprovedRun));

  sync(false);
  EXPECT_FALSE(fs::exists(entry));
  // The read has to fail with code 2, so a read that fails in another way does not pass for a
  // removed value.
  EXPECT_EQ(reg.getString(RegHive::CurrentUser, regkeys::kRun, kAutolaunchName).code(), 2);
  EXPECT_FALSE(approval());
  EXPECT_TRUE(issues.events.empty());
}

TEST_F(AutolaunchServiceTest, ARegistryErrorOnEnableIsLoggedReportedAndGivesFalse) {
  // The approval key's creation fails first and the enable is still tried; its write fails too.
  reg.failNext(2);
  // Calls the enable directly, without the question that the sync asks first, so the two failures
  // land on the key's creation and on the write.
  const bool done = test::awaitTask(enableAutolaunch(service));
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  EXPECT_EQ(log.count(QStringLiteral("[autolaunch] 建 StartupApproved 键失败(继续尝试): ")), 1);
  ASSERT_EQ(log.count(QStringLiteral("[autolaunch] enable 失败: ")), 1)
      << log.joined().toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Access is denied.")));
  // Two steps fail but there is one report: the failed key creation is only logged.
  EXPECT_EQ(issues.titles(), QStringList{QStringLiteral("autolaunch_failed: enable")});
  // No entry file is left behind when the registry write fails.
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(enabled());
}

TEST_F(AutolaunchServiceTest, AFailedApprovalKeyDoesNotStopTheEnable) {
  // The single failure is spent on the approval key, so the writes after it go through.
  reg.failNext(1);
  EXPECT_TRUE(test::awaitTask(enableAutolaunch(service)));
  EXPECT_EQ(log.count(QStringLiteral("[autolaunch] 建 StartupApproved 键失败(继续尝试): ")), 1);
  // The line about the approval key has no space before 失败 and a bracket after it, so this pattern
  // matches only failures of whole operations.
  EXPECT_EQ(log.count(QStringLiteral(" 失败: ")), 0);
  EXPECT_TRUE(enabled());
}

// When the state cannot be read, the sync acts as if it were the opposite of the wanted one. In
// the first case the entry is on and off is wanted, so it is removed; in the last it is off
// already, and the disable must still succeed with nothing to remove.
TEST_F(AutolaunchServiceTest, AFailedQuestionForcesTheChangeTowardsTheWantedState) {
  struct Case {
    bool wanted;
    bool startEnabled;
  } cases[] = {{false, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "wanted " << c.wanted << " from " << c.startEnabled);
    ASSERT_TRUE(c.startEnabled ? service.facility().enable() : service.facility().disable());
    // The cases share one fixture, so the counts below need an empty log and an empty report list
    // each time.
    log.clear();
    issues.events.clear();
    clock.advance(std::chrono::minutes(10));  // past the reports' de-duplication
    // Armed after the set-up call, so the failure hits the sync's question and is used up before
    // enabled() asks again.
    reg.failNext(1);
    sync(c.wanted);
    EXPECT_EQ(log.count(QStringLiteral("[autolaunch] isEnabled 失败: ")), 1);
    EXPECT_EQ(issues.titles(), QStringList{QStringLiteral("autolaunch_failed: isEnabled")});
    EXPECT_EQ(enabled(), c.wanted);
    EXPECT_EQ(fs::exists(entry), c.wanted);
  }
}

TEST_F(AutolaunchServiceTest, ARegistryErrorOnDisableGivesFalseAndKeepsTheEntry) {
  ASSERT_TRUE(service.facility().enable());
  reg.failNext(1);
  EXPECT_FALSE(test::awaitTask(disableAutolaunch(service)));
  QCoreApplication::processEvents();
  EXPECT_EQ(log.count(QStringLiteral("[autolaunch] disable 失败: ")), 1);
  EXPECT_EQ(issues.titles(), QStringList{QStringLiteral("autolaunch_failed: disable")});
  // A failed disable leaves the launch wholly on, the entry file as well as the registry values.
  EXPECT_TRUE(fs::exists(entry));
  EXPECT_TRUE(enabled());
}

}  // namespace
}  // namespace vusk::shell
