/*
 * Runs saves against a simulated full disk and checks that the earlier file survives and that the
 * failure is passed on. The preference test follows one refused save through the in-memory value,
 * the last error, the store's result and the process-wide listener, then through recovery. The
 * save-file test covers a failure that appears only at commit. The last test needs no disk: it
 * feeds statuses straight to the notice and checks which of them become messages.
 */
#include <gtest/gtest.h>

#include <QSaveFile>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/preferences_store.h"
#include "foundation/save_file.h"
#include "foundation/settings_save_notice.h"
#include "foundation/shared_preferences.h"
#include "qstring_printer.h"
#include "support/await.h"
#include "support/full_disk.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

namespace fs = std::filesystem;
using test::awaitTask;
using test::FullDisk;

// Binary mode keeps line endings as they are, so two results can be compared byte for byte.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts directory entries of any kind, so a leftover temporary file raises the number.
int filesIn(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

class FullDiskFixture : public test::TempDirFixture {
 protected:
  // The listener is static and captures locals of the test by reference, so it must be removed
  // before a later save can call it.
  void TearDown() override {
    SharedPreferences::setWriteOutcomeListener({});
    test::TempDirFixture::TearDown();
  }
  fs::path file() const { return tempPath("support/shared_preferences.json"); }
};

// A save the disk refuses leaves the earlier file byte for byte, takes the value back, and
// tells its caller, the store's caller and the listener why; the next good save is told too.
TEST_F(FullDiskFixture, ARefusedPreferenceSaveKeepsTheFileAndReachesItsCallers) {
  std::vector<std::optional<platform::Status>> outcomes;
  SharedPreferences::setWriteOutcomeListener(
      [&](const fs::path& f, const std::optional<platform::Status>& why) {
        EXPECT_EQ(f, file());
        outcomes.push_back(why);
      });
  auto prefs = SharedPreferences::load(file());
  ASSERT_TRUE(prefs->setString("mode", "rule"));
  ASSERT_TRUE(prefs->setString("other", QString(300, u'o')));
  const std::string before = readFile(file());
  PreferencesStore store(prefs);
  {
    // The limit is 16 above the size of the saved file, while each refused value alone is 2000
    // characters or more, so neither new version fits. The inner scope ends the full-disk state
    // before the checks and the later good saves.
    FullDisk full(before.size() + 16);
    EXPECT_FALSE(prefs->setString("mode", QString(2000, u'g')));
    EXPECT_FALSE(awaitTask(store.prefsSetString("blob", QString(5000, u'b'))));
  }
  EXPECT_EQ(readFile(file()), before);
  EXPECT_EQ(filesIn(file().parent_path()), 1);  // no temporary file left behind
  // The new value must not stay in memory after a refused save, or readers would see a setting
  // that the file does not hold.
  EXPECT_EQ(prefs->getString("mode"), QStringLiteral("rule"));
  EXPECT_FALSE(prefs->contains("blob"));
  ASSERT_TRUE(prefs->lastWriteError().has_value());
  EXPECT_EQ(prefs->lastWriteError()->code, platform::win32::kDiskFull);
  // Both refused saves must be reported, one made directly and one through the store.
  ASSERT_GE(outcomes.size(), 2u);
  EXPECT_EQ(outcomes.front()->code, platform::win32::kDiskFull);

  outcomes.clear();
  EXPECT_TRUE(awaitTask(store.prefsSetString("mode", "global")));
  EXPECT_FALSE(prefs->lastWriteError().has_value());
  ASSERT_EQ(outcomes.size(), 1u);
  // An empty reason is how the listener learns that saving works again.
  EXPECT_FALSE(outcomes.front().has_value());
  EXPECT_TRUE(awaitTask(store.prefsSetString("mode", "direct")));
  EXPECT_EQ(outcomes.size(), 1u);  // good saves after a good one are not reported
  EXPECT_EQ(SharedPreferences::load(file())->getString("mode"), QStringLiteral("direct"));
}

// Qt's save file may take small writes into its buffer and fail only in the final flush: the
// commit then must not replace the file.
TEST_F(FullDiskFixture, ASaveFileWhoseFinalFlushFailsIsCancelled) {
  fs::create_directories(tempPath("home"));
  const QString path = QString::fromStdString(tempPath("home/running_config.yaml").string());
  {
    QSaveFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(900, 'a'));
    ASSERT_TRUE(commitSaveFile(out));
  }
  const std::string before = readFile(path.toStdString());
  QString why;
  {
    // 4000 bytes cannot fit in a limit of 1000, yet the file written above has only 900, so the
    // old content is smaller than the limit and the new one is not.
    FullDisk full(1000);
    QSaveFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_EQ(out.write(QByteArray(4000, 'b')), 4000);  // buffered: the write itself succeeds
    EXPECT_FALSE(commitSaveFile(out, &why));
  }
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(readFile(path.toStdString()), before);
  EXPECT_EQ(filesIn(tempPath("home")), 1);
}

TEST(SettingsSaveNotice, TellsEachCauseOnceUntilASaveSucceeds) {
  QStringList told;
  bool hostUp = false;
  // The callback returns whether the text was shown. A false result leaves the cause untold, so
  // the next identical failure tries again.
  SettingsSaveNotice notice([&](const QString& text) {
    if (!hostUp) return false;
    told << text;
    return true;
  });
  const fs::path file = "/data/vusk/shared_preferences.json";
  const platform::Status full = platform::Status::error(platform::win32::kDiskFull);
  const platform::Status denied = platform::Status::error(platform::win32::kAccessDenied);
  const platform::Status broken = platform::Status::error(platform::win32::kGenFailure);

  notice.onWriteOutcome(file, full);  // no toast host yet: tried again next time
  hostUp = true;
  notice.onWriteOutcome(file, full);
  notice.onWriteOutcome(file, full);
  notice.onWriteOutcome(file, denied);
  notice.onWriteOutcome(file, denied);
  notice.onWriteOutcome(file, broken);
  ASSERT_EQ(told.size(), 3);
  EXPECT_EQ(told[0], QStringLiteral("Disk full: settings not saved. Free some space in /data/vusk."));
  EXPECT_EQ(told[1], QStringLiteral("Settings not saved: the folder /data/vusk cannot be written."));
  EXPECT_EQ(told[2], QStringLiteral("Settings not saved: writing to /data/vusk failed."));
  // A good save clears what was told, so the same full disk is reported a second time and the
  // count goes from 3 to 4.
  notice.onWriteOutcome(file, std::nullopt);
  notice.onWriteOutcome(file, full);
  EXPECT_EQ(told.size(), 4);
}

}  // namespace
}  // namespace vusk
