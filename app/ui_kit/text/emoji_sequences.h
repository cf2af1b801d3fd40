#pragma once

// The emoji sequences of the Unicode emoji test data, release 15.0, generated at build time from
// Debian's unicode-data (see generate_emoji_sequences.cmake): one entry per listed form, single
// characters and whole sequences alike, in the data's order.

#include <cstddef>
#include <string_view>

namespace vusk::ui::detail {

extern const std::u32string_view kEmojiSequences[];
extern const std::size_t kEmojiSequenceCount;

}  // namespace vusk::ui::detail
