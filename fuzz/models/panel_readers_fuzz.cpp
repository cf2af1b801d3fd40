// libFuzzer entry: the input bytes as JSON text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "panel_readers_target.h"

namespace {
// Deep nesting only exercises the JSON parser's recursion, not the readers.
bool nestingWithin(std::string_view text, int limit) {
  int depth = 0;
  for (char c : text) {
    if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!nestingWithin(text, 64)) return 0;
  vusk::fuzz::readPanelBody(text);
  const auto value = vusk::Json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;
  vusk::fuzz::readEverything(value);
  vusk::fuzz::readPanelAnswer(value);
  return 0;
}
