#include "shell/frame/application_root_disposal.h"

namespace vusk::shell {

QCoro::Task<void> ApplicationRootDisposal::disposeApplicationRoot() {
  if (started_) co_return;
  started_ = true;
  ApplicationRootParts& parts = parts_;
  const LifeWatch life = life_.watch();
  try {
    parts.cancelAppLinks();
    parts.cancelRemoteConfigDebounces();
    parts.cancelRemoteConfigSubscription();
    parts.cancelAppTimer();
    parts.closeStateSubscription();
    try {
      co_await parts.releaseBoardSdk();
    } catch (...) {
      // The SDK goes with the process anyway; the core and the save still matter.
    }
    if (!life) co_return;
    co_await parts.stopCoreForExit();
    if (!life) co_return;
    co_await parts.savePreferences();
    if (!life) co_return;
    co_await parts.handleExit();
  } catch (...) {
    // The root is going away: nothing is left to report to.
  }
}

}  // namespace vusk::shell
