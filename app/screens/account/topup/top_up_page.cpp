#include "screens/account/topup/top_up_page.h"

#include <QRegularExpression>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/commerce/top_up.h"

namespace vusk::screens::account {

bool topUpFieldAccepts(const QString& text) {
  static const QRegularExpression kPattern(QStringLiteral("^\\d{0,7}([.]\\d{0,2})?$"));
  return kPattern.match(text).hasMatch();
}

TopUpPageModel::TopUpPageModel(state::Container& container, TopUpPageHost& host, QObject* parent)
    : QObject(parent), container_(container), host_(host) {
  state_ = std::make_unique<panel_api::TopUpPageState>(container, *this);
  accountWatch_ =
      container.holder(panel_api::accountProvider).listen([this](const auto&, const auto&) {
        readBalance();
      });
  readBalance();
}

TopUpPageModel::~TopUpPageModel() {
  // The run sees the page gone before its state goes.
  mounted_ = false;
  accountWatch_.reset();
  state_.reset();
}

void TopUpPageModel::readBalance() {
  const auto& account = container_.read(panel_api::accountProvider).state;
  balance_ = account.user ? static_cast<double>(account.user->balanceInCents) / 100.0 : 0.0;
  emit changed();
}

QString TopUpPageModel::title() const { return userMessage("mineBalanceRecharge", "Top up"); }
QString TopUpPageModel::balanceLabel() const {
  return userMessage("currentBalance", "Current Balance");
}
QString TopUpPageModel::balanceText() const {
  return QStringLiteral("¥") + QString::number(balance_, 'f', 2);
}
QString TopUpPageModel::selectLabel() const {
  return userMessage("selectRechargeAmount", "Select Amount");
}

QVariantList TopUpPageModel::presets() const {
  QVariantList list;
  int i = 0;
  for (int amount : kTopUpPresets) {
    list.append(QVariantMap{{QStringLiteral("amount"), amount},
                            {QStringLiteral("text"), QStringLiteral("¥%1").arg(amount)},
                            {QStringLiteral("selected"), selected_ == i}});
    ++i;
  }
  return list;
}

QString TopUpPageModel::customLabel() const {
  return userMessage("orEnterCustomAmount", "Or enter a custom amount");
}
QString TopUpPageModel::amountHint() const { return userMessage("enterAmount", "Enter amount"); }
QString TopUpPageModel::rechargeLabel() const { return userMessage("rechargeNow", "Recharge Now"); }
QString TopUpPageModel::note() const {
  return userMessage("topupBalanceNote", "Top-up balance can be used to offset plan purchases");
}

void TopUpPageModel::selectPreset(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kTopUpPresets))) return;
  selected_ = index;
  state_->amountText = QString::number(kTopUpPresets[index]);
  emit changed();
}

QString TopUpPageModel::editAmount(const QString& text) {
  if (text == state_->amountText) return text;
  // Typing drops the highlight even when the field refuses the edit.
  selected_.reset();
  if (topUpFieldAccepts(text)) state_->amountText = text;
  emit changed();
  return state_->amountText;
}

void TopUpPageModel::recharge() {
  if (state_->busy) return;
  startDetached(panel_api::startTopUp(*state_));
}

RootNavigator* TopUpPageModel::navigator() { return mounted_ ? host_.navigator() : nullptr; }
bool TopUpPageModel::isCurrentRoute() const { return host_.isCurrentRoute(); }
void TopUpPageModel::closePage(std::optional<bool> result) { host_.closePage(result); }
void TopUpPageModel::popToFirstRoute() { host_.popToFirstRoute(); }
void TopUpPageModel::rebuild() { emit changed(); }

}  // namespace vusk::screens::account
