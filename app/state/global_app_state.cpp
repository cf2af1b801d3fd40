#include "state/global_app_state.h"

namespace vusk {

GlobalAppState& globalAppState() {
  static GlobalAppState* instance = new GlobalAppState;
  return *instance;
}

}  // namespace vusk
