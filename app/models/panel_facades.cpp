#include "models/panel_facades.h"

#include <stdexcept>

namespace vusk::panel {

QCoro::Task<UserModel> UserApi::fetchUserInfo() {
  throw std::logic_error("user info is not offered by this endpoint");
  co_return UserModel{};
}

}  // namespace vusk::panel
