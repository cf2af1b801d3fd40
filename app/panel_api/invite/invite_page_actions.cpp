#include "panel_api/invite/invite_page_actions.h"

#include <QMetaObject>
#include <cmath>
#include <stdexcept>

#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/board_sdk.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/client/commerce_api.h"
#include "panel_api/client/panel_request.h"
#include "panel_api/invite/invite_notifier.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

namespace {

const Msg kSubmitFailed{"submitFailed", "Submission failed"};

QString money(double amount) { return QString::number(amount, 'f', 2); }

// The reason a failed action shows: the holder's error text, else "Submission failed".
QString reasonFromState(const std::optional<QString>& error) {
  const QString text = error && !error->isEmpty() ? *error : kSubmitFailed.text();
  return friendlyErrorText(std::runtime_error(text.toStdString()));
}

// After the close, on a later turn of the event loop and only while the view is still there.
void toastAfterClose(QObject* context, InviteOverlayView* view, QString text) {
  QPointer<QObject> alive(context);
  QMetaObject::invokeMethod(
      context,
      [alive, view, text] {
        if (alive && view->isMounted()) showSuccessToast(text);
      },
      Qt::QueuedConnection);
}

}  // namespace

// ---- page -------------------------------------------------------------------------------------

InvitePageModel::InvitePageModel(state::Container& container, Clock& clock, QObject* parent)
    : QObject(parent), container_(&container), pulse_(clock) {
  connect(&pulse_, &RefreshPulse::valueChanged, this, &InvitePageModel::refreshPulseChanged);
}

void InvitePageModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  emit shownChanged();
}

void InvitePageModel::refresh() { refreshNow(true); }  // detached: ends by itself

void InvitePageModel::generateCode() { generateCodeNow(); }  // detached: ends by itself

QCoro::Task<void> InvitePageModel::refreshNow(bool toastOnFailure) {
  QPointer<InvitePageModel> self(this);
  if (!container_) co_return;
  std::shared_ptr<InviteNotifier> notifier = container_->read(inviteProvider).notifier;
  if (!notifier) co_return;  // a state held without its holder (a fixed picture of the page)
  pulse_.reset();
  const bool hadOverview = notifier->state().invite.has_value();
  bool refreshed = false;
  try {
    auto refreshing = notifier->refreshInviteData();
    refreshed = co_await std::move(refreshing);
  } catch (...) {
    refreshed = false;
  }
  if (!self || !self->shown_) co_return;
  if (toastOnFailure && hadOverview && !refreshed)
    showToast(userMessage("refreshFailedShowingCached", "Refresh failed, showing previous data"));
  auto finishing = pulse_.finish();
  co_await std::move(finishing);
}

QCoro::Task<std::optional<DomainInviteCode>> InvitePageModel::generateCodeNow() {
  if (!container_) co_return std::nullopt;
  std::shared_ptr<InviteNotifier> notifier = container_->read(inviteProvider).notifier;
  if (!notifier) co_return std::nullopt;
  auto creating = notifier->createInviteCodeAction();
  std::optional<DomainInviteCode> code = co_await std::move(creating);
  if (!code) showErrorToast(reasonFromState(notifier->state().error));
  co_return code;
}

// ---- transfer dialog --------------------------------------------------------------------------

TransferDialogModel::TransferDialogModel(state::Container& container, Clock& clock,
                                         InviteOverlayView& view, double maximum, QObject* parent)
    : QObject(parent), container_(&container), clock_(clock), view_(view), maximum_(maximum) {}

void TransferDialogModel::setAmountText(const QString& text) {
  if (amountText_ == text) return;
  amountText_ = text;
  emit amountTextChanged();
}

void TransferDialogModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged();
}

void TransferDialogModel::setSucceeded(bool succeeded) {
  if (succeeded_ == succeeded) return;
  succeeded_ = succeeded;
  emit succeededChanged();
}

void TransferDialogModel::submit() { submitNow(); }  // detached: ends by itself

QCoro::Task<void> TransferDialogModel::submitNow() {
  QPointer<TransferDialogModel> self(this);
  const QString text = amountText_.trimmed();
  if (text.isEmpty()) {
    showErrorToast(userMessage("enterTransferAmountError", "Please enter transfer amount"));
    co_return;
  }
  // The cents come from the digits as typed (a double of "12.345" may lose its half cent); an
  // amount that rounds to no cent at all is refused like zero.
  const std::optional<std::int64_t> cents = commissionCents(text);
  const double amount = text.toDouble();
  if (!cents || *cents < 1 || !std::isfinite(amount) || amount <= 0) {
    showErrorToast(userMessage("invalidTransferAmount", "Please enter valid transfer amount"));
    co_return;
  }
  if (amount > maximum_) {
    showErrorToast(userMessage("transferAmountExceeded", "Transfer amount cannot exceed ¥{1}",
                               money(maximum_)));
    co_return;
  }
  if (!container_) co_return;
  setBusy(true);
  std::shared_ptr<InviteNotifier> notifier = container_->read(inviteProvider).notifier;
  InviteOverlayView* view = &view_;
  std::exception_ptr failure;
  bool moved = false;
  try {
    auto moving = notifier->transferCommissionAction(*cents);
    moved = co_await std::move(moving);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !view->isMounted()) co_return;
  setBusy(false);
  if (failure) {
    setSucceeded(false);
    showErrorToast(
        userMessage("transferFailed", "Transfer failed: {1}", friendlyErrorText(failure)));
    co_return;
  }
  setSucceeded(moved);
  if (!moved) {
    showErrorToast(userMessage("transferFailed", "Transfer failed: {1}",
                               reasonFromState(notifier->state().error)));
    co_return;
  }
  co_await clock_.sleep(kInviteSuccessView);
  if (!self || !view->isMounted() || !view->canGoBack()) co_return;
  view->close();
  toastAfterClose(this, view,
                  userMessage("transferSuccessMsg", "Transfer success! Transferred ¥{1} to wallet",
                              money(static_cast<double>(*cents) / 100.0)));
}

// ---- withdraw sheet ---------------------------------------------------------------------------

QStringList defaultWithdrawMethods() {
  return {QStringLiteral("支付宝"), QStringLiteral("USDT"), QStringLiteral("Paypal")};
}

QCoro::Task<QStringList> fetchWithdrawMethods(state::Container& container) {
  auto reading = readPanelSdk(container);
  PanelServices* services = co_await std::move(reading);
  board::BoardSdk& sdk = services->sdk();
  sdk.requireSdkInitialized();
  auto getting =
      getJson(*sdk.httpService(), services->clock(), QStringLiteral("/user/comm/config"));
  const Json answer = co_await std::move(getting);
  QStringList methods;
  const auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) co_return methods;
  const auto list = data->find("withdraw_methods");
  if (list == data->end() || !list->is_array()) co_return methods;
  for (const Json& entry : *list) {
    if (entry.is_null()) continue;
    const QString text =
        QString::fromStdString(entry.is_string() ? entry.get<std::string>() : entry.dump())
            .trimmed();
    if (!text.isEmpty()) methods << text;
  }
  co_return methods;
}

WithdrawSheetModel::WithdrawSheetModel(state::Container& container, Clock& clock,
                                       InviteOverlayView& view, QObject* parent)
    : QObject(parent),
      container_(&container),
      clock_(clock),
      view_(view),
      available_(container.read(inviteProvider).state.availableCommission()),
      methods_(defaultWithdrawMethods()) {}

void WithdrawSheetModel::setSucceeded(bool succeeded) {
  if (succeeded_ == succeeded) return;
  succeeded_ = succeeded;
  emit succeededChanged();
}

void WithdrawSheetModel::setSelectedMethod(const QString& method) {
  if (selectedMethod_ == method) return;
  selectedMethod_ = method;
  emit selectedMethodChanged();
}

void WithdrawSheetModel::setAccountText(const QString& text) {
  if (accountText_ == text) return;
  accountText_ = text;
  emit accountTextChanged();
}

void WithdrawSheetModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged();
}

QString WithdrawSheetModel::methodLabel(const QString& method) const {
  if (method == QStringLiteral("支付宝")) return userMessage("withdrawAlipay", "Alipay");
  return method;
}

void WithdrawSheetModel::loadMethods() { loadMethodsNow(); }  // detached: ends by itself

QCoro::Task<void> WithdrawSheetModel::loadMethodsNow() {
  QPointer<WithdrawSheetModel> self(this);
  if (!container_) co_return;
  InviteOverlayView* view = &view_;
  QStringList methods;
  try {
    auto fetching = fetchWithdrawMethods(*container_);
    methods = co_await std::move(fetching);
  } catch (...) {
    co_return;  // the sheet keeps the methods it has
  }
  if (!self || !view->isMounted() || methods.isEmpty()) co_return;
  if (methods_ != methods) {
    methods_ = methods;
    emit methodsChanged();
  }
  if (!selectedMethod_.isEmpty() && !methods_.contains(selectedMethod_)) setSelectedMethod({});
}

void WithdrawSheetModel::submit() { submitNow(); }  // detached: ends by itself

QCoro::Task<void> WithdrawSheetModel::submitNow() {
  QPointer<WithdrawSheetModel> self(this);
  if (selectedMethod_.isEmpty()) {
    showErrorToast(userMessage("selectWithdrawMethod", "Select withdraw method"));
    co_return;
  }
  const QString account = accountText_.trimmed();
  if (account.isEmpty()) {
    showErrorToast(userMessage("withdrawAccountRequired", "Enter your withdrawal account"));
    co_return;
  }
  if (!container_) co_return;
  setBusy(true);
  std::shared_ptr<InviteNotifier> notifier = container_->read(inviteProvider).notifier;
  InviteOverlayView* view = &view_;
  std::exception_ptr failure;
  bool filed = false;
  try {
    auto filing = notifier->withdrawCommissionAction(account, selectedMethod_);
    filed = co_await std::move(filing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !view->isMounted()) co_return;
  setBusy(false);
  if (failure) {
    setSucceeded(false);
    showErrorToast(
        userMessage("submitFailedReason", "Submit failed: {1}", friendlyErrorText(failure)));
    co_return;
  }
  setSucceeded(filed);
  if (!filed) {
    showErrorToast(userMessage("submitFailedReason", "Submit failed: {1}",
                               reasonFromState(notifier->state().error)));
    co_return;
  }
  co_await clock_.sleep(kInviteSuccessView);
  if (!self || !view->isMounted() || !view->canGoBack()) co_return;
  view->close();
  toastAfterClose(this, view,
                  userMessage("withdrawSubmittedPendingReview",
                              "Withdrawal request submitted, pending review"));
}

}  // namespace vusk::panel_api
