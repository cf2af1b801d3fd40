/*
 * Connects the uncaught-error sink to the data path through a probe that asks for the state anew
 * on each call.
 */
#include "screens/tools/diagnostics/uncaught_error_sink.h"

#include "core/core_session.h"
#include "foundation/uncaught_errors.h"

namespace vusk::screens::tools {

bool isTransitionRecent(const DataPathTransition& dataPath) {
  return dataPath.changedWithin(kTransitionRecentWindow);
}

void bindTransitionRecent(const DataPathTransition* dataPath) {
  if (!dataPath) {
    setTransitionRecentProbe({});
    return;
  }
  // Only the pointer is captured, so bind null or another object before dataPath is destroyed.
  setTransitionRecentProbe([dataPath] { return isTransitionRecent(*dataPath); });
}

}  // namespace vusk::screens::tools
