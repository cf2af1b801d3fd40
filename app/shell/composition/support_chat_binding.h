#pragma once

// The app's support chat: one desk for the process, reached by the home screen, the sign-in
// page, the failure views and the sign-in's warm-up. It reads the remote configuration at
// every call and the signed-in user from the account holder, opens its panel on the root
// navigator, and trusts the stand-in chat services' CA named by VUSK_CHAT_CA_FILE (./run.sh).

#include <memory>

#include "screens/support/chat/customer_service.h"

namespace vusk {
class Clock;
}
namespace vusk::state {
class Container;
}
namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::shell {

class SupportChatBinding {
 public:
  SupportChatBinding(Clock& clock, state::Container& container, ui::RootNavigatorState& navigator);
  ~SupportChatBinding();
  screens::support::CustomerServiceDesk& desk() { return *desk_; }

 private:
  std::unique_ptr<screens::support::CustomerServiceDesk> desk_;
};

// The desk of the binding that lives now, or null.
screens::support::CustomerServiceDesk* supportChatDesk();

}  // namespace vusk::shell
