#pragma once

// What the tray's menu items do to the rest of the app. The shell answers it over the app
// controller, the settings actions, the TUN helper flow and the quit coordinator.

#include <functional>

#include "models/clash_config.h"
#include "models/config.h"
#include "models/enums.h"
#include "models/settings_sections.h"

namespace vusk::shell {

class TrayActions {
 public:
  virtual ~TrayActions() = default;
  virtual void showMainWindow() = 0;
  virtual void recoverTunHelperOnConnect() = 0;
  virtual void updateStatus(bool connect) = 0;
  virtual void changeOutboundMode(Mode mode) = 0;
  virtual void clearTunPending() = 0;
  virtual void updatePatchClashConfig(const std::function<void(ClashConfig&)>& patch) = 0;
  virtual void scheduleSavePreferences() = 0;
  virtual void updateNetworkSettings(const std::function<void(NetworkProps&)>& patch) = 0;
  virtual void updateAppSettings(const std::function<void(AppSettingProps&)>& patch) = 0;
  virtual void copyProxyEnvironment(int port) = 0;
  virtual void requestQuit(QuitSource source) = 0;
};

}  // namespace vusk::shell
