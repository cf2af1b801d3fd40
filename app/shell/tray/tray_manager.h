#pragma once

// The one tray of the process: the notification-area icon with its context menu, driven by the
// TrayState. The menu is rebuilt only when the connection starts or stops or the language
// changes; every other change moves check marks and rewrites the status line. The speed line,
// the status line's node (followed from the catch-all rule's target in rule mode) and the
// connectivity test item are updated in place. Native callbacks only queue work: every action
// runs on a zero-delay timer.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/controller_actions.h"
#include "core/proxy_groups.h"
#include "core/rule_pages.h"
#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/screen_state.h"
#include "shell/tray/tray_actions.h"
#include "shell/tray/tray_icon.h"

namespace vusk::shell {

inline constexpr const char* kTrayTooltip = "Tolvi Tolvi";
inline constexpr const char* kTrayIconAsset = "assets/images/icon.ico";
// Where the build places the client's assets: inside the client's own binary, as resources, so
// that no install step can leave them behind.
inline constexpr const char* kClientAssetFolder = ":/";
inline constexpr int kTrayNodeWalkLimit = 16;

// Doubles each "&", so the menu shows it once instead of taking it for a mnemonic.
QString escapeMenuLabel(const QString& label);
// The text of `isStart`, "|", the text of the language: equal keys keep the menu.
QString trayMenuKey(const TrayState& state);
// The node the traffic goes through: from "GLOBAL" in global mode, from the catch-all rule's
// target in rule mode (from "GLOBAL" when that is no group), followed through at most 16
// groups; none in direct mode, for a chain longer than that or a cycle, or an empty choice (a
// Smart group then stands for itself).
std::optional<std::string> resolveTrayNode(const std::vector<Group>& groups,
                                           const TextMap<std::string>& selectedMap, Mode mode,
                                           const std::optional<QString>& finalRuleTarget);
// The connectivity item's text for a delay value (none: the core is not running).
QString trayConnectivityLabel(std::optional<std::int64_t> value);

class TrayManager {
 public:
  // `assetFolder`: the folder the build places the client's assets in, beside the executable.
  TrayManager(Clock& clock, state::Container& container, TrayPlatform& platform,
              TrayActions& actions, ControllerSource core, QString assetFolder);
  ~TrayManager();
  TrayManager(const TrayManager&) = delete;
  TrayManager& operator=(const TrayManager&) = delete;

  // Brings icon, tooltip, menu and status line up to date; never throws (a failure is logged,
  // reported once per process, and the next state tries again). An icon image that does not
  // load still leaves the tooltip and the menu in place; the next state loads it again.
  void updateTray(const TrayState& state);

  // The light updates used while the menu stays.
  void refreshTrayChecks(const TrayState& state);
  void updateTrayStatusLabel(const TrayState& state);
  void refreshFinalRuleTarget(const TrayState& state);

  QString trayStatusText(const TrayState& state) const;
  // The connectivity item's action; one test at a time.
  void runTrayConnectivityTest();

  // What the controller side calls: the speed line (updateTrayState) and the catch-all rule
  // read (readFinalRuleTarget).
  TrayUpdateHooks updateHooks();
  FinalRuleHooks finalRuleHooks();

  // Observability for tests.
  TrayIcon* icon() const { return icon_.get(); }
  const std::shared_ptr<TrayMenuModel>& menu() const { return menu_; }
  const std::optional<TrayState>& lastState() const { return lastState_; }
  const std::shared_ptr<TrayFinalRule>& finalRule() const { return finalRule_; }
  bool connectivityTestRunning() const { return testRunning_; }
  int menuBuilds() const { return menuBuilds_; }

 private:
  struct Registration {
    int index = -1;
    bool listens = false;
    std::function<void()> action;
    std::function<bool(const TrayState&)> check;
  };

  TrayIcon* getOrCreateTrayIcon();
  void setTrayIcon();
  void buildTrayMenu(const TrayState& state);
  int addInfoItem(TrayMenuModel& menu, const QString& label);
  int addActionItem(TrayMenuModel& menu, const QString& label, std::function<void()> action,
                    std::function<bool(const TrayState&)> check = nullptr);
  void onTrayItemClick(const TrayMenuModel* menu, int index);
  void onTrayIconClick();
  void defer(std::function<void()> fn);
  void reportFailure(std::exception_ptr error);
  void storeTrafficSample(const std::optional<TrafficSample>& sample);
  void finishConnectivityTest(const QString& label, std::uint64_t generation);
  QCoro::Task<void> measureTrayConnectivity(std::string node, std::optional<std::string> type,
                                            std::uint64_t generation);

  // The menu items' actions.
  void trayShowWindow();
  void trayToggleConnection();
  void traySelectMode(Mode mode);
  void trayToggleTun();
  void trayToggleSystemProxy();
  void trayToggleAutoLaunch();
  void trayCopyEnvironment();
  void trayExit();

  Clock& clock_;
  state::Container& container_;
  TrayPlatform& platform_;
  TrayActions& actions_;
  ControllerSource core_;
  QString assetFolder_;

  std::unique_ptr<TrayIcon> icon_;
  QString iconPath_;
  bool tooltipSet_ = false;
  std::shared_ptr<TrayMenuModel> menu_;
  std::vector<Registration> registrations_;
  std::optional<QString> lastMenuKey_;
  std::optional<TrayState> lastState_;
  bool failureReported_ = false;
  std::optional<int> statusItem_, speedItem_, testItem_;
  std::optional<TrafficSample> trafficSample_;
  std::optional<QString> connectivityLabel_;
  bool testRunning_ = false;
  std::uint64_t connectivityGeneration_ = 0;
  std::optional<std::optional<std::string>> menuLanguage_;
  std::shared_ptr<TrayFinalRule> finalRule_ = std::make_shared<TrayFinalRule>();
  std::vector<std::shared_ptr<TrayMenuModel>> retiring_;
  int menuBuilds_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The process-wide tray, set once by the shell when it makes it (null before).
TrayManager* trayManager();
void setTrayManager(TrayManager* manager);

}  // namespace vusk::shell
