/*
 * Turns the typed code into the request the configured panel type expects, posts it and reports
 * the outcome in a toast. The view calls redeem, which runs redeemNow detached; redeemNow holds
 * the busy flag during the request and lets giftCardRedeemed judge the answer. A redeemed card is
 * followed by a silent refresh of the account data. The page may go away during a wait, so what
 * comes after one checks a guarded pointer first.
 */
#include "panel_api/user_centre/gift_card.h"

#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "models/panel_support.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/client/panel_request.h"
#include "panel_api/user_centre/panel_holders.h"
#include "panel_api/user_centre/user_centre_deps.h"

namespace vusk::panel_api {

GiftCardRequest giftCardRequest(const QString& panelType, const QString& code) {
  // The type as configured, case and all: "V2board" is not the v2board family's form.
  if (panelType == QLatin1String("v2board") || panelType == QLatin1String("xv2b"))
    return {QStringLiteral("/user/redeemgiftcard"), Json{{"giftcard", code.toStdString()}}};
  return {QStringLiteral("/user/gift-card/redeem"), Json{{"code", code.toStdString()}}};
}

// An answer that is not a JSON object has no "data" to find and so counts as not redeemed, as does
// {"data": null}.
bool giftCardRedeemed(const Json& answer) {
  const auto it = answer.find("data");
  return it != answer.end() && !it->is_null() && panel::isNotFalse(*it);
}

GiftCardPageModel::GiftCardPageModel(state::Container& container, QObject* parent)
    : QObject(parent), container_(&container) {}

void GiftCardPageModel::setCode(const QString& code) {
  if (code_ == code) return;
  code_ = code;
  emit codeChanged();
}

void GiftCardPageModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  emit shownChanged();
}

void GiftCardPageModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged();
}

void GiftCardPageModel::redeem() {
  if (busy_) return;
  // The pointer is a parameter so that it lives in the coroutine frame; a capture would end with
  // the temporary lambda.
  auto started = startTask<bool>([](QPointer<GiftCardPageModel> p) -> QCoro::Task<bool> {
    if (!p) co_return false;
    auto redeeming = p->redeemNow();
    co_await std::move(redeeming);
    co_return true;
  }(this));
  Q_UNUSED(started);
}

QCoro::Task<void> GiftCardPageModel::redeemNow() {
  QPointer<GiftCardPageModel> p(this);
  // Copied before the first wait, so typing during the request does not change what is sent.
  const QString code = code_.trimmed();
  if (code.isEmpty()) {
    showErrorToast(userMessage("mineGiftCardEmpty", "Please enter the gift card code"));
    co_return;
  }
  // Repeated from redeem because this coroutine is public and can be started without it.
  if (busy_) co_return;
  setBusy(true);
  // Holds its own copy of the guarded pointer and is asked anew after each wait, since its answer
  // can change in between.
  auto stillShown = [p] { return p && p->shown_ && p->container_; };
  try {
    if (!container_) throw board::StateError(QStringLiteral("the state container is gone"));
    QPointer<state::Container> c = container_;
    auto reading = readPanelSdk(*c);
    PanelServices* services = co_await std::move(reading);
    // The redemption's form follows the configured panel type.
    const QString type = board::requireBoardConfig().requirePanelType();
    const GiftCardRequest request = giftCardRequest(type, code);
    services->sdk().requireSdkInitialized();
    auto posting =
        postJson(*services->sdk().httpService(), services->clock(), request.path, request.body);
    const Json answer = co_await std::move(posting);
    if (stillShown()) {
      const bool redeemed = giftCardRedeemed(answer);
      const auto message = answer.find("message");
      // The panel's text wins whenever it is a string; otherwise the outcome picks the wording, so
      // {"data": true} alone shows "Redeem successful".
      const QString text = message != answer.end() && message->is_string()
                               ? QString::fromStdString(message->get<std::string>())
                           : redeemed ? userMessage("mineGiftCardSuccess", "Redeem successful")
                                      : userMessage("mineGiftCardFailed", "Redeem failed");
      emit p->closeRequested();
      showToast(text, std::nullopt, false, redeemed ? ToastKind::success : ToastKind::error);
      // Goes by the container rather than the page, which the close request above may already have
      // taken away.
      if (redeemed && c) {
        AccountRefresher* refresher = userCentreDeps(*c).refresher;
        auto refreshing = refresher->refreshAccountData(RefreshFlags{.silent = true});
        co_await std::move(refreshing);
      }
    }
  } catch (...) {
    if (stillShown())
      showErrorToast(userMessage("mineGiftCardFailed", "Redeem failed") + QStringLiteral(": ") +
                     friendlyErrorText(std::current_exception()));
  }
  if (stillShown()) p->setBusy(false);
}

}  // namespace vusk::panel_api
