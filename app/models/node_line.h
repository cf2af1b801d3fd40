#pragma once

// A node line: an alternative entry host that the subscription's nodes can be pointed at. The
// remote configuration lists them, the settings keep the chosen one, the configuration builder
// applies it.

#include <string>
#include <string_view>
#include <tuple>

#include "models/record.h"

namespace vusk {

struct NodeLine {
  std::string name;
  std::string host;
  static std::string textForm(const NodeLine& n) {
    return "NodeLine(" + n.name + " → " + n.host + ")";
  }
  static constexpr std::string_view kName = "NodeLine";
  static constexpr auto fields() {
    return std::tuple{field("name", &NodeLine::name), field("host", &NodeLine::host)};
  }
};

}  // namespace vusk
