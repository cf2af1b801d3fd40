// Rule lines as fields and back, the version-4 identifiers of rules, and the shared layout
// helpers the rule list measures its rows with.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QRegularExpression>
#include <set>

#include "models/profile.h"
#include "models/proxy_group.h"
#include "models/rule_line.h"
#include "state/app_holders.h"
#include "ui_kit/layout/layout_helpers.h"

namespace vusk {
namespace {

using O = std::optional<std::string>;

// Rule text is checked as a table of lines, each parsed into fields and then written back,
// followed by a sweep over the rule types to see which of them write options. Separate tests hold
// identifiers to one textual form and no repeats, and pin the width breakpoints, dialog sizes and
// text measurement. No fixture is shared, so each test builds its own values and can run alone or
// in another order.
TEST(RuleLine, ParsesAndWritesTheLineForms) {
  struct Case {
    const char* line;
    ParsedRule want;
    // Kept apart from the input because a round trip can normalise it: "MATCH,PROXY" has an empty
    // content field and so comes back as "MATCH,,PROXY".
    const char* written;  // formatRuleLine of the parse
  };
  // The arguments follow the field order of ParsedRule. The two flags are neighbours of the same
  // type, so swapping them would still compile. An empty brace means the field is absent, while ""
  // means present but empty, and the comparisons tell the two apart.
  auto parsed = [](RuleAction a, O content, O target, O provider, O sub, bool noResolve,
                   bool src) { return ParsedRule{a, content, target, provider, sub, noResolve, src}; };
  // Commas inside brackets do not split: the AND line has three fields, the middle one holding
  // three commas. An unknown type such as FOO becomes DOMAIN, a bare MATCH is its own target, and
  // an option must fill a whole field, so "srcdn.example.com" stays content.
  const std::vector<Case> cases = {
      {"DOMAIN-SUFFIX,example.com,PROXY",
       parsed(RuleAction::DOMAIN_SUFFIX, "example.com", "PROXY", {}, {}, false, false),
       "DOMAIN-SUFFIX,example.com,PROXY"},
      {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve",
       parsed(RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT", {}, {}, true, false),
       "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
      // Both options, written "src" first whatever their order in the line.
      {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve,src",
       parsed(RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT", {}, {}, true, true),
       "IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve"},
      {"RULE-SET,ads,REJECT", parsed(RuleAction::RULE_SET, {}, "REJECT", "ads", {}, false, false),
       "RULE-SET,ads,REJECT"},
      {"SUB-RULE,(NETWORK,UDP),udp-set",
       parsed(RuleAction::SUB_RULE, "(NETWORK,UDP)", {}, {}, "udp-set", false, false),
       "SUB-RULE,(NETWORK,UDP),udp-set"},
      {"AND,((DOMAIN,a.com),(NETWORK,UDP)),PROXY",
       parsed(RuleAction::AND, "((DOMAIN,a.com),(NETWORK,UDP))", "PROXY", {}, {}, false, false),
       "AND,((DOMAIN,a.com),(NETWORK,UDP)),PROXY"},
      {"MATCH,PROXY", parsed(RuleAction::MATCH, "", "PROXY", {}, {}, false, false),
       "MATCH,,PROXY"},
      {"MATCH", parsed(RuleAction::MATCH, "", "MATCH", {}, {}, false, false), "MATCH,,MATCH"},
      {"FOO,bar,PROXY", parsed(RuleAction::DOMAIN, "bar", "PROXY", {}, {}, false, false),
       "DOMAIN,bar,PROXY"},
      {"domain,a.com,PROXY", parsed(RuleAction::DOMAIN, "a.com", "PROXY", {}, {}, false, false),
       "DOMAIN,a.com,PROXY"},
      {"DOMAIN,srcdn.example.com,PROXY",
       parsed(RuleAction::DOMAIN, "srcdn.example.com", "PROXY", {}, {}, false, false),
       "DOMAIN,srcdn.example.com,PROXY"},
      // DOMAIN keeps the flag but takes no options: the writer leaves the token out.
      {"DOMAIN,a.com,PROXY,no-resolve",
       parsed(RuleAction::DOMAIN, "a.com", "PROXY", {}, {}, true, false), "DOMAIN,a.com,PROXY"},
      {"DOMAIN-SUFFIX, example.com ,PROXY",
       parsed(RuleAction::DOMAIN_SUFFIX, " example.com ", "PROXY", {}, {}, false, false),
       "DOMAIN-SUFFIX, example.com ,PROXY"},
      // Nothing but options: DOMAIN without fields.
      {"src,no-resolve", parsed(RuleAction::DOMAIN, {}, {}, {}, {}, true, true), "DOMAIN,,"},
  };
  for (const auto& c : cases) {
    const ParsedRule got = parseRuleLine(c.line);
    EXPECT_EQ(got.ruleAction, c.want.ruleAction) << c.line;
    EXPECT_EQ(got.content, c.want.content) << c.line;
    EXPECT_EQ(got.ruleTarget, c.want.ruleTarget) << c.line;
    EXPECT_EQ(got.ruleProvider, c.want.ruleProvider) << c.line;
    EXPECT_EQ(got.subRule, c.want.subRule) << c.line;
    EXPECT_EQ(got.noResolve, c.want.noResolve) << c.line;
    EXPECT_EQ(got.src, c.want.src) << c.line;
    // The writer is given the parsed result, not the expected one, so this covers the two
    // functions as a pair.
    EXPECT_EQ(formatRuleLine(got), c.written) << c.line;
  }
}

TEST(RuleLine, OnlyTheAddressAndSetTypesTakeOptions) {
  // These seven types are the expected answer for both the predicate and the writer, so the two
  // cannot drift apart unnoticed.
  const std::set<RuleAction> withOptions = {RuleAction::GEOIP,    RuleAction::IP_ASN,
                                            RuleAction::SRC_IP_ASN, RuleAction::IP_CIDR,
                                            RuleAction::IP_CIDR6, RuleAction::IP_SUFFIX,
                                            RuleAction::RULE_SET};
  int count = 0;
  for (RuleAction a : enumValues<RuleAction>()) {
    ++count;
    EXPECT_EQ(ruleTypeSupportsNoResolve(a), withOptions.count(a) == 1) << enumJsonText(a);
    // Every field is filled and both flags are set, which leaves the type as the only reason for
    // the token to be missing from the line.
    ParsedRule r{a, "c", "T", "p", "s", true, true};
    const std::string line = formatRuleLine(r);
    EXPECT_EQ(line.find("no-resolve") != std::string::npos, withOptions.count(a) == 1) << line;
  }
  // Proves that the loop saw the whole enum: 7 types with options and 26 without. A new rule type
  // changes this number and needs a decision about the set above.
  EXPECT_EQ(count, 33);
}

TEST(RuleLine, IdentifiersAreVersion4AndOneGeneratorServesRules) {
  // The fixed 4 opens the third group and one of 8, 9, a or b opens the fourth; upper-case digits
  // do not match.
  const QRegularExpression form(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    for (const std::string& id : {newUuidV4(), newRuleId(), ruleFromText("MATCH,DIRECT").id}) {
      EXPECT_TRUE(form.match(QString::fromStdString(id)).hasMatch()) << id;
      seen.insert(id);
    }
  }
  // 200 rounds of three sources give 600 ids. One repeat, within a source or between two, would
  // leave the set smaller.
  EXPECT_EQ(seen.size(), 600u);
  const Rule r = ruleFromText("DOMAIN,a.com,PROXY");
  EXPECT_EQ(r.value, "DOMAIN,a.com,PROXY");
  // A profile's own rules get such ids at every read.
  const ClashConfigSnippet s = extractOverrideSections(Json::parse(R"({"rules": ["MATCH,DIRECT"]})"));
  // Must stop the test on failure, since the next line reads element 0.
  ASSERT_EQ(s.rule.size(), 1u);
  EXPECT_TRUE(form.match(QString::fromStdString(s.rule[0].id)).hasMatch());
}

TEST(LayoutHelpers, ViewModeFollowsTheStateWidth) {
  struct Case {
    double width;
    ViewMode want;
  };
  // Each breakpoint is tested on both sides: 600 is the last mobile width and 840 the last laptop
  // width. NaN compares false with any bound, and is expected to count as desktop.
  const std::vector<Case> cases = {{0, ViewMode::mobile},      {600, ViewMode::mobile},
                                   {601, ViewMode::laptop},    {840, ViewMode::laptop},
                                   {841, ViewMode::desktop},   {std::nan(""), ViewMode::desktop}};
  for (const auto& c : cases) {
    // A new container for each width keeps the previous case's state out of the provider read
    // below.
    state::Container container;
    container.holder(holders::viewSizeProvider).set(ViewSize{c.width, 700});
    EXPECT_EQ(ui::viewModeForWidth(container), c.want) << c.width;
    EXPECT_EQ(ui::viewModeForWidth(c.width), c.want) << c.width;
    EXPECT_EQ(container.read(holders::viewModeProvider), c.want) << c.width;
  }
}

TEST(LayoutHelpers, DialogContentExtentAndTextMeasure) {
  // The expected sizes fit a cap of 300 by 500 and a margin of 40 in each direction: 320 - 40
  // gives 280, 400 - 40 gives 360, and the larger sides stop at the cap.
  EXPECT_EQ(ui::appDialogContentExtent({320, 800}), QSizeF(280, 500));
  EXPECT_EQ(ui::appDialogContentExtent({1200, 400}), QSizeF(300, 360));
  EXPECT_EQ(ui::appDialogContentExtent({1920, 1080}), QSizeF(300, 500));

  ui::TextMeasureStyle style;
  style.font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // A pixel size, unlike a point size, does not depend on the screen's resolution.
  style.font.setPixelSize(14);
  const QString line = QStringLiteral("DOMAIN-SUFFIX,example.com,PROXY");
  const QSizeF one = ui::measureText(line, style);
  EXPECT_GT(one.width(), 100);
  EXPECT_GT(one.height(), 10);
  // Wrapped at a narrow width: taller, never wider than the width.
  const QString longLine = line + QStringLiteral(",") + line + QStringLiteral(",") + line;
  const QSizeF wrapped = ui::measureText(longLine, style, 1.0, 120.0);
  // The extra pixel leaves room for rounding up.
  EXPECT_LE(wrapped.width(), 121);
  // One copy is over 100 wide, so three copies exceed 300 and need at least three lines of 120.
  EXPECT_GE(wrapped.height(), 3 * one.height());
  // A line limit cuts the height; the text scale grows it.
  style.maxLines = 1;
  EXPECT_EQ(ui::measureText(longLine, style, 1.0, 120.0).height(), one.height());
  // Lifts the line limit so that the scale check below measures without it.
  style.maxLines.reset();
  // Asks for less than the full 1.4, because glyph widths need not grow exactly with the font
  // size.
  EXPECT_GT(ui::measureText(line, style, 1.4).width(), one.width() * 1.2);
}

}  // namespace
}  // namespace vusk
