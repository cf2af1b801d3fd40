#include "shell/composition/account_start.h"

#include "foundation/started_task.h"
#include "panel/panel_startup.h"
#include "panel_api/account/account_startup.h"

namespace vusk::shell {

void scheduleQuickAuthCheck(panel_api::AccountStartup& startup) {
  startDetached(startup.quickAuthCheck());
}

namespace {
QCoro::Task<void> initializeQuietly(board::InitializationNotifier* init) {
  try {
    QCoro::Task<void> starting = init->initializePanelConnection(false);
    co_await std::move(starting);
  } catch (...) {
    // The start-up's state already shows its failure.
  }
}
}  // namespace

void scheduleInitializationAfterFrame(AfterFrameHook& frames,
                                      board::InitializationNotifier& init) {
  board::InitializationNotifier* target = &init;
  frames.afterNextFrame([target] { startDetached(initializeQuietly(target)); });
}

}  // namespace vusk::shell
