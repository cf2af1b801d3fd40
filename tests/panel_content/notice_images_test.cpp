// The notice image cache on a loopback picture host through the panel's image client: a second
// show comes from disk, the 201st picture evicts the least recently used one, a web page is
// refused, no more than 10 downloads run at once, a stale copy is fetched again and only http(s)
// addresses are ever asked for.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "net/download_backoff.h"
#include "panel/app_http.h"
#include "panel_content/notice_images.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "testbed/storage/storage_server.h"

namespace vusk::content {
namespace {

using namespace std::chrono_literals;

class NoticeImageCacheTest : public test::TempDirFixture {
 protected:
  NoticeImageCacheTest() {
    http = storage.addHttp();
    storage.putRaw("/a.png", "PNGDATA-A", "image/png");
    storage.putRaw("/b.png", "PNGDATA-B", "image/png");
    storage.putRaw("/page.png", "<!doctype html><html><body>blocked</body></html>", "text/html");
    board::ImageFetchDeps deps;
    deps.clock = &clock;
    deps.inner = &inner;
    deps.backoff = &backoff;
    fetcher = std::make_unique<board::ImageFetcher>(std::move(deps));
  }

  // The cache over the real image client; every call is counted, with the most at once.
  std::unique_ptr<NoticeImageCache> makeCache(int maxObjects = 200) {
    NoticeImageCacheSettings settings;
    settings.folder = QString::fromStdString((root / "cache" / kNoticeImageStoreName).string());
    settings.maxObjects = maxObjects;
    return std::make_unique<NoticeImageCache>(
        settings, clock, [this](ImageRequestSpec spec) -> QCoro::Task<board::ImageAnswer> {
          fetched.push_back(spec.url);
          ++inFlight;
          peak = std::max(peak, inFlight);
          std::optional<board::ImageAnswer> answer;
          std::exception_ptr failure;
          try {
            QCoro::Task<board::ImageAnswer> fetching =
                fetcher->fetchImageWithFallback(std::move(spec));
            answer = co_await std::move(fetching);
          } catch (...) {
            failure = std::current_exception();
          }
          --inFlight;
          if (failure) std::rethrow_exception(failure);
          co_return *answer;
        });
  }
  QUrl url(const std::string& path) const {
    return QUrl(QString::fromStdString(http.baseUrl() + path));
  }

  testbed::StorageServer storage;
  testbed::ListenerInfo http;
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  QNetworkAccessManager inner;
  std::unique_ptr<board::ImageFetcher> fetcher;
  std::vector<QUrl> fetched;
  int inFlight = 0;
  int peak = 0;
};

TEST_F(NoticeImageCacheTest, ASecondShowComesFromDiskAndSurvivesANewCache) {
  auto cache = makeCache();
  const std::optional<QByteArray> first = test::awaitTask(cache->image(url("/a.png")));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, QByteArray("PNGDATA-A"));
  EXPECT_EQ(test::awaitTask(cache->image(url("/a.png"))), first);
  EXPECT_EQ(storage.log().count("/a.png"), 1u) << "the second show is read from disk";
  EXPECT_EQ(cache->diskHits(), 1);

  // A new start finds it on disk; after 14 days it is fetched anew.
  cache = makeCache();
  EXPECT_EQ(test::awaitTask(cache->image(url("/a.png"))), first);
  EXPECT_EQ(storage.log().count("/a.png"), 1u);
  clock.advance(std::chrono::hours(24 * 14));
  EXPECT_EQ(test::awaitTask(cache->image(url("/a.png"))), first);
  EXPECT_EQ(storage.log().count("/a.png"), 2u) << "stale after 14 days";
  // No half-written file is left beside the pictures.
  for (const QString& name : QDir(cache->folder()).entryList(QDir::Files))
    EXPECT_FALSE(name.contains(u'.') && !name.endsWith(QStringLiteral(".json")))
        << name.toStdString();
}

TEST_F(NoticeImageCacheTest, AWebPageAnEmptyAnswerAndNonWebAddressesGiveNoPicture) {
  storage.putRaw("/empty.png", "", "image/png");
  auto cache = makeCache();
  EXPECT_FALSE(test::awaitTask(cache->image(url("/page.png"))).has_value());
  EXPECT_FALSE(test::awaitTask(cache->image(url("/missing.png"))).has_value());
  EXPECT_FALSE(test::awaitTask(cache->image(url("/empty.png"))).has_value());
  EXPECT_EQ(cache->storedCount(), 0) << "nothing refused is stored";
  for (const char* address :
       {"file:///etc/hostname", "qrc:/Vusk/UiKit/qml/x.png", "data:image/png;base64,AAAA",
        "ftp://127.0.0.1/a.png", "http:///a.png", "relative.png"})
    EXPECT_FALSE(test::awaitTask(cache->image(QUrl(QString::fromLatin1(address)))).has_value())
        << address;
  EXPECT_EQ(fetched.size(), 3u) << "only the three http addresses were asked for";
}

TEST_F(NoticeImageCacheTest, TheTwoHundredAndFirstPictureEvictsTheLeastRecentlyUsed) {
  auto cache = makeCache();
  for (int i = 0; i < 200; ++i) {
    storage.putRaw("/p" + std::to_string(i) + ".png", "PNG" + std::to_string(i), "image/png");
    ASSERT_TRUE(test::awaitTask(cache->image(url("/p" + std::to_string(i) + ".png"))).has_value());
    clock.advance(1s);
  }
  EXPECT_EQ(cache->storedCount(), 200);
  // Picture 0 is used again, so picture 1 is now the least recently used.
  ASSERT_TRUE(test::awaitTask(cache->image(url("/p0.png"))).has_value());
  clock.advance(1s);
  ASSERT_TRUE(test::awaitTask(cache->image(url("/a.png"))).has_value());
  EXPECT_EQ(cache->storedCount(), 200);
  EXPECT_TRUE(cache->stored(url("/p0.png")).has_value());
  EXPECT_FALSE(cache->stored(url("/p1.png")).has_value()) << "evicted";
  EXPECT_EQ(QDir(cache->folder()).entryList(QDir::Files).size(), 201) << "200 pictures, 1 index";
}

TEST_F(NoticeImageCacheTest, AtMostTenDownloadsRunAtOnceAndOneAddressIsFetchedOnce) {
  storage.setFault("/slow.png", testbed::Fault::delayed(300ms));
  storage.putRaw("/slow.png", "SLOW", "image/png");
  auto cache = makeCache();
  std::vector<StartedPtr<std::optional<QByteArray>>> shows;
  for (int i = 0; i < 15; ++i)
    shows.push_back(startTask(cache->image(url("/slow.png?n=" + std::to_string(i)))));
  // Three more asks for one address join its download.
  for (int i = 0; i < 3; ++i) shows.push_back(startTask(cache->image(url("/slow.png?n=0"))));
  for (auto& s : shows) {
    const std::optional<QByteArray> got = test::awaitTask(resultOf(s));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, QByteArray("SLOW"));
  }
  EXPECT_EQ(peak, 10);
  EXPECT_EQ(cache->peakDownloads(), 10);
  EXPECT_EQ(fetched.size(), 15u);
}

}  // namespace
}  // namespace vusk::content
