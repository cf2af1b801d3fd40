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

QStringList extraChatRoots() {
  const QString file = qEnvironmentVariable("VUSK_CHAT_CA_FILE");
  if (file.isEmpty()) return {};
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return {QString::fromUtf8(f.readAll())};
}

}  // namespace

SupportChatBinding::SupportChatBinding(Clock& clock, state::Container& container,
                                       ui::RootNavigatorState& navigator) {
  screens::support::installSupportChatPanel(navigator);
  screens::support::CustomerServiceDesk::Parts parts;
  parts.clock = &clock;
  parts.board = [] { return board::boardConfigInstance(); };
  state::Container* held = &container;
  parts.userInfo = [held] { return screens::support::chatUserInfoOf(*held); };
  const QStringList roots = extraChatRoots();
  if (!roots.isEmpty())
    parts.trustExtra = [roots](const QList<QSslCertificate>& chain, const QString& host) {
      return screens::account::chainVerifiesAgainst(chain, host, roots);
    };
  desk_ = std::make_unique<screens::support::CustomerServiceDesk>(std::move(parts));
  current() = desk_.get();
}

SupportChatBinding::~SupportChatBinding() {
  if (current() == desk_.get()) current() = nullptr;
}

screens::support::CustomerServiceDesk* supportChatDesk() { return current(); }

}  // namespace vusk::shell
