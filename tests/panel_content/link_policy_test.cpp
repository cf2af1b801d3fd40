/*
 * Checks which links openExternalLink passes to the system's opener, and in what form. A refused
 * link is tested from two sides, by the false result and by the opener having recorded no call.
 * isAllowedLinkScheme is also tested by itself on parsed URLs, where no opener takes part.
 */
#include "foundation/link_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/await.h"
#include "support/opener_capture.h"

namespace vusk::content {
namespace {

struct LinkCase {
  const char* link;
  bool opens;
  const char* handedOver;  // what the opener gets; empty when it must not be called
};

const LinkCase kLinkCases[] = {
    {"https://example.com/a?b=1", true, "https://example.com/a?b=1"},
    {"  https://example.com/x  ", true, "https://example.com/x"},
    {"HTTPS://Example.com/x", true, "https://example.com/x"},
    {"http://example.com", true, "http://example.com"},
    {"mailto:help@example.com", true, "mailto:help@example.com"},
    {"tg://resolve?domain=vusk", true, "tg://resolve?domain=vusk"},
    {"http:///x", false, ""},
    {"https:/x", false, ""},
    {"http:x", false, ""},
    {"javascript:alert(1)", false, ""},
    {"JavaScript:alert(1)", false, ""},
    {"file:///etc/passwd", false, ""},
    {"ftp://example.com/f", false, ""},
    {"data:text/html,x", false, ""},
    {"example", false, ""},
    {"www.example.com", false, ""},
    {"", false, ""},
    {"   ", false, ""},
};

TEST(LinkPolicy, OpensOnlyAllowedLinksAndNeverHandsOverARefusedOne) {
  for (const LinkCase& c : kLinkCases) {
    // Created anew for each row, so the counts below concern this row's link alone.
    test::OpenerCapture opener;
    const bool opened = test::awaitTask(openExternalLink(QString::fromUtf8(c.link)));
    EXPECT_EQ(opened, c.opens) << c.link;
    if (c.opens) {
      // ASSERT rather than EXPECT, because opened[0] must not be read when nothing was recorded.
      ASSERT_EQ(opener.opened.size(), 1u) << c.link;
      EXPECT_EQ(opener.opened[0], c.handedOver) << c.link;
    } else {
      EXPECT_TRUE(opener.opened.empty()) << c.link;
    }
  }
}

TEST(LinkPolicy, NoLinkIsRefused) {
  test::OpenerCapture opener;
  EXPECT_FALSE(test::awaitTask(openExternalLink(std::nullopt)));
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_FALSE(isAllowedLinkScheme(std::nullopt));
}

TEST(LinkPolicy, AnOpenerThatFailsGivesFalse) {
  test::OpenerCapture opener;
  opener.answer = false;
  EXPECT_FALSE(test::awaitTask(openExternalLink(QStringLiteral("https://example.com"))));
  // The opener was reached and its own answer came back, so a false result does not by itself mean
  // that the link was refused.
  EXPECT_EQ(opener.opened.size(), 1u);
}

TEST(LinkPolicy, SchemePolicyOnParsedLinks) {
  EXPECT_TRUE(isAllowedLinkScheme(QUrl(QStringLiteral("HTTP://host/p"))));
  EXPECT_FALSE(isAllowedLinkScheme(QUrl(QStringLiteral("http:///p"))));
  // The host rule is for web links: "mailto:" passes with nothing after the colon, and
  // "TG:resolve" passes without slashes.
  EXPECT_TRUE(isAllowedLinkScheme(QUrl(QStringLiteral("mailto:"))));
  EXPECT_TRUE(isAllowedLinkScheme(QUrl(QStringLiteral("TG:resolve"))));
  EXPECT_FALSE(isAllowedLinkScheme(QUrl(QStringLiteral("vbscript:x"))));
  EXPECT_FALSE(isAllowedLinkScheme(QUrl()));
}

}  // namespace
}  // namespace vusk::content
