#pragma once

// What the uncaught-error sink reads of the connection: whether the data path is being rebuilt
// or was rebuilt a moment ago, so that an unsolicited HTTP answer right after a rebuild is told
// apart from one on a quiet connection.

#include "foundation/clock.h"

namespace vusk {
class DataPathTransition;
}

namespace vusk::screens::tools {

inline constexpr Millis kTransitionRecentWindow{10'000};

// True while a rebuild runs or when the last one ended less than 10 s ago.
bool isTransitionRecent(const DataPathTransition& dataPath);

// Points the sink's transition check at `dataPath`; null puts it back to "never recent".
void bindTransitionRecent(const DataPathTransition* dataPath);

}  // namespace vusk::screens::tools
