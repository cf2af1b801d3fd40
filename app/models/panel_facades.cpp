#include "models/panel_facades.h"

#include <stdexcept>

namespace vusk::panel {

QCoro::Task<UserModel> UserApi::fetchUserInfo() {
  throw std::logic_error("user info is not offered by this endpoint");
  co_return UserModel{};
}

AuthService& PanelFacades::auth() {
  if (!auth_) auth_ = std::make_unique<AuthService>(endpoints_.mailLink);
  return *auth_;
}

UserService& PanelFacades::user() {
  if (!user_) {
    user_ = std::make_unique<UserService>(
        flavour_, flavour_ == Flavour::v2board ? endpoints_.v2boardUser : endpoints_.xboardUser,
        endpoints_.checkIn);
  }
  return *user_;
}

}  // namespace vusk::panel
