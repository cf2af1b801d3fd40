#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/record.h"

namespace vusk::fuzz {

// Feeds one JSON value to every panel reader; readers may reject it, never crash.
void readEverything(const Json& value);
// The request layer: the body as the panel sent it (any text), and a decoded answer.
void readPanelBody(std::string_view text);
void readPanelAnswer(const Json& value);

}  // namespace vusk::fuzz
