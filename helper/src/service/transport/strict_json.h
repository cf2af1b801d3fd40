#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>

namespace vusk::helper {

struct StrictJsonOptions {
  int maxDepth = 128;
  bool refuseDuplicateKeys = false;  // request bodies refuse a key given twice
};

// Parses UTF-8 JSON strictly: no byte-order mark, nesting at most maxDepth levels, nothing
// but white space after the value. Object keys keep their order. Either the value or the
// parser's message.
std::variant<nlohmann::ordered_json, std::string> parseStrictJson(std::string_view bytes,
                                                                  StrictJsonOptions options = {});

// Removes `key` from an object the way the confinement does: the last key moves into the
// removed key's place and the others keep their order. False when the key is absent.
bool swapRemoveKey(nlohmann::ordered_json& object, const std::string& key);

}  // namespace vusk::helper
