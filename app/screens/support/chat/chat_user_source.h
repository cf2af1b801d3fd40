#pragma once

// The signed-in user's data for the chat, read from the account holder: its user, its
// subscription and its e-mail.

#include <optional>

#include "screens/support/chat/chat_scripts.h"

namespace vusk::state {
class Container;
}

namespace vusk::screens::support {

std::optional<ChatUserInfo> chatUserInfoOf(state::Container& container);

}  // namespace vusk::screens::support
