#pragma once

// The panel services of one SDK initialisation: one lazy slot per service, created on first use
// in the flavour the panel type selects (XBoard for the first type, V2Board for the others)
// around the SDK's HTTP service, and kept until the SDK is released. A new initialisation (a
// new HTTP service) empties every slot before the next getter fills it again.

#include <memory>

#include "foundation/clock.h"
#include "models/panel_facades.h"
#include "panel/board_sdk.h"
#include "panel_api/client/account_api.h"
#include "panel_api/client/commerce_api.h"
#include "panel_api/client/panel_service_layer.h"

namespace vusk::panel_api {

class PanelServices {
 public:
  PanelServices(board::BoardSdk& sdk, Clock& clock) : sdk_(sdk), clock_(clock) {}

  // Each getter fails with the SDK's BoardSdkException while it is not initialised.
  panel::Flavour flavour() const;
  panel::AuthService& authService();
  panel::UserService& userService();
  SubscriptionService& subscriptionService();
  ConfigService& configService();
  PlanService& planService();
  OrderService& orderService();
  PaymentMethodService& paymentMethodService();
  InviteService& inviteService();
  NoticeService& noticeService();
  TicketService& ticketService();
  AccountApi& accountApi();  // the endpoints behind auth and user, this flavour
  CommerceApi& commerceApi();
  // Empties every slot (with the SDK's release).
  void release();
  // The SDK the services are built over and the clock of their requests, for a request that no
  // service offers.
  board::BoardSdk& sdk() const { return sdk_; }
  Clock& clock() const { return clock_; }

 private:
  // Empties the slots when the SDK was initialised again since they were filled.
  void follow();
  panel::PanelEndpoints& endpoints();
  std::shared_ptr<CommerceApi> commerce();

  board::BoardSdk& sdk_;
  Clock& clock_;
  const board::HttpService* builtFor_ = nullptr;
  std::optional<panel::PanelEndpoints> endpoints_;
  std::shared_ptr<AccountApi> account_;
  std::shared_ptr<CommerceApi> commerce_;
  std::unique_ptr<panel::AuthService> auth_;
  std::unique_ptr<panel::UserService> user_;
  std::unique_ptr<SubscriptionService> subscription_;
  std::unique_ptr<ConfigService> config_;
  std::unique_ptr<PlanService> plan_;
  std::unique_ptr<OrderService> order_;
  std::unique_ptr<PaymentMethodService> paymentMethod_;
  std::unique_ptr<InviteService> invite_;
  std::unique_ptr<NoticeService> notice_;
  std::unique_ptr<TicketService> ticket_;
};

// The panel-type flavour rule over the connection's type.
panel::Flavour flavourOf(board::PanelType type);

}  // namespace vusk::panel_api
