#pragma once

// What the network, general, tools, node-line and override tiles do when the user changes
// them: the value stored and where, the core reconfiguration that follows, and the toast or
// dialog shown. The core controller, the screens' dialogs and the remote configuration are
// reached through the hooks the shell binds; preference writes are best effort.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/app_routing.h"
#include "core/controller_seams.h"
#include "core/proxy_groups.h"
#include "foundation/clock.h"
#include "foundation/colour_text.h"
#include "foundation/lifetime.h"
#include "foundation/preferences_store.h"
#include "foundation/single_key_settings.h"
#include "foundation/state/state_container.h"
#include "models/enums.h"
#include "models/profile.h"
#include "settings_actions/settings_holders.h"
#include "state/clash_patch.h"

namespace vusk {

// The two single-key mode settings typed by the models' enumerations.
SettingHolder<QuicBlockMode>& quicModeSetting();
SettingHolder<DnsUpstreamMode>& dnsUpstreamModeSetting();

// The mode the settings show: auto unless the user chose; then on or off from the patch.
Ipv6Mode currentIpv6Mode(bool userChose, bool ipv6On);

// Preference keys written by these actions.
inline constexpr const char* kBrandColorKey = "brand_color_user_v1";
inline constexpr const char* kIpv6LegacyGuideKey = "ipv6_legacy_guide_migrated_v1";
inline constexpr const char* kGeoLastUpdateMsKey = "geo_last_update_ms_v1";
inline constexpr const char* kCoreNotRunningText = "__core_not_running__";

// The brand colour text compiled into the client, and its value.
inline constexpr const char* kBuiltInBrandColorText = "2563EB";
inline constexpr std::int64_t kDefaultBrandColor = 0xFF2563EB;

// The rule list an edited override rule lands in: the one with the same id is replaced in
// place, a new one goes first.
std::vector<Rule> withEditedRule(std::vector<Rule> rules, const Rule& rule);
// Applies an edited rule to the profile override editor's state (the added rules when the
// override type is `added`, else the override rules).
ProfileOverrideStateModel withEditedOverrideRule(const ProfileOverrideStateModel& state,
                                                 const Rule& rule);
// The rule from the dialog into the editor state's active list of `container`: the one with its
// id replaced in place, else put first.
void storeEditedOverrideRule(state::Container& container, const Rule& rule);
// Opens the rule editor over the editor state of `container` (an editor page's own scope); a
// yielded rule lands in that state's active list (storeEditedOverrideRule).
QCoro::Task<void> editOverrideRule(state::Container& container, std::optional<Rule> rule);

// The running core's cache and connection calls: false when no core runs or the request fails.
class CoreForwards {
 public:
  explicit CoreForwards(ControllerSource source) : source_(std::move(source)) {}
  QCoro::Task<bool> flushDnsCache();
  QCoro::Task<bool> flushFakeIpCache();
  QCoro::Task<bool> closeAllConnections();
  // POST "/configs/geo": none on success, the error text, or "__core_not_running__".
  QCoro::Task<std::optional<QString>> updateGeoDatabase();

 private:
  // No core, or a call that fails, is false.
  QCoro::Task<bool> forward(QCoro::Task<bool> (ControllerClient::*call)());
  ControllerSource source_;
};

// What an update check reports.
struct UpdateCheckOutcome {
  bool updateAvailable = false;
  bool failed = false;  // the state carries a failure
  bool forced = false;
  QVariantMap details;
};

struct SettingsActionHooks {
  // ---- the core controller (the rest of it is the SettingsControl) ----
  std::function<void()> clearQuicStatus;  // the builder's last QUIC status, until its next build
  std::function<QCoro::Task<void>()> savePreferences;
  std::function<QCoro::Task<void>()> rememberIpv6UserChoice;
  // Overrides the geo update of CoreForwards (the controller's one-at-a-time run).
  std::function<QCoro::Task<std::optional<QString>>()> updateGeoDatabase;
  // ---- dialogs and screens ----
  // The reset tiles' "Make sure to reset" question: true only when confirmed. None: the confirm
  // dialog on the root navigator.
  std::function<QCoro::Task<bool>()> confirmReset;
  // The custom DNS prompt, pre-filled with the current text; none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QString current)> promptCustomDnsUpstream;
  std::function<bool()> isNonClassicSkin;
  std::function<void(std::optional<std::int64_t> argb)> setGlobalAccentColor;
  std::function<QCoro::Task<UpdateCheckOutcome>()> checkForUpdate;
  std::function<void(UpdateCheckOutcome)> openUpdateDialog;  // when the navigator is mounted
  // ---- log export ----
  std::function<bool()> hasPageScaffold;
  std::function<QCoro::Task<bool>()> exportDiagnosticBundle;
  // Runs the job under the scaffold's busy flag (it shows its own error dialog); none on failure.
  std::function<QCoro::Task<std::optional<bool>>(QString title, std::function<QCoro::Task<bool>()>)>
      runWithBusyFlag;
  // ---- node lines ----
  std::function<std::vector<NodeLine>()> nodeLines;  // empty while the remote config is not loaded
  // ---- node cards ----
  // The core's data folder made private before a node's delay test; false: no test runs.
  std::function<QCoro::Task<bool>()> ensureDataDirPrivate;
  // ---- per-app routing ----
  // The process-name dialog: the trimmed text on Confirm, none on Cancel or dismissal.
  std::function<QCoro::Task<std::optional<QString>>()> promptProcessName;
  // The target picker over the offered outbounds: the chosen name, none when closed without one.
  std::function<QCoro::Task<std::optional<std::string>>(RoutingTargets)> pickRoutingTarget;
  // ---- texts ----
  std::function<QString(QString)> sanitizeErrorText;  // none: the friendly error text
};

class SettingsActions {
 public:
  static constexpr Millis kExportWindow{180000};

  SettingsActions(state::Container& container, PreferencesStore& prefs, Clock& clock,
                  SettingsControl& controller, ControllerSource core, SettingsActionHooks hooks);

  // ---- network ----
  void onTunTileTapped(bool shownValue);
  void setSystemProxy(bool value);
  QCoro::Task<void> pickTunMtu(std::optional<std::int64_t> mtu);
  QCoro::Task<void> pickIpv6Mode(Ipv6Mode mode);
  QCoro::Task<void> pickQuicMode(QuicBlockMode mode);
  QCoro::Task<void> setUseLocalDns(bool value);
  void setLanSharing(bool value);
  void setDomainSniffing(bool value);
  // The delay tests' address (taken as given; the tile has checked it).
  void setTestUrl(const QString& url);
  QCoro::Task<void> resetNetwork();
  QCoro::Task<void> pickDnsUpstream(DnsUpstreamMode mode);
  QCoro::Task<void> resetBypassDomain();
  QCoro::Task<void> setFakeIpExclusions(std::vector<std::string> edited);

  // ---- general ----
  QCoro::Task<void> disableDeveloperMode();
  QCoro::Task<void> pickThemeColor();
  // The picked colour (none: back to the default), only under a skin other than "classic"; a
  // colour equal to the default counts as none. Memory and the brand-colour holder change
  // before the preference is written.
  QCoro::Task<void> setUserBrandColor(std::optional<std::int64_t> colour);
  QCoro::Task<void> checkForUpdatesManually();

  // ---- tools ----
  QCoro::Task<void> flushDnsAndFakeIp();
  QCoro::Task<void> updateRoutingData();
  QCoro::Task<void> exportLogs();

  // ---- node line ----
  // The holder is created on first use (its stored choice starts loading then).
  std::shared_ptr<NodeLineNotifier> nodeLineHolder();
  QCoro::Task<void> selectNodeLine(std::optional<NodeLine> line);
  QCoro::Task<void> reapplySubscription();
  QCoro::Task<void> reconcileNodeLines(std::vector<NodeLine> lines);
  // A pick in the picker: switches, then, while the dialog is still mounted, closes it and
  // toasts when the choice changed.
  QCoro::Task<void> onNodeLinePicked(std::optional<NodeLine> line, std::function<bool()> mounted,
                                     std::function<void()> closeDialog);

  // Takes the remote configuration's node lines, reconciles the choice with them and, while the
  // page is still mounted, opens the picker over them.
  QCoro::Task<void> openNodeLinePicker(std::function<bool()> mounted,
                                       std::function<void(std::vector<NodeLine> lines)> openPicker);

  // ---- per-app routing ----
  // Asks for a process name and, when one was given and the page is still mounted, picks its
  // target. An empty name ends the flow without a picker and without a change.
  QCoro::Task<void> addAppRoutingRule(std::function<bool()> mounted);
  // Offers the current groups' outbounds; a name chosen while the page is still mounted becomes
  // the process's target (one core setup when it changed). A closed picker changes nothing.
  QCoro::Task<void> pickAppRoutingTarget(std::string process, std::function<bool()> mounted);
  // Sets or (none, empty) removes one rule; a real change schedules one core setup.
  void setAppRoutingTarget(const std::string& process, const std::optional<std::string>& target);

  // ---- override rules ----
  // Opens the rule editor; a yielded rule lands in the editor state's active list.
  QCoro::Task<void> editOverrideRule(std::optional<Rule> rule);

  // Applies the patch transform to patchClashConfig and commits the document (an unchanged
  // patch commits nothing).
  void updatePatchClashConfig(const std::function<void(ClashConfig&)>& patch);
  // The same with a transform that gives the new overrides, or none to leave them.
  void updatePatchClashConfig(const ClashConfigTransform& transform);

  CoreForwards& core() { return core_; }
  // An update check or a routing data update is running (the tiles show their busy form).
  bool checkingForUpdate() const { return updateCheckBusy_; }
  bool updatingRoutingData() const { return geoUpdateBusy_; }

 private:
  // The reset tiles' "Make sure to reset" confirmation.
  QCoro::Task<bool> confirmReset();
  void applySilently();
  QString errorTextForToast(const QString& text) const;

  state::Container& container_;
  PreferencesStore& prefs_;
  Clock& clock_;
  SettingsControl& controller_;
  CoreForwards core_;
  SettingsActionHooks hooks_;
  std::shared_ptr<NodeLineNotifier> nodeLine_;
  bool updateCheckBusy_ = false;
  bool geoUpdateBusy_ = false;
  std::optional<std::pair<std::uint64_t, qint64>> exportStarted_;  // (run, monotonic ms)
  std::uint64_t exportRun_ = 0;
  Lifetime life_;
};

}  // namespace vusk
