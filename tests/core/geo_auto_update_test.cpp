// Geo data auto update: the 7-day clock, the first check, the back-off after failures, the
// error texts, and the download asked of the stand-in core.

#include <gtest/gtest.h>

#include "core/geo_auto_update.h"
#include "foundation/shared_preferences.h"
#include "stand_in_fixture.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

TEST(GeoAutoUpdate, BackoffAndErrorTexts) {
  // The wait starts at 20 minutes and doubles with each failure: the fifth gives 320, and the
  // sixth would give 640 but is held at 360. No failure means no wait.
  const std::vector<std::pair<int, int>> minutes = {{0, 0},   {1, 20},  {2, 40},  {3, 80},
                                                    {4, 160}, {5, 320}, {6, 360}, {9, 360}};
  for (auto [n, m] : minutes) EXPECT_EQ(geoUpdateBackoff(n), Millis(m * 60000LL)) << n;
  const QString line300(300, QLatin1Char('x'));
  const QString line120(120, QLatin1Char('y'));
  auto body = [](const QString& message) {
    return QJsonDocument(QJsonObject{{"message", message}}).toJson();
  };
  // The first line is taken, then cut to 120 characters plus an ellipsis. A line of exactly 120
  // stays whole.
  EXPECT_EQ(geoUpdateErrorText(body(line300 + "\nmore"), "e"), line300.left(120) + "…");
  EXPECT_EQ(geoUpdateErrorText(body(line120), "e"), line120);
  EXPECT_EQ(geoUpdateErrorText(body("first\nsecond"), "e"), "first");
  // For a body that is not JSON only a non-empty text is required; its wording is left open.
  EXPECT_FALSE(geoUpdateErrorText("not json", "connection refused").isEmpty());
}

class GeoAutoUpdateTest : public test::StandInFixture {
 protected:
  void build() {
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    GeoAutoUpdater::Hooks h;
    h.isConnected = [this] { return connected; };
    h.updateGeoDatabase = [this]() -> QCoro::Task<std::optional<QString>> {
      ++downloads;
      if (failWith) {
        // The text is passed as a parameter because the coroutine frame keeps parameters. A
        // capture would live in the temporary lambda, which is gone once this statement ends.
        return [](QString t) -> QCoro::Task<std::optional<QString>> { co_return t; }(*failWith);
      }
      return updateGeoDatabase(source()(), [this](const QString& l) { log << l; });
    };
    h.log = [this](const QString& l) { log << l; };
    updater = std::make_unique<GeoAutoUpdater>(clock, *prefs, std::move(h));
  }
  // Moves the clock first and then runs a single check, so the times in the tests add up from call
  // to call.
  void tick(Millis after) {
    clock.advance(after);
    test::awaitTask(updater->autoUpdateGeoData());
  }
  std::optional<qint64> stored() {
    return test::awaitTask(prefs->prefsGetInt(QString::fromLatin1(kGeoLastUpdateKey)));
  }
  // Members are destroyed in reverse order, so the updater goes before the store and the clock
  // that it was built on. Keep this order.
  VirtualClock clock;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<GeoAutoUpdater> updater;
  bool connected = true;
  std::optional<QString> failWith;
  int downloads = 0;
  QStringList log;
};

TEST_F(GeoAutoUpdateTest, FirstCheckOnlyStartsTheClockThenSevenDaysLaterDownloads) {
  startCore(test::standInConfig());
  build();
  tick(0ms);
  EXPECT_EQ(downloads, 0);
  const auto first = stored();
  ASSERT_TRUE(first.has_value());
  tick(6 * 24h);
  EXPECT_EQ(downloads, 0);
  connected = false;
  tick(8 * 24h);  // two weeks, disconnected
  EXPECT_EQ(downloads, 0);
  connected = true;
  // The update has been due since day seven. Once connected, the next check downloads at once
  // instead of starting a new seven-day wait.
  tick(20min);
  EXPECT_EQ(downloads, 1);
  EXPECT_TRUE(log.contains("[geo] 自动更新 Geo 数据库完成")) << log.join('\n').toStdString();
  EXPECT_GT(*stored(), *first);
}

TEST_F(GeoAutoUpdateTest, FailuresBackOffAndKeepTheStoredTime) {
  startCore(test::standInConfig());
  build();
  tick(0ms);
  const auto first = stored();
  failWith = QStringLiteral("boom");
  // The first failure sets a 20 minute wait, the second 40. The check 20 minutes after the second
  // is therefore too early, and the one at 40 makes the third attempt.
  tick(7 * 24h);
  EXPECT_EQ(downloads, 1);
  tick(20min);
  EXPECT_EQ(downloads, 2);
  EXPECT_EQ(log.back(), "[geo] 自动更新失败(40 分钟后再试): boom");
  tick(20min);
  EXPECT_EQ(downloads, 2) << "40 minutes after the second failure";
  tick(20min);
  EXPECT_EQ(downloads, 3);
  // Failures leave the stored time alone, so the update stays due and only the back-off delays it.
  EXPECT_EQ(stored(), first);
  failWith.reset();
  // 80 minutes is the wait after three failures. This attempt goes through the real download, and
  // its success clears the count.
  tick(80min);
  EXPECT_EQ(downloads, 4);
  EXPECT_EQ(updater->failureCount(), 0);
}

TEST_F(GeoAutoUpdateTest, WithoutACoreTheUpdateFails) {
  startCore(test::standInConfig());
  // Cleared after the core has started, so the download finds no running core. Its marker text
  // reaches the log unchanged, with the first back-off of 20 minutes.
  running_ = false;
  build();
  tick(0ms);
  tick(7 * 24h);
  EXPECT_EQ(log.back(), "[geo] 自动更新失败(20 分钟后再试): __core_not_running__");
}

}  // namespace
}  // namespace vusk
