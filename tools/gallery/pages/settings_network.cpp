// The network settings page in its scaffold: as a new client has it, and with TUN on (the
// local-DNS switch off and disabled although the flag is stored on, MTU 1400, LAN sharing on).
// Render it under "classic" for the plain sections and under a skin with its own list style
// for the grouped cards.

#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "screens/settings/network/network_page.h"
#include "screens/settings/settings_qml_types.h"
#include "settings_actions/settings_actions.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"

namespace vusk::gallery {

namespace {

using screens::settings::NetworkPageParts;
using screens::settings::NetworkSettingsPageModel;

// The page's container writes through to the process-wide state, and the page reads the
// process-wide network values: all of them are put back when the shot is done.
struct KeepNetworkState {
  KeepNetworkState()
      : config(globalAppState().config),
        localDns(useLocalDnsSetting().value()),
        ipv6Chose(ipv6UserChoiceSetting().value()),
        quic(quicModeSetting().value()) {}
  ~KeepNetworkState() {
    globalAppState().config = config;
    useLocalDnsSetting().set(localDns);
    ipv6UserChoiceSetting().set(ipv6Chose);
    quicModeSetting().set(quic);
  }
  KeepNetworkState(const KeepNetworkState&) = delete;
  KeepNetworkState& operator=(const KeepNetworkState&) = delete;
  Config config;
  bool localDns, ipv6Chose;
  QuicBlockMode quic;
};

// No core runs in these shots: the page's requests go nowhere.
struct IdleControl final : SettingsControl {
  void applyProfile(bool) override {}
  QCoro::Task<void> runApplyProfile(bool) override { co_return; }
  void setTunEnabled(bool) override {}
  void scheduleCoreSetup() override {}
  bool isVpnConnected() override { return false; }
};

struct NetworkShotParts : KeepNetworkState, OwnContainer {
  NetworkShotParts() {
    useLocalDnsSetting().set(false);
    ipv6UserChoiceSetting().set(false);
    quicModeSetting().set(QuicBlockMode::block);
  }
  QTemporaryDir dir;
  PreferencesStore prefs{
      SharedPreferences::load(dir.filePath(QStringLiteral("prefs.json")).toStdString())};
  IdleControl control;
};

class GalleryNetworkPage : private NetworkShotParts, public NetworkSettingsPageModel {
 public:
  explicit GalleryNetworkPage(ShotContext& ctx)
      : NetworkSettingsPageModel(NetworkPageParts{
            ownContainer, prefs, ctx.clock, control, [] { return nullptr; }, SettingsActionHooks{},
            [] { return std::optional<QuicEffective>(QuicEffective::blockedByClient); }}) {
    if (ctx.state != QLatin1String("tun-on")) return;
    useLocalDnsSetting().set(true);
    updateAppConfig(ownContainer, [](const Config& c) {
      Config next = c;
      next.patchClashConfig.tun.enable = true;
      next.patchClashConfig.tun.mtu = 1400;
      next.patchClashConfig.allowLan = true;
      next.networkProps.systemProxy = false;
      return next;
    });
  }
  ~GalleryNetworkPage() override = default;
};

}  // namespace

void registerSettingsNetworkPages(GalleryRegistry& registry) {
  screens::settings::useSettingsQmlTypes();
  registry.add({
      .id = QStringLiteral("network-settings"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/NetworkSettingsScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryNetworkPage>(ctx);
      },
      .states = {plainState(QStringLiteral("default")), plainState(QStringLiteral("tun-on"))},
  });
}

}  // namespace vusk::gallery
