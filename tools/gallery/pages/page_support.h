#pragma once

// Small pieces the pages' registrations share.

#include "foundation/state/state_container.h"

namespace vusk::gallery {

// A state container placed before a view-model base that takes it by reference:
//   class Owned : private OwnContainer, public SomeModel { Owned() : SomeModel(ownContainer) {} };
struct OwnContainer {
  state::Container ownContainer;
};

}  // namespace vusk::gallery
