#include "service/transport/strict_json.h"

#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

namespace vusk::helper {
namespace {

struct StrictRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

std::variant<nlohmann::ordered_json, std::string> parseStrictJson(std::string_view bytes,
                                                                  StrictJsonOptions options) {
  using json = nlohmann::ordered_json;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
    return std::string("byte-order mark at the start of the text");
  std::vector<std::set<std::string>> keys;
  int depth = 0;
  auto callback = [&](int, json::parse_event_t event, json& parsed) -> bool {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (++depth > options.maxDepth)
          throw StrictRefusal("nesting deeper than " + std::to_string(options.maxDepth) +
                              " levels");
        if (event == json::parse_event_t::object_start) keys.emplace_back();
        break;
      case json::parse_event_t::object_end:
        --depth;
        if (!keys.empty()) keys.pop_back();
        break;
      case json::parse_event_t::array_end:
        --depth;
        break;
      case json::parse_event_t::key:
        if (options.refuseDuplicateKeys && !keys.empty()) {
          const auto& name = parsed.get_ref<const std::string&>();
          if (!keys.back().insert(name).second) throw StrictRefusal("duplicate key " + name);
        }
        break;
      case json::parse_event_t::value:
        break;
    }
    return true;
  };
  try {
    return json::parse(bytes.begin(), bytes.end(), callback, /*allow_exceptions=*/true,
                       /*ignore_comments=*/false);
  } catch (const StrictRefusal& e) {
    return std::string(e.what());
  } catch (const json::exception& e) {
    return std::string(e.what());
  }
}

bool swapRemoveKey(nlohmann::ordered_json& object, const std::string& key) {
  if (!object.is_object()) return false;
  auto& items = object.get_ref<nlohmann::ordered_json::object_t&>();
  auto found = items.begin();
  for (; found != items.end(); ++found)
    if (found->first == key) break;
  if (found == items.end()) return false;
  nlohmann::ordered_json::object_t rebuilt;
  const auto last = std::prev(items.end());
  for (auto it = items.begin(); it != last; ++it) {
    auto& source = it == found ? *last : *it;
    rebuilt.emplace(source.first, std::move(source.second));
  }
  items = std::move(rebuilt);
  return true;
}

}  // namespace vusk::helper
