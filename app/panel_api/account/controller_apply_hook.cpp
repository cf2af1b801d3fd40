#include "panel_api/account/controller_apply_hook.h"

#include <algorithm>

#include "core/app_controller.h"
#include "core/core_session.h"
#include "core/runtime_state.h"
#include "foundation/logger.h"
#include "state/app_holders.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/node_favorites_store.h"
#include "subscription/profile_files.h"
#include "subscription/subscription_downloader.h"

namespace vusk::panel_api {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("profile_import_service"));
  return l;
}

QCoro::Task<void> deleteLogged(QString profilesDir, QString profileId,
                               NodeFavoritesStore* favorites) {
  std::function<void(const QString&)> removeFavorites;
  if (favorites) {
    removeFavorites = [favorites](const QString& id) {
      auto started = favorites->removeProfileFavorites(id.toStdString());
    };
  }
  try {
    co_await deleteProfileData(std::move(profilesDir), profileId, std::move(removeFavorites));
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("删除配置数据失败: ") + profileId, LoggedError::fromException(e));
  }
}

}  // namespace

QCoro::Task<void> ControllerApplyHook::applyProfileNow(bool) {
  co_await parts_.controller.applyProfileNow();
}

int ControllerApplyHook::groupCount() {
  return static_cast<int>(parts_.container.read(holders::groupsProvider).size());
}

void ControllerApplyHook::deleteProfileData(const std::string& profileId) {
  auto started = deleteLogged(QString::fromStdString(parts_.files.profilesDirectory().string()),
                              QString::fromStdString(profileId), parts_.favorites);
}

QCoro::Task<void> ControllerApplyHook::clearSubscriptionOnLogout(const std::string& profileId) {
  std::function<void(const std::string&)> removeData = [this](const std::string& id) {
    deleteProfileData(id);
  };
  auto clearing = parts_.controller.clearSubscriptionOnLogout(profileId, std::move(removeData));
  co_await std::move(clearing);
}

QCoro::Task<void> ControllerApplyHook::clearCoreAfterCancelledImport() {
  co_await parts_.bootstrap.clearCoreAfterCancelledImport();
}

std::uint64_t ControllerApplyHook::dataPathEpoch() { return parts_.dataPath.transitionEpoch(); }

QCoro::Task<bool> ControllerApplyHook::waitForDataPathStable() {
  const bool waited = co_await parts_.downloader.waitForDataPathStable();
  co_return waited;
}

}  // namespace vusk::panel_api
