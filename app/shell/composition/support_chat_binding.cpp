/*
 * Builds the support chat desk, installs its panel on the root navigator and publishes the desk
 * through one process-wide pointer that supportChatDesk() reads. The desk gets functions rather
 * than values for the configuration and the user, so each call looks them up afresh.
 * chatExtraTrust supplies a further check for certificate chains, limited to the chat's current
 * host.
 */
#include "shell/composition/support_chat_binding.h"

#include <QFile>

#include "panel/board_config.h"
#include "screens/account/sign_in/captcha_dialog.h"
#include "screens/support/chat/chat_user_source.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

namespace {

screens::support::CustomerServiceDesk*& current() {
  static screens::support::CustomerServiceDesk* desk = nullptr;
  return desk;
}

}  // namespace

ChatExtraTrust chatExtraTrust(const QString& caFile, std::function<QString()> chatHost) {
  if (caFile.isEmpty() || !chatHost) return {};
  QFile f(caFile);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Read once: a later change to the file has no effect on the returned check.
  const QByteArray pem = f.readAll();
  if (QSslCertificate::fromData(pem, QSsl::Pem).isEmpty()) return {};
  const QStringList roots{QString::fromUtf8(pem)};
  return [roots, chatHost = std::move(chatHost)](const QList<QSslCertificate>& chain,
                                                 const QString& host) {
    const QString expected = chatHost();
    // The whole name must match, ignoring case: when desk is expected, DESK goes on to the chain
    // check and desk2 is refused.
    if (expected.isEmpty() || host.compare(expected, Qt::CaseInsensitive) != 0) return false;
    return screens::account::chainVerifiesAgainst(chain, host, roots);
  };
}

SupportChatBinding::SupportChatBinding(Clock& clock, state::Container& container,
                                       ui::RootNavigatorState& navigator) {
  screens::support::installSupportChatPanel(navigator);
  screens::support::CustomerServiceDesk::Parts parts;
  parts.clock = &clock;
  parts.board = [] { return board::boardConfigInstance(); };
  state::Container* held = &container;
  parts.userInfo = [held] { return screens::support::chatUserInfoOf(*held); };
  parts.trustExtra = chatExtraTrust(qEnvironmentVariable("VUSK_CHAT_CA_FILE"), [] {
    return screens::support::supportChatHost(
        screens::support::SupportChatSettings::of(board::boardConfigInstance()));
  });
  desk_ = std::make_unique<screens::support::CustomerServiceDesk>(std::move(parts));
  current() = desk_.get();
}

SupportChatBinding::~SupportChatBinding() {
  // A binding made later has taken the slot over; ending the older one must leave the newer desk
  // in place.
  if (current() == desk_.get()) current() = nullptr;
}

screens::support::CustomerServiceDesk* supportChatDesk() { return current(); }

}  // namespace vusk::shell
