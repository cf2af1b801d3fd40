#pragma once

// The holders of what a group of operations reaches outside its module (SDK waits, refreshes,
// clocks, views): the composition root overrides each once; tests put fakes in.

#include <QString>
#include <initializer_list>
#include <utility>

#include "foundation/state/state_container.h"
#include "panel/panel_errors.h"

namespace vusk::board {

// A holder the start sequence must override: read unwired, it fails with a StateError saying
// what `name` wants (`wants`).
template <typename T>
state::HolderDef<T> injectedDepsHolder(QString name, QString wants) {
  return {name, [name, wants](state::Ref&) -> T {
            throw StateError(name +
                             QStringLiteral(" was not injected: the start sequence must "
                                            "override it with ") +
                             wants);
          }};
}

// Throws StateError "<holder> lacks <part>" for the first part that is not wired.
inline void requireWired(const char* holder,
                         std::initializer_list<std::pair<const char*, const void*>> parts) {
  for (const auto& [part, wired] : parts)
    if (!wired)
      throw StateError(QLatin1String(holder) + QStringLiteral(" lacks ") + QLatin1String(part));
}

}  // namespace vusk::board
