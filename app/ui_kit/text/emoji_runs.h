#pragma once

// Emoji in node names, group names and panel texts (country flags above all) are drawn with the
// emoji font the client carries, the rest of the text in its own style. splitEmojiRunSpans cuts
// a text into runs of either kind (EmojiText draws the emoji runs in the emoji family).
//
// The matcher knows every emoji and emoji sequence of the Unicode emoji data, release 15.0
// (keycaps, single emoji with or without the emoji presentation selector, skin-tone sequences,
// flags of listed regions, subdivision flags, joiner sequences) and always takes the whole
// sequence, never a leading part of it: a family of seven code points is one emoji. It is built
// once, on first use, and works on UTF-16 code units; splitting is one left-to-right scan.

#include <QFont>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace vusk::ui {

// The family emoji runs are drawn with (registered by registerEmojiFont).
inline constexpr const char* kEmojiFontFamily = "Twemoji";

// A run as a range of the text.
struct EmojiRunSpan {
  qsizetype start = 0;
  qsizetype length = 0;
  bool emoji = false;
  bool operator==(const EmojiRunSpan&) const = default;
};

class EmojiMatcher {
 public:
  // The matcher over the release's sequences, built on the first call.
  static const EmojiMatcher& instance();

  // Length in code units of the emoji (sequence) that starts at `pos`, 0 when none does.
  qsizetype matchAt(QStringView text, qsizetype pos) const;

  // Number of distinct sequences the matcher knows.
  std::size_t sequenceCount() const { return sequences_; }

 private:
  EmojiMatcher();
  void add(QStringView sequence);

  struct Edge {
    char16_t unit;
    std::int32_t child;
  };
  struct Node {
    std::vector<Edge> edges;  // sorted by unit
    bool terminal = false;
  };
  std::int32_t childOf(std::int32_t node, char16_t unit) const;

  std::vector<Node> nodes_;
  // The root's children by code unit (-1: no sequence starts with it), so that the common case,
  // a unit that starts nothing, is one load.
  std::vector<std::int32_t> rootChildren_;
  std::size_t sequences_ = 0;
};

// The runs of `text` in text order: neither empty runs nor, for an empty text, any run.
std::vector<EmojiRunSpan> splitEmojiRunSpans(QStringView text);

// Registers the emoji font carried in the resources under kEmojiFontFamily (once; later calls
// only answer). False when the font could not be loaded.
bool registerEmojiFont();

}  // namespace vusk::ui
