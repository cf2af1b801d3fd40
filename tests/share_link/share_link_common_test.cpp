/*
 * Checks the small helpers that share-link parsing is built from, from integer texts and Base64 up
 * to whole authorities and transports. Failure has three shapes, and the tests keep them apart:
 * std::nullopt for text that is not of the asked form, ShareLinkUnreadable for a link that cannot
 * be read, and ShareLinkError with a field and a detail for a value that is refused. Rows in the
 * tables stream their input, so a failure names the text that caused it. The tests share no state
 * and may run in any order.
 */
#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <string>

#include "share_link/share_link_common.h"

namespace vusk::share_link {
namespace {

// Quotes a present text, so an empty result prints as "" and cannot be mistaken for a missing one,
// which prints as a bare none.
std::string show(const std::optional<QString>& text) {
  return text ? "\"" + text->toStdString() + "\"" : std::string("none");
}

TEST(ShareLinkPieces, IntegerTexts) {
  struct Row {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // Leading zeros are decimal: "0443" is 443, not the octal 291. The two ends of the 64-bit range
  // are accepted and one step past either gives nullopt instead of wrapping. Blanks are not
  // trimmed here, so a caller has to do that first.
  const Row rows[] = {
      {"443", 443},
      {"0443", 443},
      {"+443", 443},
      {"-1", -1},
      {"-0", 0},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"0x1bb", std::nullopt},
      {"4 43", std::nullopt},
      {" 443", std::nullopt},
      {"443 ", std::nullopt},
      {"443.0", std::nullopt},
      {"1e3", std::nullopt},
      {"++1", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(parseIntegerText(QString::fromLatin1(row.text)), row.value) << row.text;
  }
  // Full-width and Arabic-Indic digits spelling 443. QChar::isDigit accepts both, so a parser
  // built on it would let them in; ASCII digits alone count.
  EXPECT_EQ(parseIntegerText(QString::fromUtf8("\uff14\uff14\uff13")), std::nullopt);
  EXPECT_EQ(parseIntegerText(QString::fromUtf8("\u0664\u0664\u0663")), std::nullopt);
}

// Loose covers three things: blanks round the text, the URL-safe "-" and "_", and missing "=" at
// the end. Anything else wrong gives nullopt, never a partly decoded text. An empty text is valid
// and decodes to an empty text.
TEST(ShareLinkPieces, LooseBase64IsStrictAfterNormalising) {
  struct Row {
    const char* text;
    std::optional<QString> decoded;
  };
  const Row rows[] = {
      {"YQ", QStringLiteral("a")},
      {"YQ=", QStringLiteral("a")},
      {"YQ==", QStringLiteral("a")},
      {"YWI", QStringLiteral("ab")},
      {"YWJj", QStringLiteral("abc")},
      {"  YWJj\n", QStringLiteral("abc")},
      {"", QString()},
      {"fn5-Pz4", QStringLiteral("~~~?>")},  // URL-safe alphabet
      {"fn5+Pz4=", QStringLiteral("~~~?>")},
      {"Pz8_", QStringLiteral("???")},
      {"Y", std::nullopt},         // one character cannot be Base64
      {"YQ===", std::nullopt},     // padded to eight: too many "="
      {"YQ==YQ==", std::nullopt},  // pad inside
      {"Y=Q=", std::nullopt},
      {"YW J", std::nullopt},         // inner blank
      {"YW.J", std::nullopt},         // a character outside the alphabet
      {"YWJ\xc3\xa9", std::nullopt},  // non-ASCII
  };
  for (const Row& row : rows) {
    // Read as UTF-8 because the last row holds the two bytes of one non-ASCII character.
    EXPECT_EQ(show(decodeLooseBase64(QString::fromUtf8(row.text))), show(row.decoded)) << row.text;
  }
  // Bytes that are not UTF-8 become U+FFFD.
  EXPECT_EQ(decodeLooseBase64(QStringLiteral("/w")), QString(QChar::ReplacementCharacter));
}

TEST(ShareLinkPieces, PercentDecoding) {
  // "+" is left alone here. It turns into a blank just in the strict decoder, when its second
  // argument is true.
  EXPECT_EQ(decodeUriComponentLoose(QStringLiteral("a%20b+c")), QStringLiteral("a b+c"));
  // One character may span several escapes, and their hex digits may be in either case.
  EXPECT_EQ(decodeUriComponentLoose(QStringLiteral("%E4%BD%A0%e5%a5%bd")),
            QString::fromUtf8("你好"));
  EXPECT_EQ(decodeUriComponentLoose(QStringLiteral("100%")), QStringLiteral("100%"));
  // One bad escape leaves the whole text as it was: the valid %41 is not decoded either, so the
  // result is not "%2xA".
  EXPECT_EQ(decodeUriComponentLoose(QStringLiteral("%2x%41")), QStringLiteral("%2x%41"));
  // A well-formed escape whose byte is not UTF-8 is no failure; it becomes U+FFFD.
  EXPECT_EQ(decodeUriComponentLoose(QStringLiteral("%FF")), QString(QChar::ReplacementCharacter));
  EXPECT_EQ(decodeUriComponentLoose(QString::fromUtf8("é%41")), QString::fromUtf8("éA"));
  EXPECT_EQ(decodeUriComponentStrict(QStringLiteral("a+b"), true), QStringLiteral("a b"));
  // Where the loose decoder hands the text back, the strict one gives nullopt, so its caller can
  // tell that the escape was broken.
  EXPECT_EQ(decodeUriComponentStrict(QStringLiteral("%4"), false), std::nullopt);
  EXPECT_EQ(decodeUriComponentStrict(QStringLiteral("%%41"), false), std::nullopt);
  // The result has length one and holds U+0000, so it must not be handled as a zero-terminated
  // string.
  EXPECT_EQ(decodeUriComponentStrict(QStringLiteral("%00"), false), QString(QChar(0)));
}

TEST(ShareLinkPieces, BodyAndName) {
  // The first "#" ends the body; "#m" belongs to the name.
  EXPECT_EQ(shareLinkBody(QStringLiteral("vless://u@h:1?a=b#n#m")), QStringLiteral("u@h:1?a=b"));
  EXPECT_EQ(shareLinkBody(QStringLiteral("a://b://c")), QStringLiteral("b://c"));
  // Decoding comes before trimming: "%20My%20Node%20" becomes " My Node " and then "My Node". The
  // other way round would keep the blanks.
  EXPECT_EQ(shareLinkName(QStringLiteral("x://h#%20My%20Node%20"), QStringLiteral("F")),
            QStringLiteral("My Node"));
  EXPECT_EQ(shareLinkName(QStringLiteral("x://h#a#b"), QStringLiteral("F")), QStringLiteral("a#b"));
  EXPECT_EQ(shareLinkName(QStringLiteral("x://h"), QStringLiteral("F")), QStringLiteral("F"));
  // A name that is blank once trimmed counts as no name, so the fallback is used.
  EXPECT_EQ(shareLinkName(QStringLiteral("x://h#\t"), QStringLiteral("F")), QStringLiteral("F"));
}

TEST(ShareLinkPieces, QueryParameters) {
  // Seven pieces give four keys: "=c" and the empty piece are dropped, and the later "a" replaces
  // the earlier. A piece splits at its first "=", so "d" keeps "x=y". "+" turns into a blank
  // before escapes are decoded; otherwise the "+" from %2B would be lost too.
  const ShareLinkQuery q = parseQueryParameters(QStringLiteral("a=1&b&=c&&a=2&d=x=y&e+f=g+h%2B"));
  EXPECT_EQ(q.value(QStringLiteral("a")), QStringLiteral("2"));
  EXPECT_TRUE(q.contains(QStringLiteral("b")));
  EXPECT_EQ(q.value(QStringLiteral("b")), QString());
  EXPECT_EQ(q.value(QStringLiteral("d")), QStringLiteral("x=y"));
  EXPECT_EQ(q.value(QStringLiteral("e f")), QStringLiteral("g h+"));
  EXPECT_FALSE(q.contains(QString()));
  EXPECT_FALSE(q.contains(QStringLiteral("A")));  // keys are compared exactly
  EXPECT_EQ(q.size(), 4);
  // A broken escape in a value or a key fails the whole query, not just its own piece.
  EXPECT_THROW(parseQueryParameters(QStringLiteral("a=%zz")), ShareLinkUnreadable);
  EXPECT_THROW(parseQueryParameters(QStringLiteral("%zz=1")), ShareLinkUnreadable);
  // A piece without a key gives nothing, so its escape is never read.
  EXPECT_EQ(parseQueryParameters(QStringLiteral("=%zz")).size(), 0);
}

TEST(ShareLinkPieces, UserInfoEnd) {
  // The result is the index of the "@" that ends the user info. The "@" after "?" does not count
  // while there is one before it.
  EXPECT_EQ(userInfoEnd(u"u@h:1?x=a@b"), 1);
  // The last "@" wins, so a password may hold an unescaped "@".
  EXPECT_EQ(userInfoEnd(u"a@b@h:1"), 3);
  // With no "@" before the "?", the search covers the whole text and takes the last one, at 9 and
  // not at 7.
  EXPECT_EQ(userInfoEnd(u"h:1?x=a@b@c"), 9);
  EXPECT_EQ(userInfoEnd(u"h:1?x"), std::nullopt);
}

TEST(ShareLinkPieces, SplitHostPort) {
  // Outer blanks and any run of closing slashes are dropped before the split.
  EXPECT_EQ(splitHostPort(u" h.example:443// "), (HostPort{QStringLiteral("h.example"), 443}));
  EXPECT_EQ(splitHostPort(u"[2001:db8::1]:443/"), (HostPort{QStringLiteral("2001:db8::1"), 443}));
  // After a bracketed host the colon may be missing.
  EXPECT_EQ(splitHostPort(u"[::1]8080"), (HostPort{QStringLiteral("::1"), 8080}));
  // Without brackets the last colon splits, so the host may hold colons itself.
  EXPECT_EQ(splitHostPort(u"a:b:1"), (HostPort{QStringLiteral("a:b"), 1}));
  // No host is no server to reach: unreadable, like no port.
  EXPECT_THROW(splitHostPort(u":1"), ShareLinkUnreadable);
  EXPECT_THROW(splitHostPort(u" :1"), ShareLinkUnreadable);
  EXPECT_THROW(splitHostPort(u"[]:1"), ShareLinkUnreadable);
  // The missing host is noticed before the port's range, so this is unreadable and not a refused
  // port.
  EXPECT_THROW(splitHostPort(u":0"), ShareLinkUnreadable);
  EXPECT_THROW(splitHostPort(u"host"), ShareLinkUnreadable);
  // An open bracket without its end must not fall back to the last colon, which would give the
  // host "[::1".
  EXPECT_THROW(splitHostPort(u"[::1:443"), ShareLinkUnreadable);
  EXPECT_THROW(splitHostPort(u"h:"), ShareLinkUnreadable);
  EXPECT_THROW(splitHostPort(u"h:port"), ShareLinkUnreadable);
  // Caught by hand because EXPECT_THROW checks the type alone, and here the field and detail
  // matter.
  try {
    splitHostPort(u"h:65536");
    FAIL();
  } catch (const ShareLinkError& error) {
    EXPECT_EQ(error.field, QStringLiteral("port"));
    EXPECT_EQ(error.detail, QStringLiteral("65536"));
  }
}

TEST(ShareLinkPieces, CheckPort) {
  EXPECT_EQ(checkPort(1), 1);
  EXPECT_EQ(checkPort(65535), 65535);
  EXPECT_THROW(checkPort(0), ShareLinkError);
  EXPECT_THROW(checkPort(65536), ShareLinkError);
  // The low 16 bits of -65535 are 1, so narrowing before the range check would let it pass as port
  // 1.
  EXPECT_THROW(checkPort(-65535), ShareLinkError);
}

TEST(ShareLinkPieces, PortRanges) {
  using R = std::optional<HostPortRange>;
  // The list stays text and is not expanded; only the closing slash goes.
  EXPECT_EQ(splitPortRange(u"h:443,8443-8500/"),
            (R{{QStringLiteral("h"), QStringLiteral("443,8443-8500")}}));
  EXPECT_EQ(splitPortRange(u"[2001:db8::1]:1-2"),
            (R{{QStringLiteral("2001:db8::1"), QStringLiteral("1-2")}}));
  EXPECT_EQ(splitPortRange(u"[::1]x:1-2"), std::nullopt);
  // A lone port is no list. This is the form that splitHostPort takes.
  EXPECT_EQ(splitPortRange(u"h:443"), std::nullopt);
  EXPECT_EQ(splitPortRange(u"h:443,"), std::nullopt);
  EXPECT_EQ(splitPortRange(u"h:,443"), std::nullopt);
  EXPECT_EQ(splitPortRange(u"h:1--2"), std::nullopt);
  EXPECT_EQ(splitPortRange(u":1,2"), std::nullopt);  // the separator must follow a character
  EXPECT_EQ(splitPortRange(u"h:1, 2"), std::nullopt);
  EXPECT_THROW(splitPortRange(u"[]:1-2"), ShareLinkUnreadable);  // a list without a host

  EXPECT_EQ(firstPortOfRange(u"443,8443-8500"), 443);
  EXPECT_EQ(firstPortOfRange(u"0443-0444"), 443);
  // The whole list is checked, not just the port that is returned: "1-65536" is refused although 1
  // is fine. The detail is the offending number, or "0" when it does not fit in 64 bits.
  const struct {
    const char16_t* list;
    const char* detail;
  } refused[] = {{u"0-100", "0"}, {u"1-65536", "65536"}, {u"1,99999999999999999999", "0"}};
  for (const auto& row : refused) {
    try {
      firstPortOfRange(row.list);
      FAIL() << row.detail;
    } catch (const ShareLinkError& error) {
      EXPECT_EQ(error.detail.toStdString(), row.detail);
    }
  }
}

TEST(ShareLinkPieces, TruthyFlags) {
  for (const char* yes : {"1", "true", "tls", "reality"}) {
    EXPECT_TRUE(isTruthyFlag(QString::fromLatin1(yes))) << yes;
  }
  // Flags match exactly: no trimming and no change of case.
  for (const char* no : {"", "0", "false", "TRUE", "yes", " 1", "True"}) {
    EXPECT_FALSE(isTruthyFlag(QString::fromLatin1(no))) << no;
  }
}

TEST(ShareLinkPieces, Authority) {
  const auto a = parseShareLinkAuthority(QStringLiteral("socks5://dXNlcjpwYXNz@h:1?x#n"));
  EXPECT_EQ(a, (ShareLinkAuthority{QStringLiteral("h"), 1, QStringLiteral("user"),
                                   QStringLiteral("pass")}));
  // The last "@" is found first, then the first ":" before it, so the password keeps both its
  // colon and its "@".
  const auto b = parseShareLinkAuthority(QStringLiteral("socks5://a:b:c@d@h:1"));
  EXPECT_EQ(b, (ShareLinkAuthority{QStringLiteral("h"), 1, QStringLiteral("a"),
                                   QStringLiteral("b:c@d")}));
  // Without user info both parts are nullopt, not empty texts.
  const auto c = parseShareLinkAuthority(QStringLiteral("http://h:8080"));
  EXPECT_EQ(c, (ShareLinkAuthority{QStringLiteral("h"), 8080, std::nullopt, std::nullopt}));
  // A missing port is not filled in with the scheme's default.
  EXPECT_THROW(parseShareLinkAuthority(QStringLiteral("http://u:p@h")), ShareLinkUnreadable);
}

TEST(ShareLinkPieces, TransportsRefusedInTheirOrder) {
  struct Row {
    const char* network;
    bool isVless;
    const char* header;
    const char* mode;
    const char* field;  // nullptr: accepted
  };
  // The rows fix the order of the checks. VLESS with kcp fails as "vlessKcp" before its header
  // "Foo" is looked at, and VMess with xhttp fails as "vmessXhttp" before its mode "bad". ws
  // ignores header and mode. Network names and the tcp header are case-sensitive, while the kcp
  // header takes "DTLS". An empty network is refused, so a caller must put in its default first.
  const Row rows[] = {
      {"tcp", true, "none", "", nullptr},
      {"raw", false, "http", "", nullptr},
      {"tcp", false, "Http", "", "tcpHeader"},
      {"kcp", true, "Foo", "", "vlessKcp"},
      {"mkcp", false, "DTLS", "", nullptr},
      {"kcp", false, "x", "", "kcpHeader"},
      {"ws", false, "anything", "anything", nullptr},
      {"httpupgrade", true, "", "", nullptr},
      {"grpc", true, "", "", nullptr},
      {"h2", false, "", "", nullptr},
      {"http", true, "", "", nullptr},
      {"xhttp", false, "", "bad", "vmessXhttp"},
      {"splithttp", true, "", "stream-one", nullptr},
      {"xhttp", true, "", "bad", "xhttpMode"},
      {"Grpc", true, "", "", "transport"},
      {"", true, "", "", "transport"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.network);
    // A new entry for each row, so that being empty after a refusal proves the checks run before
    // the first write.
    ProxyEntry entry = ProxyEntry::object();
    try {
      applyTransport(entry, QString::fromLatin1(row.network), QString(), QString(), QString(),
                     row.isVless, QString::fromLatin1(row.header), QString::fromLatin1(row.mode));
      // Reached when nothing was thrown, so a row that expects a refusal fails here.
      EXPECT_EQ(row.field, nullptr);
      EXPECT_TRUE(entry.contains("network"));
    } catch (const ShareLinkError& error) {
      ASSERT_NE(row.field, nullptr) << error.toString().toStdString();
      EXPECT_EQ(error.field.toStdString(), row.field);
      EXPECT_TRUE(entry.empty()) << "a refused transport writes nothing";
    }
  }
}

}  // namespace
}  // namespace vusk::share_link
