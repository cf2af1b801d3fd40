#include "shell/composition/settings_hooks.h"

#include "core/controller_lifecycle.h"
#include "core/core_instance.h"
#include "core_config/dns_rewrites.h"
#include "core_config/ipv6_intent.h"
#include "foundation/logger.h"
#include "foundation/settings_list_items.h"
#include "foundation/single_key_settings.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel_api/screen_actions/log_rows.h"
#include "screens/settings/network/dns_upstream_tile.h"
#include "shell/composition/lifecycle_hooks.h"
#include "shell/composition/root_overlays.h"
#include "state/app_holders.h"
#include "ui_kit/controls/page_scaffold.h"
#include "ui_kit/theme/brand_colour.h"

namespace vusk::shell {

QCoro::Task<std::optional<QString>> promptCustomDnsUpstream(QString current) {
  // The prompt belongs to the overseas DNS tile; the app-wide hook opens the same one.
  return screens::settings::promptCustomDnsUpstream(std::move(current));
}

std::vector<NodeLine> remoteNodeLines(const board::BoardConfig* config) {
  if (!config || config->status() != board::ConfigAccessorState::ready) return {};
  return config->fields().nodeLines;
}

void bindSettingsActionHooks(SettingsActionHooks& hooks, SettingsHookParts parts) {
  PreferencesStore* prefs = &parts.prefs;
  state::Container* container = &parts.container;
  ControllerLifecycle* lifecycle = &parts.lifecycle;
  RootOverlays* overlays = &parts.overlays;
  panel_api::DiagnosticExporter* exporter = &parts.exporter;
  QuicStatusRecord* quic = &parts.quicStatus;
  const board::BoardConfig* board = parts.boardConfig;

  hooks.clearQuicStatus = [quic] { quic->clear(); };
  hooks.savePreferences = [prefs, container] { return saveSettingsDocument(*prefs, *container); };
  hooks.rememberIpv6UserChoice = [prefs]() -> QCoro::Task<void> {
    Ipv6IntentEnv env;
    env.prefs = prefs;
    env.setUserChoiceState = [](bool chose) { ipv6UserChoiceSetting().set(chose); };
    QCoro::Task<void> remembering = rememberIpv6UserChoice(std::move(env));
    co_await std::move(remembering);
  };
  hooks.updateGeoDatabase = [lifecycle] { return lifecycle->geoDataUpdateOnce(); };
  hooks.promptCustomDnsUpstream = [](QString current) {
    return promptCustomDnsUpstream(std::move(current));
  };
  // The skin test and the accent change belong to the UI kit's brand colour.
  ui::bindBrandColourHooks(hooks);
  // The log export runs under the busy bar of the page on top; without an attached page
  // scaffold it runs on its own (and, asked to run under a flag anyway, under the root one).
  hooks.hasPageScaffold = [] { return ui::PageScaffoldState::topmost() != nullptr; };
  hooks.exportDiagnosticBundle = [exporter] { return exporter->exportDiagnosticBundle(); };
  hooks.runWithBusyFlag = [overlays](QString title, std::function<QCoro::Task<bool>()> job) {
    if (ui::PageScaffoldState* scaffold = ui::PageScaffoldState::topmost())
      return ui::runWithPageScaffoldBusy(*scaffold, std::move(title), std::move(job));
    return overlays->runWithBusyFlag(std::move(title), std::move(job));
  };
  hooks.nodeLines = [board] {
    return remoteNodeLines(board ? board : board::boardConfigInstance());
  };
  hooks.ensureDataDirPrivate = [dir = parts.dataDir]() -> QCoro::Task<bool> {
    co_return ensureDataDirPrivate(dir);
  };
}

}  // namespace vusk::shell
