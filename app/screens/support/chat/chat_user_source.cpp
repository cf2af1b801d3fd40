/*
 * Gathers the account state's user, subscription and e-mail and leaves the rest to
 * buildChatUserInfo; profileTraffic stays unset here, so no profile traffic is passed on.
 */
#include "screens/support/chat/chat_user_source.h"

#include "panel_api/account/account_notifier.h"

namespace vusk::screens::support {

std::optional<ChatUserInfo> chatUserInfoOf(state::Container& container) {
  const panel_api::AccountState& account = container.read(panel_api::accountProvider).state;
  ChatUserSources sources;
  sources.user = account.user;
  sources.subscription = account.subscription;
  sources.accountEmail = account.email;
  return buildChatUserInfo(sources);
}

}  // namespace vusk::screens::support
