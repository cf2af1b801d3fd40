#include "panel_api/client/panel_services.h"

namespace vusk::panel_api {

panel::Flavour flavourOf(board::PanelType type) {
  return type == board::PanelType::xboard ? panel::Flavour::xboard : panel::Flavour::v2board;
}

panel::Flavour PanelServices::flavour() const {
  sdk_.requireSdkInitialized();
  return flavourOf(sdk_.panelType());
}

panel::PanelEndpoints& PanelServices::endpoints() {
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

AccountApi& PanelServices::accountApi() {
  endpoints();
  return *account_;
}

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

CommerceApi& PanelServices::commerceApi() {
  const panel::Flavour f = flavour();
  if (!commerce_) commerce_ = std::make_unique<CommerceApi>(f, sdk_.httpService(), clock_);
  return *commerce_;
}

void PanelServices::release() {
  user_.reset();
  auth_.reset();
  commerce_.reset();
  account_.reset();
  endpoints_.reset();
}

}  // namespace vusk::panel_api
