// Emoji runs: which pieces of a text the emoji font draws.

#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "ui_kit/text/emoji_runs.h"

namespace vusk::ui {
namespace {

// A run as (text, drawn with the emoji font).
using Expected = std::vector<std::pair<QString, bool>>;

// Turns the spans back into pieces of text, so the cases can be written as readable strings
// instead of offsets. Start and length are taken in QString's 16-bit units, as mid expects.
Expected runsOf(const QString& text) {
  Expected out;
  for (const EmojiRunSpan& run : splitEmojiRunSpans(text))
    out.emplace_back(text.mid(run.start, run.length), run.emoji);
  return out;
}

QString u(const char32_t* s) { return QString::fromUcs4(s); }

struct Case {
  const char* name;
  QString text;
  Expected runs;
};

TEST(EmojiRuns, Table) {
  // Four people and three joiners make seven code points, or 4 × 2 + 3 = 11 units in the string.
  // The whole sequence has to stay in one run, or the family would be drawn as separate people.
  const QString family = u(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
  const QString japan = u(U"\U0001F1EF\U0001F1F5");
  const std::vector<Case> cases = {
      {"city, flag, digits",
       u(U"Tokyo \U0001F1EF\U0001F1F5 01"),
       {{QStringLiteral("Tokyo "), false}, {japan, true}, {QStringLiteral(" 01"), false}}},
      {"one emoji", japan, {{japan, true}}},
      {"no emoji", QStringLiteral("HK Premium 01"), {{QStringLiteral("HK Premium 01"), false}}},
      {"empty", QString(), {}},
      {"seven-code-point family",
       u(U"a\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466b"),
       {{QStringLiteral("a"), false}, {family, true}, {QStringLiteral("b"), false}}},
      {"number sign and digit", QStringLiteral("#1 node"), {{QStringLiteral("#1 node"), false}}},
      {"keycap with selector", u(U"#\uFE0F\u20E3"), {{u(U"#\uFE0F\u20E3"), true}}},
      {"keycap without selector",
       u(U"x1\u20E3"),
       {{QStringLiteral("x"), false}, {u(U"1\u20E3"), true}}},
      {"copyright in a sentence",
       u(U"Made \u00A9 2024"),
       {{QStringLiteral("Made "), false}, {u(U"\u00A9"), true}, {QStringLiteral(" 2024"), false}}},
      {"text-default with selector",
       u(U"\u2764\uFE0F!"),
       {{u(U"\u2764\uFE0F"), true}, {QStringLiteral("!"), false}}},
      {"two emoji side by side",
       u(U"\U0001F1EF\U0001F1F5\U0001F1FA\U0001F1F8"),
       {{japan, true}, {u(U"\U0001F1FA\U0001F1F8"), true}}},
      {"skin tone sequence", u(U"\U0001F44D\U0001F3FD"), {{u(U"\U0001F44D\U0001F3FD"), true}}},
      {"lone skin tone", u(U"\U0001F3FD"), {{u(U"\U0001F3FD"), true}}},
      {"lone regional indicator", u(U"x\U0001F1EFy"), {{u(U"x\U0001F1EFy"), false}}},
      {"pair outside the region list",
       u(U"\U0001F1EF\U0001F1EF"),
       {{u(U"\U0001F1EF\U0001F1EF"), false}}},
      {"subdivision flag",
       u(U"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"),
       {{u(U"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"), true}}},
      {"rainbow flag",
       u(U"\U0001F3F3\uFE0F\u200D\U0001F308"),
       {{u(U"\U0001F3F3\uFE0F\u200D\U0001F308"), true}}},
      {"hand-shake with two skin tones",
       u(U"\U0001FAF1\U0001F3FB\u200D\U0001FAF2\U0001F3FF"),
       {{u(U"\U0001FAF1\U0001F3FB\u200D\U0001FAF2\U0001F3FF"), true}}},
      // A joiner sequence from after release 15.0 (phoenix) falls apart into its pieces.
      {"newer joiner sequence",
       u(U"\U0001F426\u200D\U0001F525"),
       {{u(U"\U0001F426"), true}, {u(U"\u200D"), false}, {u(U"\U0001F525"), true}}},
  };
  // Runs are compared as a complete list, so a wrong split, a wrong order or a wrong font flag
  // each fail, and the case's name tells which text it was.
  for (const Case& c : cases) EXPECT_EQ(runsOf(c.text), c.runs) << c.name;
}

TEST(EmojiRuns, SpansCoverTheTextInOrder) {
  // The expected spans are the sign, " A ", the two flags and " B", with lengths 1, 3, 4, 4 and 2.
  // They start at 0, 1, 4, 8 and 12, and together cover all 14 units.
  const QString text = u(U"\u00A9 A \U0001F1EF\U0001F1F5\U0001F1FA\U0001F1F8 B");
  const auto spans = splitEmojiRunSpans(text);
  qsizetype at = 0;
  for (const EmojiRunSpan& s : spans) {
    // Each span must begin where the previous one ended, which rules out both gaps and overlaps.
    // An empty span would pass that test unnoticed, hence the check on the length.
    EXPECT_EQ(s.start, at);
    EXPECT_GT(s.length, 0);
    at += s.length;
  }
  // The loop alone would not notice text missing at the end, so the sum of the lengths is compared
  // with the size.
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(spans.size(), 5u);
}

// The table above tries only a few forms. The total count also notices when one that no case
// mentions is lost from the matcher's list.
TEST(EmojiRuns, MatcherKnowsTheWholeRelease) {
  // 4733 listed forms, every one distinct.
  EXPECT_EQ(EmojiMatcher::instance().sequenceCount(), 4733u);
}

}  // namespace
}  // namespace vusk::ui
