/*
 * Runs the leave check for a refused close and asks for the page to be closed through
 * closeRequested, with callbacks that stay usable if the model is destroyed during the wait.
 */
#include "ui_kit/controls/back_guard.h"

#include <QPointer>

#include "foundation/settings_list_items.h"
#include "foundation/started_task.h"

namespace vusk::ui {

BackGuardModel::BackGuardModel(LeaveCheck mayLeave, QObject* parent)
    : QObject(parent), mayLeave_(std::move(mayLeave)) {}

BackGuardModel::~BackGuardModel() { *alive_ = false; }

QCoro::Task<bool> BackGuardModel::tryLeave() {
  // Nothing of this object is touched after the check unless it still exists.
  std::shared_ptr<bool> alive = alive_;
  QPointer<BackGuardModel> self(this);
  // Captures the shared flag and not this: the destructor sets it to false, and this copy keeps it
  // readable afterwards.
  std::function<bool()> mounted = [alive] { return *alive; };
  std::function<void()> close = [self] {
    if (self) emit self->closeRequested();
  };
  QCoro::Task<bool> leaving = guardedBack(false, mayLeave_, std::move(mounted), std::move(close));
  co_return co_await std::move(leaving);
}

namespace {
// Takes the task by value, so this coroutine's frame owns it while it is awaited.
QCoro::Task<void> ignoringResult(QCoro::Task<bool> task) { co_await std::move(task); }
}  // namespace

void BackGuardModel::backRequested() { startDetached(ignoringResult(tryLeave())); }

}  // namespace vusk::ui
