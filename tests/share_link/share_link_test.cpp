/*
 * Runs the share-link parser from end to end: single lines from the shared table, texts of many
 * lines, parseShareLink by itself, and the errors with their texts. A line ends in one of three
 * ways: an entry, a refusal with a field and a detail, or a skip that leaves no error.
 * parseShareLinkChecked gives the outcome of one line, parseShareLinks the entries of a text and
 * firstShareLinkError its first refusal, and the tests hold these against each other. Tests that
 * read translated texts load the language they need first, because loadAppMessages changes state
 * that outlives the call.
 */
#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "l10n/app_locale.h"
#include "share_link/share_link_error.h"
#include "share_link/share_link_parser.h"
#include "share_link/share_link_common.h"
#include "share_link_cases.h"

namespace vusk {
namespace {

using test::ShareLinkCase;

// Keeps traces readable when a line is very long. The limit counts UTF-8 bytes, and the number in
// brackets is the full size: a line of 5000 bytes shows its first 200 and then "... (5000)".
std::string shortLine(const QString& line) {
  std::string text = line.toStdString();
  if (text.size() > 200) text = text.substr(0, 200) + "... (" + std::to_string(text.size()) + ")";
  return text;
}

// One dump per line, so comparing two of these texts checks the number of entries, their order and
// the order of their keys at once, and a failure prints them in full.
std::string dumpEntries(const std::vector<nlohmann::ordered_json>& entries) {
  std::string out;
  for (const auto& e : entries) out += e.dump() + "\n";
  return out;
}

// ---- the table ----

class ShareLinkTable : public ::testing::TestWithParam<ShareLinkCase> {};

// Sends one table line through the three entry points, which must agree on its outcome. A refusal,
// for example, has to show up as an error in two of them and as an empty list in the third.
TEST_P(ShareLinkTable, LineGivesItsResult) {
  const ShareLinkCase& c = GetParam();
  SCOPED_TRACE(shortLine(c.line));
  const ShareLinkParseResult result = parseShareLinkChecked(c.line);
  const std::vector<nlohmann::ordered_json> entries = parseShareLinks(c.line);
  const std::optional<ShareLinkError> firstError = firstShareLinkError(c.line);

  switch (c.kind) {
    case ShareLinkCase::Kind::Entry: {
      // ASSERT and not EXPECT: the node is dereferenced below, so the test has to stop here if
      // there is none.
      ASSERT_TRUE(result.node.has_value()) << "no entry";
      EXPECT_FALSE(result.error.has_value());
      EXPECT_FALSE(result.message.has_value());
      // Dumps of ordered maps: equal only with the same keys in the same order.
      const std::string expected = nlohmann::ordered_json::parse(c.json).dump();
      EXPECT_EQ(result.node->dump(), expected);
      // Stops the test before front() is called on an empty vector.
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries.front().dump(), expected);
      EXPECT_FALSE(firstError.has_value());
      break;
    }
    case ShareLinkCase::Kind::Refused: {
      EXPECT_FALSE(result.node.has_value());
      ASSERT_TRUE(result.error.has_value()) << "no error";
      EXPECT_EQ(result.error->field.toStdString(), c.field);
      EXPECT_EQ(result.error->detail, c.detail);
      // The expected message comes from newShareLinkError, so the table needs just the field and
      // detail. The wording itself is pinned by kErrorRows.
      const ShareLinkError expected = newShareLinkError(QString::fromStdString(c.field), c.detail);
      EXPECT_EQ(*result.error, expected);
      ASSERT_TRUE(result.message.has_value());
      EXPECT_EQ(*result.message, expected.message);
      EXPECT_TRUE(entries.empty());
      ASSERT_TRUE(firstError.has_value());
      EXPECT_EQ(*firstError, expected);
      break;
    }
    case ShareLinkCase::Kind::Skipped:
      // Skipped means neither a node nor an error. On failure the output shows whichever of the
      // two was there.
      EXPECT_TRUE(result.skipped())
          << (result.node ? result.node->dump() : std::string())
          << (result.error ? result.error->toString().toStdString() : std::string());
      EXPECT_FALSE(result.message.has_value());
      EXPECT_TRUE(entries.empty());
      EXPECT_FALSE(firstError.has_value());
      break;
  }
  // The same line always gives the same result.
  EXPECT_EQ(parseShareLinkChecked(c.line), result);
}

// The row's name becomes part of the test's name. GoogleTest demands that these be unique within
// the suite, so a new row must not reuse a name.
INSTANTIATE_TEST_SUITE_P(Cases, ShareLinkTable, ::testing::ValuesIn(test::shareLinkCases()),
                         [](const auto& info) { return info.param.name; });

// ---- whole texts ----

const QString kGood = QStringLiteral("trojan://p@good.example:443#Good");
// Refused for its upper case: transport names are compared exactly.
const QString kRefused = QStringLiteral("vless://u@h:443?type=WS");
const QString kRefusedPort = QStringLiteral("trojan://p@h:70000");
// There is no user info before the host, which makes the line unreadable. It is skipped and leaves
// no error.
const QString kSkipped = QStringLiteral("vless://h:443");

TEST(ShareLinkText, OneGoodAndOneRefusedLine) {
  const QString text = kGood + QStringLiteral("\n") + kRefused;
  const auto entries = parseShareLinks(text);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front()["name"], "Good");
  const auto error = firstShareLinkError(text);
  ASSERT_TRUE(error.has_value());
  // The error from the whole text equals that of the refused line parsed alone, so it carries
  // nothing about the line's position or its neighbours.
  EXPECT_EQ(*error, *parseShareLinkChecked(kRefused).error);
  EXPECT_EQ(error->field, QStringLiteral("transport"));
  EXPECT_EQ(error->detail, QStringLiteral("WS"));
}

TEST(ShareLinkText, OnlySkippedLinesGiveNothing) {
  // Five ways to be skipped: plain words, a blank line, a link without user info, an unknown
  // scheme and an empty scheme.
  const QString text = QStringLiteral("hello\n\n") + kSkipped + QStringLiteral("\nfoo://bar\n://");
  EXPECT_TRUE(parseShareLinks(text).empty());
  EXPECT_FALSE(firstShareLinkError(text).has_value());
  EXPECT_TRUE(parseShareLinks(QString()).empty());
  EXPECT_FALSE(firstShareLinkError(QString()).has_value());
}

TEST(ShareLinkText, LinesWithoutAHostAreSkippedAndTheGoodLinesStay) {
  // The trojan, ss and first socks5 lines have a port but no host. They stand before and between
  // the good lines, so stopping at one of them would lose an entry.
  const QString text = QStringLiteral("trojan://pw@:443\n") + kGood +
                       QStringLiteral("\nsocks5://:1080\nss://YWVzLTEyOC1nY206cA@:8388\n"
                                      "socks5://s2:1080");
  const auto entries = parseShareLinks(text);
  ASSERT_EQ(entries.size(), 2u) << dumpEntries(entries);
  EXPECT_EQ(entries[0]["server"], "good.example");
  EXPECT_EQ(entries[1]["server"], "s2");
  // Skipped, not refused: no error to show when nothing is left.
  EXPECT_FALSE(firstShareLinkError(QStringLiteral("trojan://pw@:443\nsocks5://:1080")));
  EXPECT_TRUE(parseShareLinks(QStringLiteral("trojan://pw@:443\nsocks5://:1080")).empty());
}

TEST(ShareLinkText, RunsOfLineBreaksAndBlankLinesKeepLineOrder) {
  // "\n", "\r\n" and a lone "\r" all end a line. If the lone "\r" did not, "bad line" would stick
  // to the port of h2 and that entry would be lost. Blanks round a link are dropped.
  const QString text = QStringLiteral(
      "\r\n\r\n  trojan://a@h1:1 \r\r\n\n\t\n vless://u@h2:2\rbad line\r\nsocks5://h3:3\n");
  const auto entries = parseShareLinks(text);
  ASSERT_EQ(entries.size(), 3u) << dumpEntries(entries);
  EXPECT_EQ(entries[0]["server"], "h1");
  EXPECT_EQ(entries[1]["server"], "h2");
  EXPECT_EQ(entries[2]["server"], "h3");
}

TEST(ShareLinkText, FirstErrorIsTheFirstInLineOrder) {
  // The order is skipped, bad port, good, bad transport. The skipped line adds no error, so the
  // port is the first one, and the later "WS" must not replace it.
  const QString text = kSkipped + QStringLiteral("\n") + kRefusedPort + QStringLiteral("\n") +
                       kGood + QStringLiteral("\n") + kRefused;
  const auto error = firstShareLinkError(text);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->field, QStringLiteral("port"));
  EXPECT_EQ(error->detail, QStringLiteral("70000"));
  // A refused line never stops the lines after it.
  EXPECT_EQ(parseShareLinks(text).size(), 1u);
}

TEST(ShareLinkText, ByteOrderMarkBeforeThePastedText) {
  // The mark stands before both lines, not just at the start of the text. QString::trimmed does
  // not remove U+FEFF, and left in place it would become part of the scheme.
  const QString text = QChar(0xFEFF) + kGood + QStringLiteral("\r\n") + QChar(0xFEFF) +
                       QStringLiteral("socks5://h:1");
  EXPECT_EQ(parseShareLinks(text).size(), 2u);
}

// The result of a + "\n" + b is that of a followed by that of b.
TEST(ShareLinkText, JoinedTextsGiveTheLinesOfBoth) {
  const auto cases = test::shareLinkCases();
  std::vector<QString> lines;
  for (const auto& c : cases) {
    // Very long lines are left out, as each chosen line is parsed several times below.
    if (c.line.size() < 1000) lines.push_back(c.line);
  }
  // Writing i + 1 < size() instead of i < size() - 1 matters: on an empty list the unsigned
  // subtraction would wrap round, and the modulo below would divide by zero.
  for (size_t i = 0; i + 1 < lines.size(); i += 3) {
    const QString& a = lines[i];
    // A fixed formula picks the partner, so a failing pair comes back on the next run. With 100
    // lines, 0 is paired with 5, 3 with 26 and 6 with 47.
    const QString& b = lines[(i * 7 + 5) % lines.size()];
    SCOPED_TRACE(shortLine(a) + " | " + shortLine(b));
    auto expected = parseShareLinks(a);
    for (auto& e : parseShareLinks(b)) expected.push_back(e);
    EXPECT_EQ(dumpEntries(parseShareLinks(a + QStringLiteral("\n") + b)), dumpEntries(expected));
    // The second text's error counts just when the first has none, which is what first in line
    // order means for the joined text.
    auto expectedError = firstShareLinkError(a);
    if (!expectedError) expectedError = firstShareLinkError(b);
    EXPECT_EQ(firstShareLinkError(a + QStringLiteral("\n") + b), expectedError);
  }
}

TEST(ShareLinkText, PasteOfManyLinks) {
  QString text;
  for (int i = 0; i < 2000; ++i) {
    // The first arg() fills all three %1, the second the port. 1 + i % 65535 stays within 1 to
    // 65535 however far the loop goes; the last i, 1999, gives port 2000.
    text += QStringLiteral("trojan://p%1@h%1.example:%2#N%1\n").arg(i).arg(1 + i % 65535);
    text += kRefused + QStringLiteral("\n");
  }
  const auto entries = parseShareLinks(text);
  // The 2000 refused lines in between add no entry and stop nothing.
  ASSERT_EQ(entries.size(), 2000u);
  EXPECT_EQ(entries[1999]["name"], "N1999");
  EXPECT_EQ(entries[1999]["port"], 2000);
}

// ---- parseShareLink ----

TEST(ParseShareLink, SchemesAndAliases) {
  struct Row {
    const char* scheme;
    const char* link;
    const char* type;
  };
  // Aliases end in one type: hy2 becomes hysteria2, socks becomes socks5 and https becomes http.
  const Row rows[] = {
      {"hy2", "hy2://p@h:1", "hysteria2"}, {"hysteria2", "hysteria2://p@h:1", "hysteria2"},
      {"socks", "socks://h:1", "socks5"},  {"socks5", "socks5://h:1", "socks5"},
      {"http", "http://h:1", "http"},      {"https", "https://h:1", "http"},
      {"tuic", "tuic://u@h:1", "tuic"},
  };
  for (const Row& row : rows) {
    const auto entry =
        parseShareLink(QString::fromLatin1(row.scheme), QString::fromLatin1(row.link));
    ASSERT_TRUE(entry.has_value()) << row.scheme;
    EXPECT_EQ((*entry)["type"], row.type) << row.scheme;
    // http and https share a type, so the "tls" key is what tells them apart. The other schemes
    // here must not have that key at all.
    EXPECT_EQ(entry->contains("tls"), std::string(row.scheme) == "https") << row.scheme;
  }
}

TEST(ParseShareLink, OtherSchemeGivesNone) {
  // An unknown scheme is an empty result and not an exception.
  EXPECT_FALSE(parseShareLink(QStringLiteral("wireguard"), QStringLiteral("wireguard://k@h:1")));
  // The scheme is expected in lower case; parseShareLinkChecked lower-cases it.
  EXPECT_FALSE(parseShareLink(QStringLiteral("SS"), QStringLiteral("SS://a:b@h:1")));
}

TEST(ParseShareLink, RefusedValueThrowsShareLinkError) {
  try {
    // parseShareLink lets the refusal out as an exception, whereas parseShareLinkChecked returns
    // it in its result.
    parseShareLink(QStringLiteral("vless"), QStringLiteral("vless://u@h:1?type=kcp"));
    FAIL() << "no error";
  } catch (const ShareLinkError& error) {
    EXPECT_EQ(error.field, QStringLiteral("vlessKcp"));
    EXPECT_TRUE(error.detail.isEmpty());
    // what() gives the message as UTF-8, so a handler that knows just std::exception still gets
    // the full text.
    EXPECT_EQ(std::string(error.what()), error.message.toStdString());
  }
}

TEST(ParseShareLink, UnreadableLinkThrowsAnOrdinaryError) {
  EXPECT_THROW(parseShareLink(QStringLiteral("vless"), QStringLiteral("vless://h:1")),
               share_link::ShareLinkUnreadable);
  // "[]" is valid JSON but not an object, so it counts as unreadable and not as a refused value.
  EXPECT_THROW(parseShareLink(QStringLiteral("vmess"), test::vmessLink("[]")),
               share_link::ShareLinkUnreadable);
}

// ---- errors and their texts ----

struct ErrorRow {
  const char* field;
  const char* detail;
  // The fixed developer text, which does not depend on the loaded language.
  const char* message;
  // What shareLinkErrorText gives once the English catalogue is loaded.
  const char* english;
};

// The order matters: ParsersRaiseEveryField compares its line i with row i here. A new field needs
// a row and a line at the same place in both lists.
const ErrorRow kErrorRows[] = {
    {"port", "70000", "端口 70000 不对(应在 1~65535 之间)",
     "Port 70000 is invalid (must be 1–65535)"},
    {"tcpHeader", "srtp", "tcp 伪装类型 \"srtp\" 内核不支持(只认 none / http)",
     "TCP header type \"srtp\" is not supported (only none / http)"},
    {"vlessKcp", "", "VLESS 不支持 mKCP(kcp)传输(内核只有 VMess 支持 mKCP)",
     "VLESS does not support mKCP transport (VMess only)"},
    {"kcpHeader", "Foo", "mKCP 伪装类型 \"Foo\" 内核不支持",
     "mKCP header type \"Foo\" is not supported"},
    {"vmessXhttp", "", "VMess 不支持 xhttp 传输(内核只有 VLESS 支持)",
     "VMess does not support xhttp transport (VLESS only)"},
    {"xhttpMode", "Auto", "xhttp 模式 \"Auto\" 内核不支持", "xhttp mode \"Auto\" is not supported"},
    {"transport", "WS", "不支持的传输类型 \"WS\"(内核会把它当成 tcp,永远连不上)",
     "Transport type \"WS\" is not supported"},
    {"trojanTransport", "kcp",
     "Trojan 不支持传输类型 \"kcp\"(内核只支持 tcp / ws / httpupgrade / grpc,会被当成 "
     "tcp,永远连不上)",
     "Trojan does not support transport \"kcp\" (only tcp / ws / httpupgrade / grpc)"},
};

TEST(ShareLinkErrors, DeveloperMessagesAndEnglishTexts) {
  // shareLinkErrorText reads the loaded catalogue when no messages are passed, so the language is
  // set first and does not depend on which test ran before.
  loadAppMessages(AppLocale{QStringLiteral("en"), QString(), std::nullopt});
  for (const ErrorRow& row : kErrorRows) {
    SCOPED_TRACE(row.field);
    const ShareLinkError error =
        newShareLinkError(QString::fromUtf8(row.field), QString::fromUtf8(row.detail));
    EXPECT_TRUE(isShareLinkErrorField(error.field));
    EXPECT_EQ(error.message.toUtf8().toStdString(), std::string(row.message));
    EXPECT_EQ(shareLinkErrorText(error).toUtf8().toStdString(), std::string(row.english));
  }
}

TEST(ShareLinkErrors, ParsersRaiseEveryField) {
  const QString lines[] = {
      QStringLiteral("trojan://p@h:70000"),
      test::vmessLink(R"({"add":"a","port":1,"net":"tcp","type":"srtp"})"),
      QStringLiteral("vless://u@h:1?type=kcp"),
      test::vmessLink(R"({"add":"a","port":1,"net":"kcp","type":"Foo"})"),
      test::vmessLink(R"({"add":"a","port":1,"net":"xhttp"})"),
      QStringLiteral("vless://u@h:1?type=xhttp&mode=Auto"),
      QStringLiteral("vless://u@h:1?type=WS"),
      QStringLiteral("trojan://p@h:1?type=KCP"),
  };
  // The loop is bounded by the lines but also indexes kErrorRows, which therefore needs at least
  // as many rows.
  for (size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(lines[i].toStdString());
    const auto result = parseShareLinkChecked(lines[i]);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->field.toStdString(), kErrorRows[i].field);
    // The detail keeps the spelling of the link for "WS" and "Auto", but the trojan line's "KCP"
    // is reported as "kcp".
    EXPECT_EQ(result.error->detail.toStdString(), kErrorRows[i].detail);
  }
}

TEST(ShareLinkErrors, UnknownFieldGivesItsMessage) {
  // The constructor takes the message first, then the field and the detail.
  const ShareLinkError error(QStringLiteral("something broke"), QStringLiteral("other"),
                             QStringLiteral("x"));
  EXPECT_FALSE(isShareLinkErrorField(error.field));
  EXPECT_EQ(shareLinkErrorText(error), QStringLiteral("something broke"));
  // A field that is not known gets an empty message; making such an error does not fail.
  EXPECT_TRUE(newShareLinkError(QStringLiteral("other")).message.isEmpty());
}

TEST(ShareLinkErrors, TextsFollowTheCatalogueLanguage) {
  // Both errors are made before a language is loaded here. The text is looked up when it is asked
  // for, so the same object reads differently after each load.
  const ShareLinkError port = newShareLinkError(QStringLiteral("port"), QStringLiteral("0"));
  const ShareLinkError kcp = newShareLinkError(QStringLiteral("vlessKcp"));
  loadAppMessages(AppLocale{QStringLiteral("zh"), QString(), QStringLiteral("CN")});
  EXPECT_EQ(shareLinkErrorText(port), QString::fromUtf8("端口 0 不对(应在 1~65535 之间)"));
  // This wording differs from the developer message for vlessKcp, so the check fails if the text
  // comes from the error and not from the catalogue. The port texts are alike and could not show
  // that.
  EXPECT_EQ(shareLinkErrorText(kcp), QString::fromUtf8("VLESS 不支持 mKCP 传输（仅 VMess 支持）"));
  loadAppMessages(AppLocale{QStringLiteral("en"), QString(), std::nullopt});
  EXPECT_EQ(shareLinkErrorText(port), QStringLiteral("Port 0 is invalid (must be 1–65535)"));
  // Messages may also be passed in; a default-made AppMessages gives the English text.
  EXPECT_EQ(shareLinkErrorText(kcp, AppMessages()),
            QStringLiteral("VLESS does not support mKCP transport (VMess only)"));
}

}  // namespace
}  // namespace vusk
