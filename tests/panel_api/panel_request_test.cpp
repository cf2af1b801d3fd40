// The request layer's pure rules: body decoding, the envelope's success rule, the data readers,
// the probe prefix, the timing line on the virtual clock and the answer readers.

#include <gtest/gtest.h>

#include <QByteArray>

#include "foundation/clock.h"
#include "foundation/logger.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/client/panel_readers.h"
#include "panel_api/client/panel_request.h"

#include <cmath>
#include "support/await.h"

namespace vusk::panel_api {
namespace {

// Feeds hand-built JSON, tokens and small coroutines to the panel helpers and compares what comes
// back, mostly through case tables that print the failing input. Expected failures are checked by
// their exact message: this helper turns a decoding error into text, and its "<no error>" answer
// makes a missing throw show up as a plain mismatch. Durations come from a VirtualClock, and
// coroutines are run to their end by awaitTask. Two tests replace global hooks, the console writer
// and the user text mapper, and must reset them before they finish.
QString apiErrorOf(const Json& body) {
  try {
    decodePanelJson(body);
  } catch (const ApiError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

// A text body is trimmed and parsed. Text that gives no object is quoted back, even when it is
// valid JSON like "  [1,2]  ", while an already parsed array or null is reported by its type name.
TEST(PanelBody, DecodeTable) {
  // The quoted text is cut at 200 characters. 250 shows the cut and its ellipsis; exactly 200 must
  // stay whole, with no ellipsis.
  const std::string t250(250, 'a');
  const std::string t200(200, 'b');
  struct Case {
    Json body;
    QString error;  // empty: decodes
  } cases[] = {
      {Json(t250),
       QStringLiteral("服务器返回了非 JSON 内容：") + QString(200, u'a') + QStringLiteral("…")},
      {Json(t200), QStringLiteral("服务器返回了非 JSON 内容：") + QString(200, u'b')},
      {Json("  [1,2]  "), QStringLiteral("服务器返回了非 JSON 内容：[1,2]")},
      {Json("{broken"), QStringLiteral("服务器返回了非 JSON 内容：{broken")},
      {Json::array({1, 2}), QStringLiteral("服务器响应格式异常（List<dynamic>）")},
      {Json(), QStringLiteral("服务器响应格式异常（Null）")},
      {Json("  {\"a\":1}  "), {}},
      {Json{{"a", 1}}, {}},
  };
  for (const Case& c : cases) {
    if (c.error.isEmpty()) {
      // Both decodable rows hold the same object, once as padded text and once parsed, so one
      // expected value serves both.
      EXPECT_EQ(decodePanelJson(c.body), (Json{{"a", 1}})) << c.body.dump();
    } else {
      EXPECT_EQ(apiErrorOf(c.body), c.error) << c.body.dump();
    }
  }
}

// The success key accepts true, 1, "1" and "true". Status decides only where success is absent:
// the last row has status "success" but still fails because success is false.
TEST(PanelEnvelope, SuccessRuleTable) {
  struct Case {
    Json answer;
    bool success;
  } cases[] = {
      {Json{{"success", true}}, true},
      {Json{{"success", 1}}, true},
      {Json{{"success", "1"}}, true},
      {Json{{"success", "true"}}, true},
      {Json{{"success", 0}}, false},
      {Json{{"success", nullptr}}, false},
      {Json{{"success", "yes"}}, false},
      {Json{{"status", "success"}}, true},
      {Json{{"status", "fail"}}, false},
      {Json{{"data", 1}}, false},
      {Json{{"success", false}, {"status", "success"}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseApiResponse(c.answer).success, c.success) << c.answer.dump();
}

TEST(PanelEnvelope, TypeRulesAndReaderUse) {
  // A message that is no text, or a code that is no number, throws instead of being converted.
  EXPECT_THROW(parseApiResponse(Json{{"message", 5}}), board::DocumentTypeError);
  EXPECT_THROW(parseApiResponse(Json{{"code", "x"}}), board::DocumentTypeError);
  EXPECT_NO_THROW(parseApiResponse(Json{{"code", 2}, {"message", "m"}}));
  const auto r =
      parseApiResponse(Json{{"data", 3}}, [](const Json& d) { return Json(d.get<int>() * 2); });
  EXPECT_EQ(r.data.value(), Json(6));
  // The reader would answer 1, so getting null proves that its result was not used.
  EXPECT_EQ(parseApiResponse(Json{{"data", nullptr}}, [](const Json&) { return Json(1); }).data,
            Json());  // null passes unchanged
  // A missing data key leaves the optional empty, unlike null data above, which gives an optional
  // that holds JSON null.
  EXPECT_FALSE(parseApiResponse(Json::object()).data.has_value());
}

// Text in data serves as the failure reason, and message takes over when that text is empty. The
// two readers part ways on missing or null data (error against none) and on an array, where each
// words its error differently.
TEST(PanelEnvelope, DataReadersNameTheOperation) {
  // The default of 0 differs from the expected 4, so a reader that missed "n" would be noticed.
  std::function<int(const Json&)> reader = [](const Json& d) { return d.value("n", 0); };
  const QString label = QStringLiteral("XBoard 订单详情");
  struct Case {
    Json answer;
    QString require;   // failure text of requireDataMap (empty: succeeds with 4)
    QString optional;  // of optionalDataMap ("none": gives none)
  } cases[] = {
      {Json{{"data", {{"n", 4}}}}, {}, {}},
      {Json{{"data", "denied"}}, label + QStringLiteral("失败：denied"),
       label + QStringLiteral("失败：denied")},
      {Json{{"data", ""}, {"message", "m"}}, label + QStringLiteral("失败：m"),
       label + QStringLiteral("失败：m")},
      {Json{{"data", Json::array()}}, label + QStringLiteral("失败：响应数据为空"),
       label + QStringLiteral("失败：响应数据格式异常")},
      {Json::object(), label + QStringLiteral("失败：响应数据为空"), QStringLiteral("none")},
      {Json{{"data", nullptr}}, label + QStringLiteral("失败：响应数据为空"),
       QStringLiteral("none")},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(requireDataMap<int>(c.answer, reader, label), 4) << c.answer.dump();
      // Catches a row that should have failed but returned. The opposite slip, a throw in a row
      // meant to succeed, is caught in the handler by comparing with the empty text.
      EXPECT_TRUE(c.require.isEmpty()) << c.answer.dump();
    } catch (const ApiError& e) {
      EXPECT_EQ(e.message(), c.require) << c.answer.dump();
    }
    try {
      const auto v = optionalDataMap<int>(c.answer, reader, label);
      if (c.optional == QStringLiteral("none")) {
        EXPECT_FALSE(v.has_value()) << c.answer.dump();
      } else {
        EXPECT_TRUE(c.optional.isEmpty()) << c.answer.dump();
        // An empty optional becomes 0 here and fails the comparison, where value() would throw.
        EXPECT_EQ(v.value_or(0), 4);
      }
    } catch (const ApiError& e) {
      EXPECT_EQ(e.message(), c.optional) << c.answer.dump();
    }
  }
}

// A missing leading slash is added and a single trailing one removed, so "/" ends up empty and
// "/api/v2//" keeps one slash. Absent and empty prefixes both fall back to "/api/v1".
TEST(PanelPrefix, NormalisedForProbes) {
  const std::pair<std::optional<QString>, QString> cases[] = {
      {QStringLiteral("api/v1/"), QStringLiteral("/api/v1")},
      {QStringLiteral(""), QStringLiteral("/api/v1")},
      {std::nullopt, QStringLiteral("/api/v1")},
      {QStringLiteral("/"), QStringLiteral("")},
      {QStringLiteral("/api/v2//"), QStringLiteral("/api/v2/")},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(panelApiPrefix(in), out) << in.value_or("<none>").toStdString();
  // Spaces turn into "+", so a literal "+" has to become "%2B" to stay distinguishable.
  EXPECT_EQ(queryComponent(QStringLiteral("a b+c&d")), QStringLiteral("a+b%2Bc%26d"));
}

TEST(PanelPrefix, OverThePanelConfigurationAndItsFirstAddress) {
  VirtualClock clock;
  board::BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("custom/"));
  EXPECT_EQ(panelApiPrefix(nullptr), QStringLiteral("/api/v1"));
  EXPECT_EQ(panelApiPrefix(&config), QStringLiteral("/api/v1"));  // nothing loaded yet
  try {
    panelConfigRequired(&config);
    // FAIL leaves the test at once, so the loading steps below run only after the error for an
    // unloaded configuration was seen.
    FAIL();
  } catch (const board::StateError& e) {
    EXPECT_EQ(e.text(),
              QStringLiteral("Bad state: BoardConfig not initialized. Call initialize() first."));
  }
  config.applyRemoteConfigJson(
      Json{{"panelType", "xboard"},
           {"panels",
            {{"xboard", Json::array({{{"url", "https://p1.example"}, {"description", "a"}},
                                     {{"url", "https://p2.example"}, {"description", "b"}}})}}}},
      QStringLiteral("test"));
  // With several addresses the first in list order is taken.
  EXPECT_EQ(panelConfigRequired(&config), QStringLiteral("https://p1.example"));
  // The expected side uses the text overload, so this pins that the configuration's own prefix
  // goes through the same normalising, whatever its value.
  EXPECT_EQ(panelApiPrefix(&config), panelApiPrefix(config.apiPrefix()));
  config.applyRemoteConfigJson(
      Json{{"panelType", "xboard"}, {"panels", {{"xboard", Json::array()}}}},
      QStringLiteral("test"));
  // Once loaded, an empty address list gives none instead of the earlier StateError.
  EXPECT_FALSE(panelConfigRequired(&config).has_value());
}

TEST(PanelBody, JsonTextOrNone) {
  EXPECT_EQ(bodyAsJsonText(Json::array({1})).value_or(QString()), QStringLiteral("[1]"));
  // These bytes are not valid UTF-8, so they cannot be written as JSON text; the caller gets none,
  // not an exception.
  EXPECT_FALSE(bodyAsJsonText(Json(std::string("\xff\xfe"))).has_value());
}

// ---- timing line ------------------------------------------------------------------------------

class TimingTest : public ::testing::Test {
 protected:
  TimingTest() {
    // The writer keeps a pointer to this fixture, so it must not outlive it.
    setConsoleWriter([this](const QString& line) { lines << line; });
  }
  // The destructor body runs before the members are destroyed, so the writer is gone while lines
  // still exists.
  ~TimingTest() override { setConsoleWriter(nullptr); }
  // Runs one request through timePanelRequest and returns just the timing lines it wrote. With
  // fail set, the send throws a timeout that carries no response.
  QStringList timed(const QString& method, const QString& path, Millis took,
                    Json extras = Json::object(), bool fail = false) {
    // Drops lines of earlier calls, so the size checks count this request alone.
    lines.clear();
    auto request = std::make_shared<board::PanelRequest>();
    request->method = method;
    request->path = path;
    request->extras = std::move(extras);
    VirtualClock* c = &clock;
    std::function<QCoro::Task<PanelResponse>()> send = [c, took, fail,
                                                        request]() -> QCoro::Task<PanelResponse> {
      // Time passes only here, so the measured duration is exactly took, without real waiting. It
      // comes before the throw, so a failed request has a duration too.
      c->advance(took);
      if (fail)
        throw board::HttpFailure(board::HttpFailureKind::receiveTimeout, request, std::nullopt);
      co_return PanelResponse{.status = 200};
    };
    try {
      // The HttpFailure is swallowed because the line written for the failed request is what the
      // test looks at.
      vusk::test::awaitTask(timePanelRequest(std::move(send), request, clock));
    } catch (const board::HttpFailure&) {
    }
    QStringList timing;
    for (const QString& l : lines)
      if (l.contains(QStringLiteral("⏱"))) timing << l;
    return timing;
  }
  VirtualClock clock;
  QStringList lines;
};

// The plan request is written at 3000 ms but not at 2999, so the limit itself counts as slow. The
// user info and login calls are written after 5 and 12 ms.
TEST_F(TimingTest, WrittenForAccountCallsAndSlowRequestsWithoutTheQuery) {
  EXPECT_EQ(
      timed(QStringLiteral("GET"), QStringLiteral("/api/v1/user/plan/fetch"), Millis(3000)).size(),
      1);
  EXPECT_TRUE(timed(QStringLiteral("GET"), QStringLiteral("/api/v1/user/plan/fetch"), Millis(2999))
                  .isEmpty());
  const QStringList info =
      timed(QStringLiteral("GET"), QStringLiteral("/api/v1/user/info?secret=1"), Millis(5));
  ASSERT_EQ(info.size(), 1);
  EXPECT_TRUE(
      info[0].contains(QStringLiteral("[HttpService] ⏱ GET /api/v1/user/info → HTTP 200 5ms")))
      << info[0].toStdString();
  EXPECT_FALSE(info[0].contains(QStringLiteral("secret")));
  // Without a response the failure kind stands where the HTTP status would be. The failover count
  // of 2 adds "换域名×2" and the TLS flag adds the fallback proxy note.
  const QStringList moved =
      timed(QStringLiteral("POST"), QStringLiteral("/api/v1/passport/auth/login"), Millis(12),
            Json{{board::extra::kFailoverCount, 2}, {board::extra::kTlsFallback, true}}, true);
  ASSERT_EQ(moved.size(), 1);
  EXPECT_TRUE(moved[0].endsWith(QStringLiteral("→ receiveTimeout 12ms 换域名×2 走了兜底代理")))
      << moved[0].toStdString();
}

// ---- readers ----------------------------------------------------------------------------------

QString b64url(const std::string& json) {
  // JWT parts use the URL-safe alphabet without padding.
  return QString::fromLatin1(QByteArray::fromStdString(json).toBase64(
      QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TEST(SessionFromToken, OnlyAThreePartTokenWithATextSession) {
  // Neither "h" nor "sig" is encoded JSON, so the session id is read from the middle part alone.
  const QString good =
      QStringLiteral("h.") + b64url(R"({"session":"s-1"})") + QStringLiteral(".sig");
  EXPECT_EQ(currentSessionIdFromToken(good).value_or(QString()), QStringLiteral("s-1"));
  // After the absent token come two parts, four parts, undecodable base64, a numeric session, an
  // empty one, invalid UTF-8 and a payload that is no object.
  const std::optional<QString> none[] = {
      std::nullopt,
      QStringLiteral("h.") + b64url(R"({"session":"s-1"})"),
      QStringLiteral("a.") + b64url(R"({"session":"s-1"})") + QStringLiteral(".b.c"),
      QStringLiteral("h.***.sig"),
      QStringLiteral("h.") + b64url(R"({"session":7})") + QStringLiteral(".sig"),
      QStringLiteral("h.") + b64url(R"({"session":""})") + QStringLiteral(".sig"),
      QStringLiteral("h.") + b64url("\xff\xfe") + QStringLiteral(".sig"),
      QStringLiteral("h.") + b64url("[1]") + QStringLiteral(".sig"),
  };
  for (const auto& t : none)
    EXPECT_FALSE(currentSessionIdFromToken(t).has_value()) << t.value_or("<none>").toStdString();
}

TEST(V2boardSessions, CurrentFirstThenNewestAndEmptyKeysSkipped) {
  // This token names session "b", which must lead the list although its login time of 50 is the
  // lowest.
  const QString auth = QStringLiteral("h.") + b64url(R"({"session":"b"})") + QStringLiteral(".s");
  const Json data{{"a", {{"ip", "1.1.1.1"}, {"ua", "x"}, {"login_at", 100}}},
                  {"", {{"ip", "skip"}}},
                  {"b", {{"login_at", 50}}},
                  {"c", {{"login_at", "200"}}},
                  {"d", 5}};
  // The upper-case scheme shows that the prefix is matched regardless of case. After "b", the text
  // "200" sorts as a number ahead of 100, and "d", which has no login time, comes last.
  const auto list = parseActiveSessions(data, QStringLiteral("BEARER ") + auth);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, "b");
  EXPECT_TRUE(list[0].isCurrent.value_or(false));
  EXPECT_EQ(list[1].id, "c");
  EXPECT_EQ(list[2].id, "a");
  EXPECT_EQ(list[2].ip.value_or(""), "1.1.1.1");
  EXPECT_EQ(list[3].id, "d");
  // The default of true makes an absent flag fail: other sessions must be marked false explicitly.
  EXPECT_FALSE(list[3].isCurrent.value_or(true));
  // A token that is no JWT still marks the entry whose auth_data equals it.
  const auto byAuth =
      parseActiveSessions(Json{{"z", {{"auth_data", "tok"}}}}, QStringLiteral("bearer tok"));
  EXPECT_TRUE(byAuth.at(0).isCurrent.value_or(false));
  EXPECT_TRUE(parseActiveSessions(Json::array(), std::nullopt).empty());
}

TEST(XboardSessions, NameCarriesIpAndAgent) {
  const Json data = Json::array({
      {{"id", 1}, {"name", "vuskdev1|10.0.0.1|Vusk/1 (Win)"}, {"created_at", 100}},
      {{"id", 2}, {"name", "other"}, {"created_at", 300}, {"last_used_at", 400}},
      {{"id", nullptr}},
      5,
      {{"id", "3"}, {"name", "vuskdev1|| "}},
  });
  // The null id and the bare 5 are dropped, leaving three. Entry 2 leads with times of 300 and 400
  // against 100, and the undated entry 3 ends the list.
  const auto list = deviceList(data);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "2");
  // A name without the "|" fields gives no address.
  EXPECT_FALSE(list[0].ip.has_value());
  EXPECT_EQ(list[1].id, "1");
  EXPECT_EQ(list[1].ip.value_or(""), "10.0.0.1");
  EXPECT_EQ(list[1].userAgent.value_or(""), "Vusk/1 (Win)");
  EXPECT_EQ(list[2].id, "3");
  // Empty or blank fields between the separators count as absent, not as empty text.
  EXPECT_FALSE(list[2].ip.has_value());
  EXPECT_FALSE(list[2].userAgent.has_value());
  EXPECT_TRUE(deviceList(Json::object()).empty());
}

TEST(CheckInReaders, LenientFields) {
  // Text numbers are accepted and the traffic text is trimmed.
  const CheckInResult r = checkInResult(
      Json{{"success", "1"}, {"streak", "3"}, {"traffic", " 1 GB "}}, QStringLiteral("ok"));
  EXPECT_EQ(r, (CheckInResult{true, QStringLiteral("ok"), 3, QStringLiteral("1 GB")}));
  EXPECT_FALSE(checkInResult(Json{{"streak", nullptr}}, std::nullopt).streak.has_value());
  // A streak of 2.9 is truncated to 2, and an empty reason becomes none.
  EXPECT_EQ(checkInStatus(
                Json{{"enabled", 1}, {"checked_today", "true"}, {"streak", 2.9}, {"reason", ""}}),
            (CheckInStatus{true, true, 2, std::nullopt}));
  EXPECT_EQ(checkInStatus(Json::array()), CheckInStatus{});
}

// alive_ip is preferred; online_count steps in when it is unreadable, so "x" with "4" gives 4.
// Fractions are truncated, and a limit of 0 or unreadable text means no limit value. A negative or
// missing count gives no result, even with a known limit.
TEST(OnlineDevicesReader, Table) {
  struct Case {
    Json data;
    std::optional<OnlineDeviceCount> expected;
  } cases[] = {
      {Json{{"alive_ip", 2}, {"device_limit", 3}}, OnlineDeviceCount{2, 3}},
      {Json{{"alive_ip", "x"}, {"online_count", "4"}, {"device_limit", 0}},
       OnlineDeviceCount{4, std::nullopt}},
      {Json{{"alive_ip", 1.7}, {"device_limit", "x"}}, OnlineDeviceCount{1, std::nullopt}},
      {Json{{"alive_ip", -1}}, std::nullopt},
      {Json{{"device_limit", 3}}, std::nullopt},
      {Json::array(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(onlineDevices(c.data), c.expected) << c.data.dump();
}

// ---- user texts -------------------------------------------------------------------------------

TEST(FriendlyError, NetworkErrorWhenTheMapperFailsOnATechnicalText) {
  // This mapper always throws, so any text returned while it is set comes from elsewhere: the
  // fixed fallback, or the ApiError's own message without its error code suffix.
  setUserTextMapperForTest(
      [](const std::exception&) -> QString { throw std::runtime_error("mapper"); });
  EXPECT_EQ(friendlyErrorText(board::StateError(QStringLiteral("x"))),
            QStringLiteral("Network error"));
  EXPECT_EQ(friendlyErrorText(ApiError(QStringLiteral("余额不足（错误码: 12）"))),
            QStringLiteral("余额不足"));
  // Without this reset the throwing mapper would stay in place for later tests.
  setUserTextMapperForTest({});
  EXPECT_FALSE(friendlyErrorText(ApiError(QStringLiteral("余额不足"))).isEmpty());
}

TEST(FriendlyError, BusyFlagClearedAndNoneOnFailure) {
  std::vector<bool> flags;
  std::function<void(bool)> setBusy = [&](bool b) { flags.push_back(b); };
  std::function<QCoro::Task<int>()> ok = []() -> QCoro::Task<int> { co_return 7; };
  EXPECT_EQ(vusk::test::awaitTask(runWithBusyFlag<int>(setBusy, ok)), std::optional<int>(7));
  std::function<QCoro::Task<int>()> bad = []() -> QCoro::Task<int> {
    throw ApiError(QStringLiteral("x"));
    // Never reached, but co_return is what makes the lambda a coroutine; without it the throw
    // would happen at the plain call, before there is a task to await.
    co_return 0;
  };
  EXPECT_FALSE(vusk::test::awaitTask(runWithBusyFlag<int>(setBusy, bad)).has_value());
  // Two runs, each true then false: the failing one must clear the flag as well.
  EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace vusk::panel_api
