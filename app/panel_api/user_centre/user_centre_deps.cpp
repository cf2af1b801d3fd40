#include "panel_api/user_centre/user_centre_deps.h"

#include "panel/board_sdk.h"
#include "panel/panel_errors.h"

namespace vusk::panel_api {

const state::HolderDef<UserCentreDeps> userCentreDepsProvider{
    QString(), [](state::Ref&) -> UserCentreDeps {
      throw board::StateError(QStringLiteral(
          "userCentreDepsProvider was not injected: the start sequence must override it with the "
          "SDK wait, the account refresh, the preference store and the clock"));
    }};

const UserCentreDeps& userCentreDeps(state::Container& container) {
  const UserCentreDeps& d = container.read(userCentreDepsProvider);
  const char* missing = !d.sdk         ? "sdk"
                        : !d.refresher ? "refresher"
                        : !d.prefs     ? "prefs"
                        : !d.clock     ? "clock"
                                       : nullptr;
  if (missing)
    throw board::StateError(QStringLiteral("userCentreDepsProvider lacks ") +
                            QLatin1String(missing));
  return d;
}

}  // namespace vusk::panel_api
