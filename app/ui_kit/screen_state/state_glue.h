#pragma once

// Glue between pages and the app-wide state: the nested state scope of the override-rules
// editor.

#include <memory>

#include "foundation/state/state_container.h"

namespace vusk::ui {

// A nested state scope over `outer` in which "profileOverrideStateProvider" comes from a fresh
// holder of its own (same name and type): each opening of the override editor starts from an
// empty model and the outer container's holder is never touched. Every other holder is the
// outer one's.
std::unique_ptr<state::Container> openProfileOverrideScope(state::Container& outer);

}  // namespace vusk::ui
