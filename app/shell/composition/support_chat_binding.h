#pragma once

// The app's support chat: one desk for the process, reached by the home screen, the sign-in
// page, the failure views and the sign-in's warm-up. It reads the remote configuration at
// every call and the signed-in user from the account holder, opens its panel on the root
// navigator, and trusts the stand-in chat services' CA named by VUSK_CHAT_CA_FILE (./run.sh)
// for the chat's host only.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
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

// Whether a certificate chain the platform refused is trusted for a host.
using ChatExtraTrust = std::function<bool(const QList<QSslCertificate>&, const QString& host)>;

// The extra trust of the chat's web view and warm-up: a chain that verifies against the CA in
// `caFile` for the host `chatHost` gives at each check (the host of the chat address the client
// uses), and for no other host. None (nothing extra trusted) when `caFile` is empty or holds no
// certificate.
ChatExtraTrust chatExtraTrust(const QString& caFile, std::function<QString()> chatHost);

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
