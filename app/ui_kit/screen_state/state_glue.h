#pragma once

// Small pieces of glue between pages and the app-wide state: the nested state scope of the
// override-rules editor, the completion of a session-end step whose result nobody looks at, and
// the close action of dialogs and sheets.

#include <QVariant>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"

namespace vusk::ui {

// A nested state scope over `outer` in which "profileOverrideStateProvider" comes from a fresh
// holder of its own (same name and type): each opening of the override editor starts from an
// empty model and the outer container's holder is never touched. Every other holder is the
// outer one's.
std::unique_ptr<state::Container> openProfileOverrideScope(state::Container& outer);

// The completion of a session-end step: an already completed task; the step's own result or
// error is not looked at.
QCoro::Task<void> ignoreStepResult();

// The routes of the nearest navigator as the close action sees them (the root navigator
// implements it).
class RouteStack {
 public:
  virtual ~RouteStack() = default;
  // Pops the top route, handing `result` to the code that pushed it.
  virtual void popRoute(std::optional<QVariant> result) = 0;
};

// The Cancel, close and "I Understand" action: pops the top route with no result.
void closeCurrentPage(RouteStack& navigator);

}  // namespace vusk::ui
