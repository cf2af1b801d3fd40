// BoardConfig: application, holder fields, the change streams and refresh failures, with the
// stand-in object storage as the source.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"
#include "panel/remote_config_manager.h"
#include "panel_test_support.h"
#include "support/await.h"
#include "testbed/storage/storage_server.h"

namespace vusk::board {
namespace {

using testbed::StorageServer;

// Exercises BoardConfig, which turns a JSON document into typed fields and tells listeners about
// it. An apply changes the fields at once but leaves its signals to the event loop, so the tests
// apply, drain the loop and then count signals. A refresh takes the same road with a document
// fetched by a RemoteConfigManager, here from a local storage server. The document built here is
// untidy on purpose, with padded texts, words for switches and an empty entry, so that one apply
// covers the clean-up rules; its argument replaces the panel address.
Json goodDocument(const std::string& panel = "https://p.example") {
  return Json{{"panelType", "xboard"},
              {"panels", {{"xboard", Json::array({{{"url", panel}, {"description", "main"}}})}}},
              {"contact",
               {{"salesmartly_token", "abcdefghijklmnopqrstuvwxyz012345"},
                {"crisp_website_id", "crisp"},
                {"telegram_group", ""},
                {"telegram", "https://t.me/g"},
                {"fixed_invite_code", "  CODE  "},
                {"api_proxy_url", " socks5://u:p@127.0.0.1:1080 \u200B"}}},
              {"features", {{"checkin_enabled", "yes"}, {"coupon_enabled", "off"}}},
              {"ticket", {{"imgbb_api_key", "img"}}}};
}

void drain() {
  // Several rounds are run because handling one event may post another. It does not wait for
  // anything that takes time, such as network replies.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class BoardConfigTest : public vusk::test::TempDirFixture {
 protected:
  // The tests compare lastUpdated with now() exactly, which relies on this time moving only when a
  // test advances it.
  VirtualClock clock;
};

TEST_F(BoardConfigTest, ApplyReadsHolderFieldsAndEmitsOnceAfterTheStep) {
  // No manager is needed to apply a document by hand. Until one is applied, the panel type and
  // prefix given here are the ones reported.
  BoardConfig config(nullptr, clock, QStringLiteral("v2board"), QStringLiteral("/custom/api"));
  EXPECT_EQ(config.apiPrefix(), QStringLiteral("/custom/api"));
  EXPECT_EQ(config.requirePanelType(), QStringLiteral("v2board"));
  // The spies must exist before the apply, since a spy records only what is emitted after it was
  // connected.
  QSignalSpy configs(&config, &BoardConfig::configStream);
  QSignalSpy changes(&config, &BoardConfig::remoteConfigChanges);
  QSignalSpy statuses(&config, &BoardConfig::statusStream);

  config.applyRemoteConfigJson(goodDocument(), QStringLiteral("source_0"));
  EXPECT_EQ(configs.count(), 0);  // delivered after the current step
  drain();
  // Asserted, not just expected, because the summary is read from the first recorded signal
  // further down.
  ASSERT_EQ(configs.count(), 1);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(statuses.count(), 1);
  const auto& f = config.fields();
  EXPECT_EQ(config.status(), ConfigAccessorState::ready);
  EXPECT_EQ(f.source, QStringLiteral("source_0"));
  EXPECT_EQ(f.lastUpdated, clock.now());
  // A document without a prefix resets it to the default: /custom/api from the constructor does
  // not survive the apply.
  EXPECT_EQ(config.apiPrefix(), QStringLiteral("/api/v1"));  // absent in the document
  // telegram_group is present but empty, so the value comes from the telegram key.
  EXPECT_EQ(f.telegramGroup, QStringLiteral("https://t.me/g"));
  EXPECT_EQ(f.fixedInviteCode, QStringLiteral("CODE"));
  // The document ends this value with a blank and a zero-width space. QString::trimmed() does not
  // count the latter as white space, so plain trimming would leave it in the address.
  EXPECT_EQ(f.apiProxySpec, QStringLiteral("socks5://u:p@127.0.0.1:1080"));
  EXPECT_TRUE(f.checkinEnabled);
  EXPECT_FALSE(f.couponEnabled);
  // Missing switches differ: invite reads as on, while recharge stays without a value so that
  // callers can tell "not said" from "off".
  EXPECT_TRUE(f.inviteEnabled);
  EXPECT_FALSE(f.rechargeEnabled.has_value());
  EXPECT_EQ(f.imgbbApiKey, QStringLiteral("img"));
  ASSERT_EQ(config.configuredPanelEntries().size(), 1u);
  const Json summary = changes.at(0).at(0).value<Json>();
  EXPECT_EQ(summary["panels"], 1);
  // The proxy address under contact is not counted here.
  EXPECT_EQ(summary["proxies"], 0);
  EXPECT_EQ(summary["updates"], false);
  EXPECT_EQ(summary["currentProvider"], "v2board");  // the build's type, not the document's
  EXPECT_EQ(summary["sourceHash"], config.parsedConfiguration()->sourceHash.toStdString());
  // An empty filter lets every configured panel through, while a filter that matches none leaves
  // an empty list.
  EXPECT_EQ(allowedPanelDomains(config, {}), QStringList{QStringLiteral("https://p.example")});
  EXPECT_TRUE(allowedPanelDomains(config, {QStringLiteral("other.example")}).isEmpty());
}

TEST_F(BoardConfigTest, EqualDocumentInAnotherKeyOrderEmitsNothing) {
  BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  QSignalSpy configs(&config, &BoardConfig::configStream);
  config.applyRemoteConfigJson(goodDocument(), QStringLiteral("a"));
  drain();
  ASSERT_EQ(configs.count(), 1);
  Json reordered = Json::object();
  const Json doc = goodDocument();
  // Walks backwards to insert the top-level keys in reverse, from ticket to panelType; nested
  // objects keep their order. The step back comes first because end() cannot be read.
  for (auto it = doc.end(); it != doc.begin();) {
    --it;
    reordered[it.key()] = it.value();
  }
  // Time moves on so that the lastUpdated check below can tell the second apply from the first.
  // Source and time are renewed even though no signal goes out.
  clock.advance(Millis(1000));
  test::LogCapture log;
  config.applyRemoteConfigJson(reordered, QStringLiteral("disk_snapshot"));
  drain();
  EXPECT_EQ(configs.count(), 1);
  EXPECT_EQ(config.fields().source, QStringLiteral("disk_snapshot"));
  EXPECT_EQ(config.fields().lastUpdated, clock.now());
  EXPECT_TRUE(log.contains(QStringLiteral("Configuration unchanged, skip configStream emit")));
}

TEST_F(BoardConfigTest, FailedApplyLeavesTheHolderWhole) {
  BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  config.applyRemoteConfigJson(goodDocument(), QStringLiteral("a"));
  drain();
  QSignalSpy configs(&config, &BoardConfig::configStream);
  // This has to be a copy. A reference to the holder's fields would follow any change and compare
  // equal to itself.
  const auto before = config.fields();
  // The panel address and website are valid and new, and only the numeric app name is wrong.
  // Fields written before the error was found would show up as new.example or changed.example.
  Json bad = goodDocument("https://new.example");
  bad["contact"]["website"] = "https://changed.example";
  bad["recommend_apps"] = Json::array({{{"name", 5}, {"url", "u"}}});
  try {
    config.applyRemoteConfigJson(bad, QStringLiteral("b"));
    FAIL();
  } catch (const PlainError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Failed to process config data: ")))
        << e.what();
  }
  // Validation failures too.
  EXPECT_THROW(config.applyRemoteConfigJson(Json{{"panels", Json::array()}}, QStringLiteral("c")),
               PlainError);
  drain();
  EXPECT_EQ(configs.count(), 0);
  EXPECT_EQ(config.fields().website, before.website);
  EXPECT_EQ(config.fields().source, QStringLiteral("a"));
  EXPECT_EQ(config.configuredPanelEntries()[0].url, QStringLiteral("https://p.example"));
  EXPECT_TRUE(config.fields().rawConfig == before.rawConfig);
}

TEST_F(BoardConfigTest, ChatTokensAreLoggedByPresenceAndLengthOnly) {
  BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  test::LogCapture log;
  config.applyRemoteConfigJson(goodDocument(), QStringLiteral("a"));
  // The token in the sample document has 26 letters and 6 digits, hence 32. The next check looks
  // for its first ten characters, so a shortened token in the log would be found too.
  EXPECT_TRUE(log.contains(QStringLiteral("32 chars"))) << log.joined().toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("abcdefghij")));
  // Key names may be logged, and they appear in document order.
  EXPECT_TRUE(
      log.contains(QStringLiteral("raw contact keys: [salesmartly_token, crisp_website_id")));
}

TEST_F(BoardConfigTest, RefreshFromStorageAndFailures) {
  StorageServer storage("k");
  const auto http = storage.addHttp();
  // This object can be downloaded but names no panel, so the refresh has to fail on content and
  // not on the connection.
  storage.putPlain("/only-contact.json", Json{{"contact", Json::object()}});
  storage.putPlain("/good.json", goodDocument());
  std::vector<RemoteConfigSourceEntry> sources{
      {QString::fromStdString(http.baseUrl() + "/only-contact.json"), QStringLiteral("source_0"),
       Millis(5000)}};
  // Both managers below receive a pointer to this flag, so it is declared before them and outlives
  // them.
  RemoteConfigKeyMismatch flag;
  RemoteConfigManager manager(
      systemClock(), sources, 0, Millis(0), {}, [] { return QStringLiteral("k"); }, &flag);
  BoardConfig config(&manager, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  QSignalSpy statuses(&config, &BoardConfig::statusStream);
  EXPECT_THROW(vusk::test::awaitTask(config.refreshBoardConfig()), PlainError);
  EXPECT_EQ(config.status(), ConfigAccessorState::error);
  EXPECT_EQ(config.boardConfigLastError(),
            QStringLiteral("Configuration refresh failed: Exception: Remote config fetch failed"));
  drain();
  ASSERT_EQ(statuses.count(), 2);  // loading, error

  // Applying by hand leaves the error state and gives the holder something to lose. The failing
  // refresh that follows must then end in ready, not in error as it did while the holder was
  // empty.
  config.applyRemoteConfigJson(goodDocument(), QStringLiteral("disk_snapshot"));
  EXPECT_THROW(vusk::test::awaitTask(config.refreshBoardConfig()), PlainError);
  EXPECT_EQ(config.status(), ConfigAccessorState::ready);  // the old configuration stays
  EXPECT_EQ(config.fields().source, QStringLiteral("disk_snapshot"));

  RemoteConfigManager good(
      systemClock(),
      {{QString::fromStdString(http.baseUrl() + "/good.json"), QStringLiteral("oss"),
        Millis(5000)}},
      0, Millis(0), {}, [] { return QStringLiteral("k"); }, &flag);
  // A new holder shows that success alone brings the state to ready and leaves no last error.
  BoardConfig fresh(&good, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  vusk::test::awaitTask(fresh.refreshBoardConfig());
  EXPECT_EQ(fresh.status(), ConfigAccessorState::ready);
  EXPECT_EQ(fresh.fields().source, QStringLiteral("oss"));
  EXPECT_FALSE(fresh.boardConfigLastError());
}

TEST_F(BoardConfigTest, ProcessWideInstanceIsRequired) {
  // Clears the shared pointer first, so the result does not depend on tests that ran earlier in
  // the process.
  setProcessBoardConfig(nullptr);
  try {
    requireBoardConfig();
    FAIL();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("BoardConfig not initialized. Call initialize() first."));
  }
  // The form without arguments works on the process-wide holder, so it fails in the same way and
  // does not return an empty list.
  EXPECT_THROW(allowedPanelDomains(), StateError);
}

}  // namespace
}  // namespace vusk::board
