// The direct fetch of the built-in object-storage sources against the stand-in storage.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "panel/fallback_oss_fetch.h"
#include "panel_test_support.h"
#include "support/await.h"
#include "testbed/storage/storage_server.h"

namespace vusk::board {
namespace {

using testbed::StorageServer;

// Builds a document with one xboard panel. The innermost braces make one object with url and
// description, and the array around it keeps it a list even with a single entry.
nlohmann::json panelsDoc(const std::string& url) {
  return {{"panelType", "xboard"},
          {"panels", {{"xboard", nlohmann::json::array({{{"url", url}, {"description", "d"}}})}}}};
}

class FallbackFetchTest : public vusk::test::TempDirFixture {
 protected:
  // The storage enciphers with the same key that fetcher() uses by default, so an enciphered
  // document opens unless a test passes another key.
  FallbackFetchTest() : storage("fallback-key") { http = storage.addHttp(); }
  QString url(const std::string& key) const { return QString::fromStdString(http.baseUrl() + key); }
  FallbackOssFetcher fetcher(QStringList sources, QString key = QStringLiteral("fallback-key")) {
    // The fetcher gets the config through a callback that points at the fixture's member, so the
    // tests can read the result straight from config.
    return FallbackOssFetcher(
        clock, [this] { return &config; }, std::move(sources), std::move(key));
  }
  StorageServer storage;
  testbed::ListenerInfo http;
  VirtualClock clock;
  BoardConfig config{nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1")};
};

TEST_F(FallbackFetchTest, OnlyTheThirdSourceSetNamesSourceThree) {
  storage.putEnciphered("/c.json", panelsDoc("https://third.example"));
  test::LogCapture logs;
  // Empty entries keep their place in the list. The address at index 2 is therefore reported as
  // OSS_URL_3, not as the first one that is set.
  auto f = fetcher({QString(), QString(), url("/c.json"), QString()});
  vusk::test::awaitTask(f.fetchFallbackOssConfig());
  EXPECT_EQ(allowedPanelDomains(config), QStringList{QStringLiteral("https://third.example")});
  EXPECT_EQ(config.fields().source.value_or(QString()), QStringLiteral("direct_fallback"));
  EXPECT_TRUE(logs.contains(QStringLiteral("（来自 OSS_URL_3）")));
}

TEST_F(FallbackFetchTest, EmptyPanelsAreSkippedForTheNextSourceInOrder) {
  // This document is readable but lists no panel. It counts as no result, so the pass goes on to
  // /b.json and must not end with the message that all sources failed.
  storage.putPlain("/a.json", {{"panels", {{"xboard", nlohmann::json::array()}}}});
  storage.putPlain("/b.json", panelsDoc("https://second.example"));
  test::LogCapture logs;
  auto f = fetcher({url("/a.json"), url("/b.json")});
  vusk::test::awaitTask(f.fetchFallbackOssConfig());
  EXPECT_EQ(allowedPanelDomains(config), QStringList{QStringLiteral("https://second.example")});
  EXPECT_TRUE(logs.contains(QStringLiteral("解密成功但 panels 为空")));
  EXPECT_FALSE(logs.contains(QStringLiteral("所有 OSS URL 均失败")));
}

TEST_F(FallbackFetchTest, OlderLayoutBecomesXboardPanels) {
  // The older layout has a flat list of domains, and here its panel type is empty. The fetch turns
  // this into panelType "xboard" and makes the domain the first entry of panels.xboard.
  storage.putPlain("/old.json", {{"domains", {"https://old.example"}}, {"panel_type", ""}});
  auto f = fetcher({url("/old.json")});
  auto pass = std::make_shared<FallbackPass>();
  const auto doc = vusk::test::awaitTask(f.fetchOssSource(url("/old.json"), pass));
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ((*doc)["panelType"], "xboard");
  EXPECT_EQ((*doc)["panels"]["xboard"][0]["url"], "https://old.example");
}

TEST_F(FallbackFetchTest, FailuresBecomeCodesAndNothingIsApplied) {
  storage.putEmpty("/empty.json");
  storage.putEnciphered("/enc.json", panelsDoc("https://x.example"));
  // Applied first so that the end of the test can show that a wholly failed pass does not wipe it.
  config.applyRemoteConfigJson(
      Json{{"panelType", "xboard"},
           {"panels",
            {{"xboard", Json::array({{{"url", "https://kept.example"}, {"description", "k"}}})}}}},
      QStringLiteral("live"));
  test::LogCapture logs;
  // The empty key replaces the default one, so the enciphered document cannot be opened.
  auto f = fetcher({url("/empty.json"), url("/missing.json"), url("/enc.json")}, QString());
  auto pass = std::make_shared<FallbackPass>();
  EXPECT_FALSE(vusk::test::awaitTask(f.fetchOssSource(url("/empty.json"), pass)).has_value());
  EXPECT_FALSE(vusk::test::awaitTask(f.fetchOssSource(url("/missing.json"), pass)).has_value());
  EXPECT_FALSE(vusk::test::awaitTask(f.fetchOssSource(url("/enc.json"), pass)).has_value());
  // Three fetches leave four codes in the shared pass, so one source can add more than one code.
  // As a set it holds a repeated code once.
  EXPECT_EQ(pass->failureCodes,
            (std::set<QString>{"empty_response", "http_404", "missing_xor_key", "invalid_config"}));
  // A 404 does not count as reached, which leaves two of the three sources.
  EXPECT_EQ(pass->reached, 2);  // the empty answer and the enciphered one
  vusk::test::awaitTask(f.fetchFallbackOssConfig());
  EXPECT_TRUE(logs.contains(QStringLiteral("所有 OSS URL 均失败")));
  // What was applied before stays.
  EXPECT_EQ(allowedPanelDomains(config), QStringList{QStringLiteral("https://kept.example")});
}

}  // namespace
}  // namespace vusk::board
