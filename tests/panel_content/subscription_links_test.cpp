/*
 * Checks the functions that find a user's subscription address or token in panel text and put a
 * placeholder in its place. unescapeAmp undoes HTML and percent encoding, subscriptionSecrets
 * lists the spellings under which an address or token may appear, and replaceSubscriptionLinks
 * takes out what matches either those secrets or a general pattern for subscription links. The
 * last test takes the address and token from a state container instead of from arguments.
 */
#include "panel_content/subscription_links.h"

#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QByteArray>
#include <QSet>
#include <QUrl>

#include "foundation/state/state_container.h"
#include "panel/account_holders.h"

namespace vusk::content {
namespace {

const QString kHidden = QStringLiteral("[hidden]");
// The address has both an & and a token parameter, so its HTML-escaped, percent-encoded and Base64
// spellings all differ from the plain one.
const QString kUrl = QStringLiteral(
    "https://panel.example.com/api/v1/client/subscribe?token=abcd1234efgh&flag=clash");
// Must stay equal to the token value inside kUrl. Its twelve characters are above the minimum of
// eight that a token needs to count as a secret.
const QString kToken = QStringLiteral("abcd1234efgh");

// With the defaults the user has a known subscription. Passing std::nullopt for both leaves only
// the general link pattern at work.
QString hide(const QString& content, const std::optional<QString>& url = kUrl,
             const std::optional<QString>& token = kToken) {
  return replaceSubscriptionLinks(content, kHidden, url, token);
}

TEST(SubscriptionLinks, UnescapeAmpDecodesTwice) {
  // The entity becomes &, then %2541 turns into %41 and a second pass turns that into A.
  EXPECT_EQ(unescapeAmp(QStringLiteral("&amp;%2541")), QStringLiteral("&A"));
  // Only %20 becomes a space; a plus sign is kept, unlike in form decoding.
  EXPECT_EQ(unescapeAmp(QStringLiteral("a+b%20c")), QStringLiteral("a+b c"));
  // Each pass strips one layer: %25252525, %252525, %2525, %25. A fourth pass would leave a bare
  // percent sign.
  EXPECT_EQ(unescapeAmp(QStringLiteral("%25252525")),
            QStringLiteral("%25"));  // three passes at most
  EXPECT_EQ(unescapeAmp(QStringLiteral("%E4%BD%A0")), QStringLiteral("\u4f60"));
  // Not valid percent-encoding: the last good text.
  EXPECT_EQ(unescapeAmp(QStringLiteral("%2541%zz")), QStringLiteral("%2541%zz"));
  // A pass counts as a whole: the lone byte E4 is not complete UTF-8, so even the valid %2525 in
  // front of it stays undecoded.
  EXPECT_EQ(unescapeAmp(QStringLiteral("%2525%E4")),
            QStringLiteral("%2525%E4"));  // half a character
  // The first pass succeeds and gives %25%E4. The second would have to decode the lone E4, so the
  // result of the first is kept.
  EXPECT_EQ(unescapeAmp(QStringLiteral("%2525%25E4")), QStringLiteral("%25%E4"));
  EXPECT_EQ(unescapeAmp(QStringLiteral("100%")), QStringLiteral("100%"));
  // The entity is replaced even though the bare percent sign makes percent-decoding fail.
  EXPECT_EQ(unescapeAmp(QStringLiteral("100% sure&amp;ok")), QStringLiteral("100% sure&ok"));
  EXPECT_EQ(unescapeAmp(QStringLiteral("bad%ff")), QStringLiteral("bad%ff"));  // not UTF-8
  EXPECT_EQ(unescapeAmp(QStringLiteral("token%253Dabc")), QStringLiteral("token=abc"));
}

TEST(SubscriptionLinks, SecretsCoverEveryEncodingLongestFirst) {
  // The space and the & are there on purpose: the space separates %20 from + encoding, and the &
  // gives the address an HTML-escaped spelling.
  const QString url = QStringLiteral("https://p.example/s/Tok3n_abc?x=1&y=a b");
  const QStringList secrets = subscriptionSecrets(url, QStringLiteral("  tok12345  "));
  const QString component =
      QStringLiteral("https%3A%2F%2Fp.example%2Fs%2FTok3n_abc%3Fx%3D1%26y%3Da%20b");
  // Query-style encoding differs from the component form only in the space, written + instead of
  // %20.
  const QString query = QStringLiteral("https%3A%2F%2Fp.example%2Fs%2FTok3n_abc%3Fx%3D1%26y%3Da+b");
  const QString base64 = QString::fromLatin1(url.toUtf8().toBase64());
  QString base64Url = base64;
  // The URL-safe Base64 alphabet uses - and _ and here drops the padding.
  base64Url.replace(u'+', u'-').replace(u'/', u'_').remove(u'=');
  // The lower-case entry covers escapes such as %3a, though it lowers the rest of the text too.
  // Tok3n_abc is taken out of the address path, and tok12345 is the given token without its
  // surrounding spaces.
  for (const QString& s : {url, QStringLiteral("https://p.example/s/Tok3n_abc?x=1&amp;y=a b"),
                           component, component.toLower(), query, base64, base64Url,
                           QStringLiteral("Tok3n_abc"), QStringLiteral("tok12345")})
    EXPECT_TRUE(secrets.contains(s)) << s.toStdString();
  // Longest first lets the whole address be replaced before the token inside it. The other way
  // round, the address would no longer match and its remains would stay in the text.
  for (qsizetype i = 1; i < secrets.size(); ++i)
    EXPECT_GE(secrets[i - 1].size(), secrets[i].size());
  // The set drops duplicates, so equal sizes mean that no spelling is listed twice, even where an
  // encoding leaves the text unchanged.
  EXPECT_EQ(secrets.size(), QSet<QString>(secrets.begin(), secrets.end()).size());
  // encodeURIComponent keeps these
  EXPECT_TRUE(subscriptionSecrets(QStringLiteral("a-_.!~*'()b"), std::nullopt)
                  .contains(QStringLiteral("a-_.!~*'()b")));
  // A stricter spelling that also escapes ! * ' ( ) has to be in the list as well.
  EXPECT_TRUE(subscriptionSecrets(QStringLiteral("x!*'()yyyy"), std::nullopt)
                  .contains(QStringLiteral("x%21%2A%27%28%29yyyy")));
}

TEST(SubscriptionLinks, TokenOfSevenIsNoSecretEightIs) {
  EXPECT_TRUE(subscriptionSecrets(std::nullopt, QStringLiteral("1234567")).isEmpty());
  // Digits encode to themselves, so the list collapses to one entry; a bare token gets no Base64
  // form.
  EXPECT_EQ(subscriptionSecrets(std::nullopt, QStringLiteral("12345678")),
            QStringList{QStringLiteral("12345678")});
  EXPECT_EQ(tokenFromSubscriptionUrl(QStringLiteral("https://h/s/ABCDEFGH")),
            QStringLiteral("ABCDEFGH"));
  EXPECT_EQ(tokenFromSubscriptionUrl(QStringLiteral("https://h/s/ABCDEFG")), std::nullopt);
  EXPECT_EQ(tokenFromSubscriptionUrl(QStringLiteral("https://h/sub?token=ABCDEFGH")),
            QStringLiteral("ABCDEFGH"));
  // Empty path segments are skipped, and the token is the segment after s, not the last one: x, s,
  // q1w2e3r4, z.
  EXPECT_EQ(tokenFromSubscriptionUrl(QStringLiteral("https://h/x//s//q1w2e3r4/z")),
            QStringLiteral("q1w2e3r4"));
  EXPECT_EQ(tokenFromSubscriptionUrl(QStringLiteral("https://h/sub?token=short")), std::nullopt);
}

// One row of the table. The name is printed on failure, and a row with neither url nor token tests
// the pattern alone.
struct HideCase {
  const char* name;
  QString content;
  std::optional<QString> url;
  std::optional<QString> token;
  QString expected;
};

std::vector<HideCase> hideCases() {
  QString ampUrl = kUrl;
  ampUrl.replace(u'&', QStringLiteral("&amp;"));
  // Slashes, colons and & are escaped too, so the address can sit inside the query of another one.
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(kUrl));
  const QString base64 = QString::fromLatin1(kUrl.toUtf8().toBase64());
  // A matching link goes as a whole, label and address together, while the text around it stays.
  // An address that merely carries the encoded subscription is also hidden entirely. A short code
  // of fifteen characters stays, while the one of seventeen with _ and - is hidden.
  return {
      {"no_subscription_token_query", QStringLiteral("[Import](https://x.org/sub?token=zz) ok"),
       std::nullopt, std::nullopt, QStringLiteral("[hidden] ok")},
      {"no_subscription_amp_token", QStringLiteral("[Import](https://x.org/sub?a=1&token=zz)"),
       std::nullopt, std::nullopt, kHidden},
      {"no_subscription_semicolon_token", QStringLiteral("[I](https://x.org/sub;token=zz)"),
       std::nullopt, std::nullopt, kHidden},
      {"no_subscription_path", QStringLiteral("[I](https://x.org/api/v1/client/subscribe)"),
       std::nullopt, std::nullopt, kHidden},
      {"no_subscription_short_link", QStringLiteral("[I](https://x.org/s/abcdefghij_klmn-o)"),
       std::nullopt, std::nullopt, kHidden},
      {"short_link_of_fifteen_stays", QStringLiteral("[I](https://x.org/s/abcdefghijklmno)"),
       std::nullopt, std::nullopt, QStringLiteral("[I](https://x.org/s/abcdefghijklmno)")},
      {"other_links_stay", QStringLiteral("See [docs](https://x.org/docs?t=1) and https://y.org/a"),
       std::nullopt, std::nullopt,
       QStringLiteral("See [docs](https://x.org/docs?t=1) and https://y.org/a")},
      {"html_link_with_amp_url_replaced_whole",
       QStringLiteral("Tap <a href='") + ampUrl + QStringLiteral("'>Copy link</a> now"), kUrl,
       kToken, QStringLiteral("Tap [hidden] now")},
      {"html_link_capital_tag", QStringLiteral("<A HREF=\"https://z.org/?token=1\">x</A >"),
       std::nullopt, std::nullopt, kHidden},
      {"image_with_title", QStringLiteral("![qr](") + kUrl + QStringLiteral(" \"QR\")"), kUrl,
       kToken, kHidden},
      {"bare_address", QStringLiteral("Copy ") + kUrl + QStringLiteral(" into the app"), kUrl,
       kToken, QStringLiteral("Copy [hidden] into the app")},
      {"base64_in_code_block", QStringLiteral("```\n") + base64 + QStringLiteral("\n```"), kUrl,
       kToken, QStringLiteral("```\n[hidden]\n```")},
      {"token_alone", QStringLiteral("your key: abcd1234efgh."), kUrl, kToken,
       QStringLiteral("your key: [hidden].")},
      {"percent_encoded_inside_longer_address",
       QStringLiteral("https://import.example/add?url=") + encoded, kUrl, kToken, kHidden},
      {"twice_encoded_inside_longer_address",
       QStringLiteral("[add](https://i.example/add?u=") +
           QString::fromLatin1(QUrl::toPercentEncoding(encoded)) + QStringLiteral(")"),
       kUrl, kToken, kHidden},
      {"empty_stays_empty", QString(), kUrl, kToken, QString()},
      {"plain_text_unchanged", QStringLiteral("Nothing to see here."), kUrl, kToken,
       QStringLiteral("Nothing to see here.")},
  };
}

TEST(SubscriptionLinks, HidingTable) {
  for (const HideCase& c : hideCases())
    EXPECT_EQ(hide(c.content, c.url, c.token), c.expected) << c.name;
}

TEST(SubscriptionLinks, SensitivityWithoutSecretsStillTestsThePattern) {
  EXPECT_FALSE(isSubscriptionSensitive(QString(), {}));
  // The text is decoded to a?token=1 before the pattern is tried.
  EXPECT_TRUE(isSubscriptionSensitive(QStringLiteral("a%3Ftoken%3D1"), {}));
  EXPECT_TRUE(isSubscriptionSensitive(QStringLiteral("x&amp;TOKEN=1"), {}));
  // The word token has to follow a separator such as ? or &, so a longer name ending in it does
  // not match.
  EXPECT_FALSE(isSubscriptionSensitive(QStringLiteral("mytoken=1"), {}));
}

TEST(SubscriptionLinks, CurrentSubscriptionIsReadFromTheState) {
  state::Container container;
  const QString article =
      QStringLiteral("Use [this](") + kUrl + QStringLiteral(") or abcd1234efgh");
  // Signed out: only the pattern applies.
  EXPECT_TRUE(subscriptionSecretsFor(container).isEmpty());
  // The link goes because its address has a token parameter, but the bare token stays: without a
  // subscription in the state nothing marks it as secret.
  EXPECT_EQ(
      hideSubscriptionLinks(container, article),
      QStringLiteral("Use (Your subscription is applied automatically \u2014 no need to import "
                     "it) or abcd1234efgh"));
  DomainSubscription s;
  s.subscribeUrl = kUrl.toStdString();
  s.token = kToken.toStdString();
  // From here on the same article has known secrets, so the bare token must vanish too.
  container.holder(board::domainSubscriptionProvider).set(s);
  EXPECT_TRUE(subscriptionSecretsFor(container).contains(kToken));
  EXPECT_FALSE(hideSubscriptionLinks(container, article).contains(kToken));
}

}  // namespace
}  // namespace vusk::content
