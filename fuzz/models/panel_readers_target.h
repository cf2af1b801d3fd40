#pragma once

#include <cstddef>
#include <cstdint>

#include "models/record.h"

namespace vusk::fuzz {

// Feeds one JSON value to every panel reader; readers may reject it, never crash.
void readEverything(const Json& value);

}  // namespace vusk::fuzz
