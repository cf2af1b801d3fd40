/*
 * Shows a removal tile according to whether the helper service runs, and carries out the removal.
 * The constructor starts the first query; a tap runs the removal flow, which reports its start
 * through a callback, and the helper is asked again afterwards. The coroutines check a guarded
 * pointer after waiting, because the tile may be gone by then.
 */
#include "screens/settings/network/tun_removal_tile.h"

#include <QPointer>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "helper_client/helper_client.h"
#include "helper_client/tun_helper_flow.h"

namespace vusk::screens::settings {

TunRemovalTile::TunRemovalTile(TunHelperFlow& flow, HelperClient& helper, QObject* parent)
    : QObject(parent), flow_(&flow), helper_(&helper) {
  startDetached(recheck());
}

QString TunRemovalTile::title() const {
  return userMessage("tunUninstall", "Remove TUN component");
}

QString TunRemovalTile::subtitle() const {
  return userMessage("tunUninstallDesc", "Remove the system component installed for TUN mode");
}

void TunRemovalTile::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  emit changed();
}

QCoro::Task<void> TunRemovalTile::recheck() {
  QPointer<TunRemovalTile> self(this);
  HelperClient* helper = helper_;
  QCoro::Task<bool> asking = helper->isHelperRunning();
  const bool running = co_await std::move(asking);
  if (!self) co_return;
  // The first answer always differs from the empty optional, so even a first false is stored and
  // signalled.
  if (self->helperRunning_ == running) co_return;
  self->helperRunning_ = running;
  emit self->changed();
}

QCoro::Task<void> TunRemovalTile::remove() {
  if (busy_) co_return;
  QPointer<TunRemovalTile> self(this);
  TunHelperFlow* flow = flow_;
  // Busy is set from the flow's callback and not before the call, so a removal that never starts
  // shows no progress.
  std::function<void()> started = [self] {
    if (self) self->setBusy(true);
  };
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<bool>> removing =
        flow->confirmAndUninstallTunHelper(std::move(started));
    co_await std::move(removing);
  } catch (...) {
    // A handler cannot contain `co_await`, so the exception is kept, the tile is reset and
    // rechecked, and only then is it thrown on.
    failure = std::current_exception();
  }
  // Cancelled: nothing changed, the tile stays as it is.
  if (self && self->busy_) {
    self->setBusy(false);
    QCoro::Task<void> asking = self->recheck();
    co_await std::move(asking);
  }
  if (failure) std::rethrow_exception(failure);
}

void TunRemovalTile::tap() {
  if (busy_) return;
  startDetached(remove());
}

}  // namespace vusk::screens::settings
