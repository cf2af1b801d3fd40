// The allow-list, the address checks and the document's value readers.

#include <gtest/gtest.h>

#include "panel/panel_domains.h"

namespace vusk::board {
namespace {

// The one-entry list used by the matching tests; the entry is a bare domain without scheme or
// port.
const QStringList kAllow{QStringLiteral("panel.example")};

TEST(AllowList, BuiltFromTheSetting) {
  // An unset setting gives an empty list, which the filter treats as no restriction, not as
  // nothing allowed.
  EXPECT_TRUE(buildPanelDomainAllowList(QString()).isEmpty());
  // Pieces are trimmed and put in lower case before duplicates are dropped, so both spellings of
  // a.example become one entry, and the gap between the two commas adds none.
  EXPECT_EQ(buildPanelDomainAllowList(QStringLiteral(" A.example,,a.example , b.example")),
            (QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")}));
}

TEST(AllowList, EmptyListLetsEverythingThrough) {
  const QStringList in{QStringLiteral("https://1.2.3.4"), QStringLiteral("https://evil.test")};
  EXPECT_EQ(filterByPanelDomainAllowList(in, {}), in);
  // With an empty list the address is not even examined, so text that is no address passes too.
  EXPECT_TRUE(panelDomainAllowed(QStringLiteral("garbage"), {}));
}

TEST(AllowList, HostsMatchTheDomainOrBelowIt) {
  // The match must fall on a dot. api.panel.example ends in .panel.example and passes;
  // evilpanel.example ends in the same letters without the dot and fails; panel.example.evil.test
  // has the domain at the wrong end. An address without a host is refused.
  struct Case {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://panel.example", true},
      {"http://api.panel.example:8443/path?q=1", true},
      {"panel.example", true},
      {"https://evilpanel.example", false},
      {"https://panel.example.evil.test", false},
      {"https://10.0.0.1", false},
      {"https://[2001:db8::1]:443", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(panelDomainAllowed(QString::fromLatin1(c.address), kAllow), c.allowed) << c.address;
  EXPECT_EQ(
      filterByPanelDomainAllowList(
          {QStringLiteral("https://a.panel.example"), QStringLiteral("https://x.test")}, kAllow),
      QStringList{QStringLiteral("https://a.panel.example")});
}

TEST(AddressChecks, HostOfUrlText) {
  // Surrounding blanks, scheme, user part, port, path, query and the dot after the host all go,
  // and the rest is put in lower case.
  EXPECT_EQ(hostOfUrlText(QStringLiteral("  HTTPS://user:pw@Panel.Example.COM.:8443/a/b?x=1 ")),
            QStringLiteral("panel.example.com"));
  // The brackets of an IPv6 address are taken off and the port after them is not mistaken for part
  // of it.
  EXPECT_EQ(hostOfUrlText(QStringLiteral("https://[2001:DB8::1]:8443/x")),
            QStringLiteral("2001:db8::1"));
  // No host gives no value instead of an empty text; the unclosed bracket below does the same.
  EXPECT_EQ(hostOfUrlText(QStringLiteral("https://")), std::nullopt);
  EXPECT_EQ(hostOfUrlText(QStringLiteral("plain.example:80")), QStringLiteral("plain.example"));
  EXPECT_EQ(hostOfUrlText(QStringLiteral("https://[::1")), std::nullopt);
}

TEST(AddressChecks, NormalizePanelDomains) {
  // One text can hold several addresses, parted by an ASCII comma or a full-width semicolon. The
  // null, the ftp address, the repeat and the malformed host are dropped, while b.example stays
  // without a scheme.
  const std::vector<Json> values{Json("https://a.example, b.example；  c.example"), Json(nullptr),
                                 Json("ftp://d.example"), Json("https://a.example"),
                                 Json("https://bad_host!.example")};
  EXPECT_EQ(normalizePanelDomains(values),
            (QStringList{QStringLiteral("https://a.example"), QStringLiteral("b.example"),
                         QStringLiteral("c.example")}));
}

TEST(Readers, FlagsTextsAndObjects) {
  EXPECT_TRUE(parseFlag(Json(" On "), false));
  EXPECT_FALSE(parseFlag(Json("off"), true));
  // The second argument answers for words that are not recognised: maybe gives true here and false
  // on the next line.
  EXPECT_TRUE(parseFlag(Json("maybe"), true));
  EXPECT_FALSE(parseFlag(Json("maybe"), false));
  EXPECT_TRUE(parseFlag(Json(2), false));
  EXPECT_FALSE(parseFlag(Json::array(), false));
  // Without a second argument, null counts as true.
  EXPECT_TRUE(parseFlag(Json(nullptr)));
  // This reader is stricter about words: it does not take on, which parseFlag accepts.
  EXPECT_FALSE(lenientBool(Json("on")));
  EXPECT_TRUE(lenientBool(Json(" YES ")));
  EXPECT_TRUE(lenientBool(Json(3)));
  EXPECT_FALSE(lenientBool(Json(nullptr)));
  EXPECT_EQ(textOf(Json(nullptr)), QString());
  EXPECT_EQ(textOf(Json(42)), QStringLiteral("42"));
  EXPECT_EQ(textOf(Json("x")), QStringLiteral("x"));
  // Anything but an object becomes an empty object, so a caller can look up keys without checking
  // the kind first.
  EXPECT_EQ(jsonObjectOf(Json::array()), Json::object());
  EXPECT_EQ(jsonObjectOf(Json{{"a", 1}}), (Json{{"a", 1}}));
}

TEST(Readers, NodeLines) {
  Json list = Json::array();
  // A name of 40 letters is cut to 32, and the host is trimmed and put in lower case.
  list.push_back({{"name", std::string(40, 'n')}, {"host", " A.Example "}});
  // After that clean-up this host equals the one above, so the first entry wins and this one is
  // dropped.
  list.push_back({{"name", "dup"}, {"host", "a.example"}});
  // A host with a port is refused, as are the number above 255 and the zone suffix further down.
  list.push_back({{"name", "port"}, {"host", "b.example:443"}});
  list.push_back({{"name", "mapped"}, {"host", "::ffff:1.2.3.4"}});
  list.push_back({{"name", "v4"}, {"host", "255.1.2.3"}});
  list.push_back({{"name", "bad v4"}, {"host", "256.1.2.3"}});
  list.push_back({{"name", "zone"}, {"host", "fe80::1%eth0"}});
  // An entry of the wrong kind is skipped without spoiling the rest: three of the eight entries
  // remain.
  list.push_back("not an object");
  const auto lines = parseNodeLines(list);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].name, std::string(32, 'n'));
  EXPECT_EQ(lines[0].host, "a.example");
  EXPECT_EQ(lines[1].host, "::ffff:1.2.3.4");
  EXPECT_EQ(lines[2].host, "255.1.2.3");
  Json many = Json::array();
  // The hosts all differ, so the drop from 25 to 20 comes from a limit, not from removing repeats.
  for (int i = 0; i < 25; ++i)
    many.push_back({{"name", "n"}, {"host", "h" + std::to_string(i) + ".example"}});
  EXPECT_EQ(parseNodeLines(many).size(), 20u);
}

TEST(Readers, NodeKeepAndOrigins) {
  // The leading equals sign is kept and the blanks after it are removed. A sign with no name, a
  // blank text, a repeat in other case and a number are dropped: six entries give two.
  EXPECT_EQ(parseNodeLineKeep(Json::array({"= Hong Kong ", "=", "  ", "Tokyo", "tokyo", 5})),
            (QStringList{QStringLiteral("=hong kong"), QStringLiteral("tokyo")}));
  EXPECT_EQ(normalizeSubscribeOrigin(QStringLiteral("sub.example")),
            QStringLiteral("https://sub.example"));
  // Port 80 is the default for http and disappears; 8443 below is not the default for https and
  // stays.
  EXPECT_EQ(normalizeSubscribeOrigin(QStringLiteral("http://Sub.Example:80/")),
            QStringLiteral("http://sub.example"));
  EXPECT_EQ(normalizeSubscribeOrigin(QStringLiteral("https://sub.example:8443")),
            QStringLiteral("https://sub.example:8443"));
  // An origin may hold just scheme, host and port, so a path, a user part or a query is refused.
  // So are a host without a dot, another scheme and a blank inside the host.
  for (const char* bad :
       {"https://sub.example/path", "https://u:p@sub.example", "https://localhost",
        "ftp://sub.example", "https://a b.example", "https://sub.example/?q=1"})
    EXPECT_EQ(normalizeSubscribeOrigin(QString::fromLatin1(bad)), std::nullopt) << bad;
  const auto origins = parseSubscribeOrigins(
      Json::array({"a.example", "b.example", "a.example", "c.example", "d.example", "e.example"}));
  // Six entries hold five different origins and four are kept. The repeated a.example uses up no
  // place, so it is e.example that falls out.
  EXPECT_EQ(origins.size(), 4);
  EXPECT_FALSE(origins.contains(QStringLiteral("https://e.example")));
}

TEST(Readers, InvisibleCharactersAndXor) {
  EXPECT_EQ(stripInvisibleCharacters(QStringLiteral("  ab\u200Bc\uFEFF ")), QStringLiteral("abc"));
  const std::vector<int> x = xorWithKeyText(QByteArray("\x01\x02\x03", 3), QStringLiteral("ab"));
  // The key starts again when it runs out: the third byte is combined with its first letter.
  EXPECT_EQ(x, (std::vector<int>{0x01 ^ 'a', 0x02 ^ 'b', 0x03 ^ 'a'}));
  // An empty key has no letter to repeat, so it is refused.
  EXPECT_THROW(xorWithKeyText(QByteArray("x"), QString()), std::invalid_argument);
}

}  // namespace
}  // namespace vusk::board
