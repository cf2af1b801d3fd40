// The network settings page in its scaffold as a new client has it (the DNS-tools view under the
// TUN heading, no core running), under "classic" (plain sections) and under a skin with its own
// settings-list style (grouped cards), and under the shot's own skin with TUN on (the local-DNS
// switch off and disabled although the flag is stored on, MTU 1400, LAN sharing on).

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
#include "screens/tools/dns/dns_query_page.h"
#include "settings_actions/settings_actions.h"
#include "state/app_holders.h"

namespace vusk::gallery {

namespace {

using screens::settings::NetworkPageParts;
using screens::settings::NetworkSettingsPageModel;

// The page reads the process-wide network values: they are put back when the shot is done.
struct KeepNetworkState {
  KeepNetworkState()
      : localDns(useLocalDnsSetting().value()),
        ipv6Chose(ipv6UserChoiceSetting().value()),
        quic(quicModeSetting().value()) {}
  ~KeepNetworkState() {
    useLocalDnsSetting().set(localDns);
    ipv6UserChoiceSetting().set(ipv6Chose);
    quicModeSetting().set(quic);
  }
  KeepNetworkState(const KeepNetworkState&) = delete;
  KeepNetworkState& operator=(const KeepNetworkState&) = delete;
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

// The state's skin: "classic" (plain sections) or a skin with its own settings-list style.
const char* networkSkin(const QString& state) {
  return state == QLatin1String("classic")   ? "classic"
         : state == QLatin1String("grouped") ? "ios"
                                             : nullptr;
}

struct NetworkShotParts : KeepNetworkState, OwnContainer {
  explicit NetworkShotParts(const QString& state) {
    drawUnderSkin(networkSkin(state));
    useLocalDnsSetting().set(false);
    ipv6UserChoiceSetting().set(false);
    quicModeSetting().set(QuicBlockMode::block);
  }
  QTemporaryDir dir;
  PreferencesStore prefs{
      SharedPreferences::load(dir.filePath(QStringLiteral("prefs.json")).toStdString())};
  IdleControl control;
};

// The page's parts; its TUN section ends with the DNS-tools view over no core.
NetworkPageParts networkParts(NetworkShotParts& shot, Clock& clock) {
  NetworkPageParts parts{
      shot.ownContainer,
      shot.prefs,
      clock,
      shot.control,
      [] { return nullptr; },
      SettingsActionHooks{},
      [] { return std::optional<QuicEffective>(QuicEffective::blockedByClient); }};
  parts.dnsToolsView = screens::tools::DnsToolsViews::viewUrl().toString();
  parts.makeDnsTools = []() -> std::unique_ptr<QObject> {
    screens::tools::DnsToolSources none;
    none.core = [] { return static_cast<ControllerClient*>(nullptr); };
    return std::make_unique<screens::tools::DnsQueryPage>(std::move(none));
  };
  return parts;
}

class GalleryNetworkPage : private NetworkShotParts, public NetworkSettingsPageModel {
 public:
  explicit GalleryNetworkPage(ShotContext& ctx)
      : NetworkShotParts(ctx.state), NetworkSettingsPageModel(networkParts(*this, ctx.clock)) {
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
      .states = {plainState(QStringLiteral("classic")), plainState(QStringLiteral("grouped")),
                 plainState(QStringLiteral("tun-on"))},
  });
}

}  // namespace vusk::gallery
