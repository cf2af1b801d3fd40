#include "foundation/redaction.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "foundation/name_automaton.h"
#include "qstring_printer.h"

namespace vusk {
namespace {

struct Case {
  const char* name;
  QString input;
  QString expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// ---- masks ----

TEST(Masks, TableOfLengths) {
  EXPECT_EQ(maskShortSecret("abcd"), "****");
  EXPECT_EQ(maskShortSecret("abcde"), "abcd****");
  EXPECT_EQ(maskToken("12345678"), "****");
  EXPECT_EQ(maskToken("123456789"), "1234...6789");
  EXPECT_EQ(maskUnparsedUrl("0123456789"), "****");
  EXPECT_EQ(maskUnparsedUrl("//host.example/path"), "//host****");
  EXPECT_EQ(maskHost(""), "");
  EXPECT_EQ(maskHost("1.2.3.4"), "1.***.***.4");
  EXPECT_EQ(maskHost("abcdef"), "a***");
  EXPECT_EQ(maskHost("api.example.com"), "api***com");
  EXPECT_EQ(maskEmailAddress("a@x.com"), "a@x.com");
  EXPECT_EQ(maskEmailAddress("ab@x.com"), "a*@x.com");
  EXPECT_EQ(maskEmailAddress("alice@x.com"), "a***e@x.com");
  EXPECT_EQ(maskEmailAddress("noat"), "noat");
  // A character outside the basic plane counts once and is never split.
  EXPECT_EQ(maskToken(QString::fromUtf8("😀😀😀😀x😀😀😀😀")), QString::fromUtf8("😀😀😀😀...😀😀😀😀"));
}

TEST(Masks, SocksUrlAlwaysHidesCredentialsAndPort) {
  EXPECT_EQ(maskSocksUrl("socks5://user:pw@proxy.example.net:1080/x"),
            "socks5://[user:pass]@pro***net:****");
  EXPECT_EQ(maskSocksUrl("socks5://proxy.example.net"), "socks5://[user:pass]@pro***net:****");
}

// ---- URLs ----

class RedactUrlTable : public ::testing::TestWithParam<Case> {};
TEST_P(RedactUrlTable, Masks) { EXPECT_EQ(redactUrl(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(
    Redaction, RedactUrlTable,
    ::testing::Values(
        Case{"token_and_flag",
             "https://abcdefghij.klmnopq.rst/api/v1/client?token=abcdef123456&flag=meta",
             "https://abc***rst/api/v1/client?token=abcd****&flag=***"},
        Case{"kept_keys", "https://example.com/s?lang=en&type=clash&id=5",
             "https://exa***com/s?lang=en&type=clash&id=***"},
        Case{"segment16", "https://example.com/abcdefghijklmnop/x", "https://exa***com/abcd****/x"},
        Case{"segment15_stays", "https://example.com/abcdefghijklmno/x",
             "https://exa***com/abcdefghijklmno/x"},
        Case{"segment_extension_dropped", "https://example.com/sub/0123456789abcdefXYZ.yaml",
             "https://exa***com/sub/0123****"},
        Case{"explicit_port", "http://example.com:8080/", "http://exa***com:8080/"},
        Case{"default_port", "https://example.com:443/", "https://exa***com/"},
        Case{"userinfo_and_fragment_dropped", "https://bob:pw@example.com/p#frag",
             "https://exa***com/p"},
        Case{"ip_host", "http://10.20.30.40/", "http://10.***.***.40/"},
        Case{"scheme_relative", "//cdn.example.com/file", "//cdn.****"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- user paths, IPv6 ----

class BaseTable : public ::testing::TestWithParam<Case> {};
TEST_P(BaseTable, Rewrites) {
  EXPECT_EQ(redactTextBase(GetParam().input, false), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Redaction, BaseTable,
    ::testing::Values(
        Case{"windows_user_with_blank", R"(open C:\Users\John Smith\AppData\x.log)",
             R"(open C:\Users\<user>\AppData\x.log)"},
        Case{"windows_user_plain", R"(C:/Users/alice/Downloads)", R"(C:/Users/<user>/Downloads)"},
        Case{"windows_user_at_end_short", R"(dir "D:\users\Mary Ann")", R"(dir "D:\users\<user>")"},
        Case{"documents_and_settings", R"(c:\Documents and Settings\bob\x)",
             R"(c:\Documents and Settings\<user>\x)"},
        Case{"unix_home", "cfg /home/alice/.config/vusk", "cfg /home/<user>/.config/vusk"},
        Case{"mac_users", "at /Users/bob/Library", "at /Users/<user>/Library"},
        Case{"file_url", "file:///home/carol/x.yaml", "file:///home/<user>/x.yaml"},
        Case{"web_url_not_a_user_path", "see https://a.example.org:8443/Users/x",
             "see https://a.e***org:8443/Users/x"},
        Case{"address", "address = 10.0.0.5-host", "address = [redacted]"},
        Case{"pay_link", "open alipays://platformapi/startapp?x=1 now",
             "open alipays://[pay-link] now"},
        Case{"ipv4", "from 192.168.1.20 to 8.8.8.8", "from [ip] to [ip]"},
        Case{"ipv6_compressed", "peer fe80::1 up", "peer [ipv6] up"},
        Case{"ipv6_bracketed", "dial [2001:db8::1]:443", "dial [ipv6]:443"},
        Case{"ipv6_full", "addr 2001:0db8:85a3:0000:0000:8a2e:0370:7334", "addr [ipv6]"},
        Case{"cpp_scope_survives", "std::vector and Foo::bar", "std::vector and Foo::bar"},
        Case{"socks", "via socks5://u:p@1.2.3.4:1080",
             "via socks5://[user:pass]@1.***.***.4:****"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Redaction, StrictModeMasksSourcePackageReferences) {
  const QString trace = "#0 main (package:vusk_app/src/core/app.cpp:12:5)";
  EXPECT_EQ(redactForReport(trace), "#0 main (package:****)");
  EXPECT_EQ(redactTextBase(trace, false), trace);
}

// ---- sensitive text ----

class SensitiveTable : public ::testing::TestWithParam<Case> {};
TEST_P(SensitiveTable, Rewrites) {
  EXPECT_EQ(redactSensitiveText(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Redaction, SensitiveTable,
    ::testing::Values(
        Case{"app_identity", "(com.example.app, uid=10123)", "([pkg], uid=10123)"},
        Case{"lookup_host", "lookup api.example.com failed", "lookup api***com failed"},
        Case{"email", "mail alice@example.com", "mail a***e@example.com"},
        Case{"authorization", "Authorization: Bearer abcdefghijkl", "Authorization: [redacted]"},
        // The whole header value goes, whatever the scheme and however it is written.
        Case{"authorization_basic", "Authorization: Basic dXNlcjpzM2NyZXQ= sent",
             "Authorization: [redacted] sent"},
        Case{"authorization_no_scheme", "authorization=dXNlcjpzM2NyZXQ=",
             "Authorization: [redacted]"},
        Case{"authorization_digest",
             R"(Authorization: Digest username="bob smith", realm="vusk", response="6629fae4")",
             "Authorization: [redacted]"},
        Case{"authorization_json", R"({"Authorization": "Basic dXNlcjpzM2NyZXQ=","x":1})",
             R"({"Authorization: [redacted],"x":1})"},
        Case{"proxy_authorization", "Proxy-Authorization: Negotiate YIIGhgYJ, Accept: */*",
             "Proxy-Authorization: [redacted], Accept: */*"},
        Case{"device_key", "device_private_key=\"QUJDRA==\"", "device_private_key: [redacted]\""},
        Case{"bearer", "Bearer abcdefghijklmnop", "Bearer abcd...mnop"},
        Case{"password_fully_hidden", "password=hunter2secret", "password=****"},
        Case{"old_password", "old_password=verylongpassword1", "old_password=****"},
        Case{"json_password", R"({"password":"s3cr3tPassw0rd","x":1})",
             R"({"password=****,"x":1})"},
        Case{"pwd", "pwd: abcdefghij", "pwd=****"},
        // A quoted value is one value up to its closing quote, blanks and escaped quotes
        // included; an unquoted one ends at the first blank.
        Case{"quoted_password_with_blanks", R"({"password": "correct horse battery staple"})",
             R"({"password=****})"},
        Case{"single_quoted_password", "password: 'correct horse battery staple' ok",
             "password=**** ok"},
        Case{"escaped_quote_in_value", R"({"secret":"a \"quoted\" word","x":1})",
             R"({"secret=****,"x":1})"},
        Case{"unclosed_quote_runs_to_line_end", "password=\"correct horse\nnext",
             "password=****\nnext"},
        Case{"quoted_token_masked_whole", R"("token": "abcd efgh ijkl")", R"("token=abcd...ijkl)"},
        Case{"unquoted_value_ends_at_blank", "password=hunter2 next", "password=**** next"},
        Case{"cookie", "cookie=sessionid123456789", "cookie=****"},
        Case{"api_key", "x-api-key: 0123456789abcdef", "x-api-key=****"},
        Case{"token_keeps_ends", "token=abcdefghijkl", "token=abcd...ijkl"},
        Case{"uuid", "uuid=123e4567-e89b-12d3", "uuid=123e...12d3"},
        Case{"hostname_without_dot", "hostname=myrouter1", "hostname=myro...ter1"},
        // "host" followed by the rest of the pair is read as a host name by the lookup rule.
        Case{"hostname_with_dot", "hostname=router.lan", "hostnam***lan"},
        Case{"share_link", "vless://b831381d@h.example.com:443", "vless://****@h.example.com:443"},
        Case{"encoded_url", "u=https%3A%2F%2Fsub.example.com%2Fx&y=1", "u=[encoded-url]&y=1"},
        Case{"long_number", "order 123456789012345678901 ok", "order 1234**** ok"},
        Case{"long_token", "id abcdefghijklmnopqrstuvwxyz0123456789 end", "id abcd...6789 end"},
        Case{"class_member_survives", "_AppControllerStateNotifier.updateConnectionStatus",
             "_AppControllerStateNotifier.updateConnectionStatus"},
        Case{"package_path_survives", "package:vusk_app/src/widgets/home_page_view.cpp",
             "package:vusk_app/src/widgets/home_page_view.cpp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Redaction, LongTokenElsewhereIsMasked) {
  EXPECT_EQ(redactSensitiveText("at vusk_app/src/widgets/home_page_view.cpp"), "at vusk....cpp");
}

// A corpus of real-looking lines: no whole secret may survive any of them.
TEST(Redaction, CorpusKeepsNoWholeSecret) {
  struct Line {
    QString text;
    QStringList secrets;
  };
  const std::vector<Line> corpus = {
      {"[SubscriptionDownloader] GET "
       "https://panel.example-vpn.com/api/v1/client/"
       "subscribe?token=9f8e7d6c5b4a39281706&flag=clash",
       {"9f8e7d6c5b4a39281706", "panel.example-vpn.com"}},
      {R"(login body {"email":"someone.person@gmail.com","password":"Winter2025!"})",
       {"someone.person@gmail.com", "Winter2025!"}},
      {"POST /login?email=bob%40x.com&password=correct-horse-battery", {"correct-horse-battery"}},
      {"headers: {Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig}",
       {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig"}},
      {"connected to 203.0.113.45:7890 via [2001:db8:1::20]:443",
       {"203.0.113.45", "2001:db8:1::20"}},
      {R"(load C:\Users\Wang Xiaoming\AppData\Roaming\vusk\profiles\1.yaml)", {"Wang Xiaoming"}},
      {"read /home/jdoe/.local/share/vusk/config.yaml", {"jdoe"}},
      {"secret: 'k9s8d7f6g5h4'", {"k9s8d7f6g5h4"}},
      {"trojan://p4ssw0rd-trojan@hk1.example.net:443#HK", {"p4ssw0rd-trojan"}},
      {"subscribe_url=https://sub.example.org/s/aaaaBBBBccccDDDDeeee", {"aaaaBBBBccccDDDDeeee"}},
      {"api_key=sk_live_51H8sample0000000000000", {"sk_live_51H8sample0000000000000"}},
      {"device_key: \"dGhpcyBpcyBhIGtleQ==\"", {"dGhpcyBpcyBhIGtleQ=="}},
      {"Authorization: Basic dXNlcjpzM2NyZXQ=", {"dXNlcjpzM2NyZXQ="}},
      {R"(request headers {"authorization":"Basic dXNlcjpzM2NyZXQ=","accept":"*/*"})",
       {"dXNlcjpzM2NyZXQ="}},
      {"Proxy-Authorization: Basic YWxhZGRpbjpvcGVuc2VzYW1l", {"YWxhZGRpbjpvcGVuc2VzYW1l"}},
      {"Authorization: Token 9f8e7d6c5b4a", {"9f8e7d6c5b4a"}},
      {"authorization = dXNlcjpzM2NyZXQ=", {"dXNlcjpzM2NyZXQ="}},
      {R"(Authorization: Digest username="bob", realm="vusk", nonce="dcd98b7102dd", )"
       R"(response="6629fae49393a053")",
       {"bob", "dcd98b7102dd", "6629fae49393a053"}},
      {R"({"password": "correct horse battery staple"})",
       {"correct", "horse", "battery", "staple"}},
      {R"(login {"username":"bob","password":"correct horse battery staple","remember":true})",
       {"horse", "battery", "staple"}},
      {"password='correct horse battery staple'", {"correct", "horse", "battery", "staple"}},
      {"passwd: \"correct horse battery staple\"", {"correct", "horse", "battery", "staple"}},
      {R"("secret" : "two words")", {"two", "words"}},
      {R"({"api_key": "sk live \"quoted\" part"})", {"sk live", "quoted", "part"}},
  };
  for (const auto& line : corpus) {
    const QString out = redactSensitiveText(line.text);
    for (const QString& s : line.secrets) {
      EXPECT_FALSE(out.contains(s)) << line.text.toStdString() << " -> " << out.toStdString();
    }
  }
}

// ---- configured names ----

class RedactionNames : public ::testing::Test {
 protected:
  void SetUp() override { detail::resetRedactionNamesForTest(); }
  void TearDown() override { detail::resetRedactionNamesForTest(); }
};

TEST_F(RedactionNames, RegisteredNamesAreReplacedLongestFirst) {
  registerRedactionNames({"HK 01", "HK 01 Premium", "  Auto  ", "x", "direct", "Match", "GLOBAL"});
  EXPECT_EQ(registeredRedactionNameCount(), 3);
  EXPECT_EQ(redactConfiguredNames("use HK 01 Premium then HK 01 and Auto; x DIRECT"),
            "use [name] then [name] and [name]; x DIRECT");
}

TEST_F(RedactionNames, SurrogatePairCountsAsOneCharacter) {
  registerRedactionNames({QString::fromUtf8("🇭"), QString::fromUtf8("🇭🇰")});
  EXPECT_EQ(registeredRedactionNameCount(), 1);
}

TEST_F(RedactionNames, CapAt4000) {
  QStringList names;
  for (int i = 0; i < 4001; ++i) names << QStringLiteral("node-%1").arg(i);
  registerRedactionNames(names);
  EXPECT_EQ(registeredRedactionNameCount(), 4000);
  EXPECT_EQ(redactConfiguredNames("node-4000"), "[name]0");  // node-400 is the longest prefix
  registerRedactionNames({"another"});
  EXPECT_EQ(redactConfiguredNames("another"), "another");
}

TEST_F(RedactionNames, AddingANameRebuildsTheMatcher) {
  registerRedactionNames({"alpha"});
  EXPECT_EQ(redactConfiguredNames("alpha beta"), "[name] beta");
  registerRedactionNames({"beta"});
  EXPECT_EQ(redactConfiguredNames("alpha beta"), "[name] [name]");
}

// The automaton must agree with the reference alternation (names escaped, longest first).
TEST(NameAutomaton, AgreesWithLongestFirstAlternation) {
  const QStringList names = {"ab", "abc", "bcd", "c", "cd", "abcd", "b", "dab", "日本", "日本 01"};
  QStringList sorted = names;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QStringList escaped;
  for (const auto& n : sorted) escaped << QRegularExpression::escape(n);
  const QRegularExpression ref(escaped.join(u'|'));
  const NameAutomaton automaton(names);
  const QStringList texts = {"abcdab", "xxabcx",       "bcdabcd", "cdcd",
                             "dabc",   "日本 01 日本", "",        "zzz"};
  for (const auto& t : texts) {
    QString expected = t;
    expected.replace(ref, QStringLiteral("[name]"));
    EXPECT_EQ(automaton.replaceAll(t, "[name]"), expected) << t.toStdString();
  }
}

// ---- whole logs ----

class LogTextTable : public ::testing::TestWithParam<Case> {};
TEST_P(LogTextTable, Rewrites) { EXPECT_EQ(redactLogText(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(
    Redaction, LogTextTable,
    ::testing::Values(
        Case{"delay_test", "[delay-test] tap fired: name=HK type=ss", "[delay-test] [name]"},
        Case{"corner_brackets", "切换到「香港 01」成功", "切换到「[name]」成功"},
        Case{"using", "[TCP] 1.2.3.4:5 --> example.com:443 match Match using HK-01 Node",
             "[TCP] [ip]:5 --> [domain]:443 match Match using [proxy]"},
        Case{"using_builtin_stays", "match Match using DIRECT", "match Match using DIRECT"},
        Case{"dial_match", "dial HK-01 (match RuleSet(cn)) failed",
             "dial [proxy] (match RuleSet([rule])) failed"},
        Case{"group_equals", "proxy=\"HK 01\", group=Auto", "proxy=[name], group=[name]"},
        Case{"health_check", "Health Checked, proxy: JP 02, delay 10",
             "Health Checked, proxy: [proxy], delay 10"},
        Case{"quoted_names", "proxy group \"Auto\" has member \"HK 01\" type \"ss\"",
             "proxy group \"[name]\" has member \"[name]\" type \"ss\""},
        Case{"domain", "resolve cdn.example.org ok; file config.yaml kept",
             "resolve [domain] ok; file config.yaml kept"},
        Case{"rule_call", "DomainSuffix(google.com) matched", "DomainSuffix([rule]) matched"},
        Case{"process", "127.0.0.1:5000(chrome.exe) --> x", "[ip]:5000([proc]) --> x"},
        Case{"rule_line_end", "line 12 (DOMAIN-SUFFIX,x)\nnext", "line 12 ([rule])\nnext"},
        Case{"group_quoted", "分组 \"香港 \\\"A\\\"\" 已选择", "分组 \"[name]\" 已选择"},
        Case{"cache_hit", "节点 HK 01 缓存有效", "节点 [name] 缓存有效"},
        Case{"builtin_fake_exit", "COMPAT 是内置伪出口", "[name] 是内置伪出口"},
        Case{"lookup_quoted", "lookup: 'files.internal.example' failed",
             "lookup: '[domain]' failed"},
        Case{"masked_url_host", "GET https://api.example.com/v1/x", "GET https://[domain]/v1/x"},
        Case{"global_seed", "[global-seed] picked: HK 01 (auto)",
             "[global-seed] picked: [proxy](auto)"},
        Case{"sub_rules", "sub-rules my-sub: matched", "sub-rules [name]: matched"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Redaction, IssueTextMasksQueryValuesAndLongWords) {
  EXPECT_EQ(redactIssueText(std::optional<QString>()), "");
  // The marker itself then passes the log rules, which keep its ends like any token value.
  EXPECT_EQ(redactIssueText(QString("GET /s?token=abc&x=1")), "GET /s?token=[red...cted]&x=1");
  EXPECT_EQ(redactIssueText(QString("id AbCdEfGhIjKlMnOpQrStUvWx9")), "id [redacted]");
  EXPECT_EQ(redactIssueText(QString("subscription_import_failed")), "subscription_import_failed");
}

TEST(RedactionHook, IsTheLogLineRedaction) {
  const RedactionHook hook = redactionHook();
  ASSERT_NE(hook, nullptr);
  for (const QString& text :
       {QStringLiteral("token=abcdef1234567890 sent"),
        QStringLiteral("GET https://panel.example/api/v1/user?auth=s3cr3tvalue"),
        QStringLiteral("plain words")})
    EXPECT_EQ(hook(text), redactSensitiveText(text)) << text.toStdString();
  EXPECT_NE(hook(QStringLiteral("token=abcdef1234567890 sent")),
            QStringLiteral("token=abcdef1234567890 sent"));
}

}  // namespace
}  // namespace vusk
