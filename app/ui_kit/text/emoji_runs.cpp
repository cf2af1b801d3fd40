/*
 * Finds emoji in a text by walking a trie of UTF-16 code units and cuts the text into plain and
 * emoji ranges. The shared matcher fills its trie once from the generated sequence table and is
 * only read after that; splitEmojiRunSpans asks it at one position after another. Registering the
 * font is a separate step that splitting does not depend on.
 */
#include "ui_kit/text/emoji_runs.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

#include "foundation/logger.h"
#include "ui_kit/text/emoji_sequences.h"

namespace vusk::ui {

namespace {
constexpr const char* kEmojiFontResource = ":/vusk/fonts/NotoColorEmoji.ttf";
}

const EmojiMatcher& EmojiMatcher::instance() {
  static const EmojiMatcher matcher;
  return matcher;
}

// Node 0 is the root. Its own edge list stays empty because its children live in rootChildren_,
// which has one slot for each of the 65536 values of a code unit, so indexing by a unit needs no
// range check.
EmojiMatcher::EmojiMatcher() : rootChildren_(65536, -1) {
  nodes_.emplace_back();
  for (std::size_t i = 0; i < detail::kEmojiSequenceCount; ++i) {
    const std::u32string_view seq = detail::kEmojiSequences[i];
    const QString units = QString::fromUcs4(seq.data(), static_cast<qsizetype>(seq.size()));
    add(units);
  }
}

std::int32_t EmojiMatcher::childOf(std::int32_t node, char16_t unit) const {
  const auto& edges = nodes_[static_cast<std::size_t>(node)].edges;
  const auto it = std::lower_bound(edges.begin(), edges.end(), unit,
                                   [](const Edge& e, char16_t u) { return e.unit < u; });
  return it != edges.end() && it->unit == unit ? it->child : -1;
}

void EmojiMatcher::add(QStringView sequence) {
  if (sequence.isEmpty()) return;
  std::int32_t node = 0;
  for (const QChar c : sequence) {
    const char16_t unit = c.unicode();
    std::int32_t child = node == 0 ? rootChildren_[unit] : childOf(node, unit);
    if (child < 0 && node == 0) {
      child = static_cast<std::int32_t>(nodes_.size());
      nodes_.emplace_back();
      rootChildren_[unit] = child;
    } else if (child < 0) {
      // The new node's index is the size before the append. The append may move all nodes, so the
      // reference to the parent's edges is taken only after it.
      child = static_cast<std::int32_t>(nodes_.size());
      nodes_.emplace_back();
      auto& edges = nodes_[static_cast<std::size_t>(node)].edges;
      const auto it = std::lower_bound(edges.begin(), edges.end(), unit,
                                       [](const Edge& e, char16_t u) { return e.unit < u; });
      edges.insert(it, Edge{unit, child});
    }
    node = child;
  }
  // A sequence listed twice ends at the same node and is counted once.
  if (!nodes_[static_cast<std::size_t>(node)].terminal) ++sequences_;
  nodes_[static_cast<std::size_t>(node)].terminal = true;
}

qsizetype EmojiMatcher::matchAt(QStringView text, qsizetype pos) const {
  if (pos < 0 || pos >= text.size()) return 0;
  std::int32_t node = rootChildren_[text[pos].unicode()];
  if (node < 0) return 0;
  // Longest match: every sequence comes before its own prefixes, so the longest listed sequence
  // that the text continues with is the one taken.
  qsizetype best = nodes_[static_cast<std::size_t>(node)].terminal ? 1 : 0;
  // The walk goes on past nodes that end no sequence, and best keeps the last end seen. An emoji
  // outside the BMP has a high surrogate that ends nothing (0) and a low one that may (2); if a
  // longer sequence then breaks off, 2 is still the answer.
  for (qsizetype i = pos + 1; i < text.size(); ++i) {
    node = childOf(node, text[i].unicode());
    if (node < 0) break;
    if (nodes_[static_cast<std::size_t>(node)].terminal) best = i - pos + 1;
  }
  return best;
}

std::vector<EmojiRunSpan> splitEmojiRunSpans(QStringView text) {
  std::vector<EmojiRunSpan> runs;
  if (text.isEmpty()) return runs;
  runs.reserve(4);  // a name rarely has more: text, emoji, text
  const EmojiMatcher& matcher = EmojiMatcher::instance();
  qsizetype plainStart = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype len = matcher.matchAt(text, i);
    // The unit joins the pending plain run, which is written only when an emoji or the end of the
    // text closes it. "A", a listed flag of four units and "B" give {0,1}, {1,4} and {5,1}.
    if (len == 0) {
      ++i;
      continue;
    }
    if (plainStart < i) runs.push_back({plainStart, i - plainStart, false});
    runs.push_back({i, len, true});
    i += len;
    plainStart = i;
  }
  if (plainStart < text.size()) runs.push_back({plainStart, text.size() - plainStart, false});
  return runs;
}

bool registerEmojiFont() {
  // The static keeps the first outcome, failure included: a font that did not load is not tried
  // again.
  static const bool registered = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kEmojiFontResource));
    if (id < 0) {
      VUSK_FILE_LOGGER().warn(QStringLiteral("the emoji font could not be loaded"));
      return false;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return false;
    // The font calls itself "Noto Color Emoji"; the texts ask for the family name the views use.
    QFont::insertSubstitution(QString::fromLatin1(kEmojiFontFamily), families.front());
    return true;
  }();
  return registered;
}

}  // namespace vusk::ui
