/*
 * Builds colour schemes from a seed colour, compares core versions, and combines settings and
 * runtime holders into the values that the rest of the program watches. Each holder reads its
 * sources through Ref, often selecting just one field so that unrelated edits do not change its
 * result. isStarted and portInUse are shared, which keeps the proxy and tray states in agreement
 * on both. Some sources are read only in certain branches, so what a holder depends on can vary
 * with the settings.
 */
#include "state/views.h"

#include <QColor>
#include <regex>

namespace vusk {

namespace {

// rgba() is an unsigned 32-bit value, so the result is never negative: opaque black is 0xFF000000,
// or 4278190080.
std::int64_t argb(const QColor& c) { return static_cast<std::int64_t>(c.rgba()); }

// The seed's hue at a chosen lightness; the saturation is kept within a readable range.
QColor tone(const QColor& seed, double lightness, double saturationScale = 1.0) {
  float h = 0, s = 0, l = 0, a = 0;
  seed.getHslF(&h, &s, &l, &a);
  if (h < 0) h = 0;  // achromatic seeds report no hue
  // The scale multiplies the seed's own saturation: 0.8 at scale 0.6 gives 0.48. The clamp keeps
  // the product in the 0 to 1 range that fromHslF accepts.
  const double sat = std::clamp(static_cast<double>(s) * saturationScale, 0.0, 1.0);
  // Alpha is fixed at 1, so a translucent seed still gives opaque colours.
  return QColor::fromHslF(h, static_cast<float>(sat), static_cast<float>(lightness), 1.0f);
}

// These are factors for the seed's saturation, not saturations themselves. 0 turns the derived
// colours grey, and a grey seed stays grey under all of them.
double variantChroma(SchemeVariant v) {
  switch (v) {
    case SchemeVariant::monochrome:
      return 0.0;
    case SchemeVariant::neutral:
      return 0.25;
    case SchemeVariant::tonalSpot:
      return 0.6;
    case SchemeVariant::vibrant:
    case SchemeVariant::expressive:
      return 1.0;
    default:  // fidelity, content and the rest follow the seed
      return 0.85;
  }
}

}  // namespace

ColorScheme generateColorScheme(std::int64_t seedArgb, Brightness brightness,
                                SchemeVariant variant) {
  // The cast keeps the low 32 bits, the ARGB part of the wider integer.
  const QColor seed = QColor::fromRgba(static_cast<QRgb>(seedArgb));
  const double chroma = variantChroma(variant);
  const bool dark = brightness == Brightness::dark;
  ColorScheme s;
  s.brightness = brightness;
  s.seed = seedArgb;
  s.variant = variant;
  // Each colour and its "on" partner sit far apart in lightness so that text stays legible: 0.78
  // against 0.20 in dark, 0.40 against 1.0 in light. Change them as a pair.
  s.primary = argb(tone(seed, dark ? 0.78 : 0.40, chroma));
  s.onPrimary = argb(tone(seed, dark ? 0.20 : 1.0, chroma));
  s.primaryContainer = argb(tone(seed, dark ? 0.30 : 0.90, chroma));
  s.onPrimaryContainer = argb(tone(seed, dark ? 0.90 : 0.10, chroma));
  // The factors multiply: tonalSpot gives 0.6 * 0.4 = 0.24 of the seed's saturation here, and the
  // surfaces below get far less, so they look nearly neutral.
  s.secondary = argb(tone(seed, dark ? 0.75 : 0.45, chroma * 0.4));
  s.surface = argb(tone(seed, dark ? 0.07 : 0.98, chroma * 0.08));
  s.onSurface = argb(tone(seed, dark ? 0.90 : 0.10, chroma * 0.08));
  s.surfaceVariant = argb(tone(seed, dark ? 0.30 : 0.90, chroma * 0.15));
  s.outline = argb(tone(seed, dark ? 0.60 : 0.50, chroma * 0.15));
  // Takes neither seed nor variant into account, so errors stay red even in a monochrome scheme.
  s.error = argb(dark ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xBA, 0x1A, 0x1A));
  return s;
}

// Compares field by field, which gives the strict order that sorted containers need. A field added
// to the key must go into both ties, or keys that differ only there would count as equal.
bool operator<(const ColorSchemeKey& a, const ColorSchemeKey& b) {
  return std::tie(a.a, a.b, a.c) < std::tie(b.a, b.b, b.c);
}

// Finds the first three dotted numbers anywhere in the text: "v1.19.33-x" gives 1, 19, 33, while
// "1.19" gives none.
std::optional<std::array<int, 3>> coreVersionParts(const std::string& versionText) {
  static const std::regex pattern(R"((\d+)\.(\d+)\.(\d+))");
  std::smatch m;
  if (!std::regex_search(versionText, m, pattern)) return std::nullopt;
  std::array<int, 3> parts{};
  for (int i = 0; i < 3; ++i) {
    try {
      // m[0] is the whole match, so the groups start at 1.
      parts[i] = std::stoi(m[i + 1].str());
    } catch (...) {
      return std::nullopt;  // a part too large to be a version number
    }
  }
  return parts;
}

// Compares as numbers, so 1.9.0 comes before 1.19.0, which a text comparison would reverse.
int compareVersionParts(const std::array<int, 3>& x, const std::array<int, 3>& y) {
  for (int i = 0; i < 3; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

bool coreVersionAtLeastFeature(const std::string& versionText) {
  const auto parts = coreVersionParts(versionText);
  // The bound is inclusive: 1.19.33 passes and 1.19.32 does not. Text without a version counts as
  // too old.
  return parts && compareVersionParts(*parts, {1, 19, 33}) >= 0;
}

namespace holders {

using state::Ref;

namespace {
bool isStarted(Ref& ref) {
  // Tests whether a run time is present, not its value, so 0 counts as started and a ticking time
  // does not change the result.
  return ref.select(runTimeProvider,
                    [](const std::optional<std::int64_t>& t) { return t.has_value(); });
}

std::int64_t portInUse(Ref& ref) {
  const auto& override = ref.watch(mixedPortOverrideHolder);
  const auto configured =
      ref.select(patchClashConfigProvider, [](const ClashConfig& c) { return c.mixedPort; });
  // An override wins over the configured mixed port for as long as it is set.
  return override ? *override : configured;
}
}  // namespace

const HolderDef<ProxyState> proxyStateProvider{
    QStringLiteral("proxyStateProvider"),
    [](Ref& ref) {
      ProxyState s;
      s.isStart = isStarted(ref);
      const auto net = ref.select(networkSettingProvider, [](const NetworkProps& n) {
        return VM2<bool, std::vector<std::string>>{n.systemProxy, n.bypassDomain};
      });
      s.bassDomain = net.b;
      // The user's own setting decides first; the fallback flag is watched only while that setting
      // is off.
      if (net.a) {
        s.systemProxy = true;
      } else if (ref.watch(tunFallbackFlagHolder)) {
        // While TUN fell back to the system proxy, the proxy is on as long as TUN is asked for.
        s.systemProxy =
            ref.select(patchClashConfigProvider, [](const ClashConfig& c) { return c.tun.enable; });
      }
      s.port = portInUse(ref);
      return s;
    },
    /*computed=*/true};

const HolderDef<TrayState> trayStateProvider{
    QStringLiteral("trayStateProvider"),
    [](Ref& ref) {
      const auto& net = ref.watch(networkSettingProvider);
      const auto& clash = ref.watch(patchClashConfigProvider);
      const auto& app = ref.watch(appSettingProvider);
      TrayState s;
      s.mode = clash.mode;
      s.port = portInUse(ref);
      s.autoLaunch = app.autoLaunch;
      s.systemProxy = net.systemProxy;  // the TUN fallback does not count here
      s.tunEnable = clash.tun.enable;
      s.isStart = isStarted(ref);
      s.locale = app.locale;
      const ThemeMode themeMode =
          ref.select(themeSettingProvider, [](const ThemeProps& t) { return t.themeMode; });
      switch (themeMode) {
        case ThemeMode::dark:
          s.brightness = Brightness::dark;
          break;
        case ThemeMode::light:
          s.brightness = Brightness::light;
          break;
        case ThemeMode::system:
          // The platform brightness is watched only in system mode, so it does not affect a fixed
          // dark or light theme.
          s.brightness = ref.watch(appBrightnessProvider);
          break;
      }
      s.groups = ref.watch(currentGroupsStateProvider);
      s.selectedMap = ref.watch(selectedMapProvider);
      return s;
    },
    true};

const HolderDef<StartButtonSelectorState> startButtonSelectorStateProvider{
    QStringLiteral("startButtonSelectorStateProvider"),
    [](Ref& ref) {
      StartButtonSelectorState s;
      s.isInit = ref.watch(initProvider);
      s.hasProfile =
          ref.select(profilesProvider, [](const std::vector<Profile>& p) { return !p.empty(); });
      return s;
    },
    true};

const HolderDef<VM2<std::int64_t, bool>> checkIpProvider{
    QStringLiteral("checkIpProvider"),
    [](Ref& ref) {
      // The second part is constant, so only a new number makes this value differ.
      return VM2<std::int64_t, bool>{ref.watch(checkIpNumProvider), true};
    },
    true};

const KeyedDef<ColorSchemeKey, ColorScheme> genColorSchemeProvider{
    QStringLiteral("genColorSchemeProvider"), [](Ref& ref, const ColorSchemeKey& key) {
      const auto theme = ref.select(themeSettingProvider, [](const ThemeProps& t) {
        return VM2<std::optional<std::int64_t>, SchemeVariant>{t.primaryColor, t.schemeVariant};
      });
      // A theme without a primary colour uses the default seed.
      return generateColorScheme(theme.a.value_or(kDefaultSeedColor), key.a, theme.b);
    }};

const KeyedDef<std::string, std::optional<OverrideData>> getProfileOverrideDataProvider{
    QStringLiteral("getProfileOverrideDataProvider"), [](Ref& ref, const std::string& id) {
      return ref.select(profilesProvider,
                        [id](const std::vector<Profile>& profiles) -> std::optional<OverrideData> {
                          for (const auto& p : profiles)
                            if (p.id == id) return p.overrideData;
                          // An unknown profile id gives none.
                          return std::nullopt;
                        });
    }};

const HolderDef<Config> configStateProvider{
    QStringLiteral("configStateProvider"),
    [](Ref& ref) {
      // Reassembles the document from its section holders. A section not copied here would keep
      // its default value in the result.
      Config c;
      c.appSetting = ref.watch(appSettingProvider);
      c.profiles = ref.watch(profilesProvider);
      c.currentProfileId = ref.watch(currentProfileIdProvider);
      c.overrideDns = ref.watch(overrideDnsProvider);
      c.dav = ref.watch(appDAVSettingProvider);
      c.networkProps = ref.watch(networkSettingProvider);
      c.vpnProps = ref.watch(vpnSettingProvider);
      c.themeProps = ref.watch(themeSettingProvider);
      c.windowProps = ref.watch(windowSettingProvider);
      c.patchClashConfig = ref.watch(patchClashConfigProvider);
      c.scriptProps = ref.watch(scriptStateProvider);
      c.appRoutingRules = ref.watch(appRoutingRulesHolder);
      return c;
    },
    true};

const HolderDef<UpdateParams> updateParamsProvider{
    QStringLiteral("updateParamsProvider"),
    [](Ref& ref) {
      // The route mode lives in the network settings, not in the clash config, so it is read first
      // and then captured to adapt the TUN part before the parameters are formed.
      const RouteMode routeMode =
          ref.select(networkSettingProvider, [](const NetworkProps& n) { return n.routeMode; });
      return ref.select(patchClashConfigProvider, [routeMode](const ClashConfig& c) {
        return c.updateParams(tunForRouteMode(c.tun, routeMode));
      });
    },
    true};

const HolderDef<VM3<std::optional<std::string>, std::optional<std::string>, std::optional<Dns>>>
    needSetupProvider{
        QStringLiteral("needSetupProvider"),
        [](Ref& ref) {
          VM3<std::optional<std::string>, std::optional<std::string>, std::optional<Dns>> t;
          t.a = ref.watch(currentProfileIdProvider);
          t.b = ref.select(scriptStateProvider, [](const ScriptProps& s) {
            const Script* active = s.currentScript();
            // Carries the script's content, so editing the active script changes the tuple even
            // though the same script stays selected.
            return active ? std::optional<std::string>(active->content) : std::nullopt;
          });
          // DNS counts only while the override is on; otherwise edits to it leave the tuple
          // unchanged.
          if (ref.watch(overrideDnsProvider))
            t.c = ref.select(patchClashConfigProvider, [](const ClashConfig& c) { return c.dns; });
          return t;
        },
        true};

const HolderDef<VM2<bool, bool>> autoSetSystemDnsStateProvider{
    QStringLiteral("autoSetSystemDnsStateProvider"),
    [](Ref& ref) {
      VM2<bool, bool> p;
      // TUN must really run in the core; being asked for is not enough. While stopped, the &&
      // skips the second watch.
      p.a = isStarted(ref) && ref.watch(realTunEnableProvider);
      const TunDnsMode dnsMode =
          ref.select(patchClashConfigProvider, [](const ClashConfig& c) { return c.tun.dnsMode; });
      switch (dnsMode) {
        case TunDnsMode::auto_:
          p.b = ref.select(networkSettingProvider,
                           [](const NetworkProps& n) { return n.autoSetSystemDns; });
          break;
        case TunDnsMode::disabled:
          p.b = false;
          break;
        case TunDnsMode::native:
        case TunDnsMode::hijack:
          // The check is negated, so a core that fails it gives true. The user's autoSetSystemDns
          // setting is not consulted in these two modes.
          p.b = !coreVersionAtLeastFeature();
          break;
      }
      return p;
    },
    true};

}  // namespace holders
}  // namespace vusk
