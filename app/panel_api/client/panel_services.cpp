#include "panel_api/client/panel_services.h"

namespace vusk::panel_api {

panel::Flavour flavourOf(board::PanelType type) {
  return type == board::PanelType::xboard ? panel::Flavour::xboard : panel::Flavour::v2board;
}

panel::Flavour PanelServices::flavour() const {
  sdk_.requireSdkInitialized();
  return flavourOf(sdk_.panelType());
}

void PanelServices::follow() {
  const board::HttpService* current = sdk_.httpService().get();  // requires initialisation
  if (current != builtFor_) {
    release();
    builtFor_ = current;
  }
}

panel::PanelEndpoints& PanelServices::endpoints() {
  follow();
  const panel::Flavour f = flavour();
  if (!endpoints_) {
    auto http = sdk_.httpService();
    panel::PanelEndpoints e;
    e.xboardUser = std::make_shared<AccountApi>(panel::Flavour::xboard, http, clock_);
    e.v2boardUser = std::make_shared<AccountApi>(panel::Flavour::v2board, http, clock_);
    account_ = std::static_pointer_cast<AccountApi>(f == panel::Flavour::v2board ? e.v2boardUser
                                                                                 : e.xboardUser);
    e.mailLink = account_;
    e.checkIn = account_;
    endpoints_ = std::move(e);
  }
  return *endpoints_;
}

std::shared_ptr<CommerceApi> PanelServices::commerce() {
  follow();
  const panel::Flavour f = flavour();
  if (!commerce_) commerce_ = std::make_shared<CommerceApi>(f, sdk_.httpService(), clock_);
  return commerce_;
}

AccountApi& PanelServices::accountApi() {
  endpoints();
  return *account_;
}

CommerceApi& PanelServices::commerceApi() { return *commerce(); }

panel::AuthService& PanelServices::authService() {
  auto& e = endpoints();
  if (!auth_) auth_ = std::make_unique<panel::AuthService>(e.mailLink);
  return *auth_;
}

panel::UserService& PanelServices::userService() {
  auto& e = endpoints();
  if (!user_) {
    const panel::Flavour f = flavour();
    user_ = std::make_unique<panel::UserService>(
        f, f == panel::Flavour::v2board ? e.v2boardUser : e.xboardUser, e.checkIn);
  }
  return *user_;
}

SubscriptionService& PanelServices::subscriptionService() {
  endpoints();
  if (!subscription_) subscription_ = std::make_unique<SubscriptionService>(account_);
  return *subscription_;
}

ConfigService& PanelServices::configService() {
  endpoints();
  if (!config_) config_ = std::make_unique<ConfigService>(account_);
  return *config_;
}

PlanService& PanelServices::planService() {
  auto api = commerce();
  if (!plan_) plan_ = std::make_unique<PlanService>(api);
  return *plan_;
}

OrderService& PanelServices::orderService() {
  auto api = commerce();
  if (!order_) order_ = std::make_unique<OrderService>(api);
  return *order_;
}

PaymentMethodService& PanelServices::paymentMethodService() {
  auto api = commerce();
  if (!paymentMethod_) paymentMethod_ = std::make_unique<PaymentMethodService>(api);
  return *paymentMethod_;
}

InviteService& PanelServices::inviteService() {
  auto api = commerce();
  if (!invite_) invite_ = std::make_unique<InviteService>(api);
  return *invite_;
}

NoticeService& PanelServices::noticeService() {
  auto api = commerce();
  if (!notice_) notice_ = std::make_unique<NoticeService>(api);
  return *notice_;
}

TicketService& PanelServices::ticketService() {
  auto api = commerce();
  if (!ticket_) ticket_ = std::make_unique<TicketService>(api);
  return *ticket_;
}

void PanelServices::release() {
  ticket_.reset();
  notice_.reset();
  invite_.reset();
  paymentMethod_.reset();
  order_.reset();
  plan_.reset();
  config_.reset();
  subscription_.reset();
  user_.reset();
  auth_.reset();
  commerce_.reset();
  account_.reset();
  endpoints_.reset();
  builtFor_ = nullptr;
}

}  // namespace vusk::panel_api
