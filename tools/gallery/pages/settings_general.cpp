// The settings page in its scaffold: under "classic" (theme mode, no colour tile), under a skin
// with its own list style (theme colour, grouped cards) and under the shot's own skin in
// developer mode with log capture and auto launch on (the developer entries, the logs entry and
// silent launch shown).

#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "screens/settings/general/color_picker.h"
#include "screens/settings/general/general_tiles.h"
#include "screens/settings/general/language_menu.h"
#include "screens/settings/general/settings_page.h"
#include "screens/settings/settings_qml_types.h"
#include "settings_actions/settings_holders.h"
#include "state/app_holders.h"
#include "state/tun_switch.h"

namespace vusk::gallery {

namespace {

using screens::settings::SettingsPageModel;
using screens::settings::SettingsPageParts;

struct IdleSettingsControl final : SettingsControl {
  void applyProfile(bool) override {}
  QCoro::Task<void> runApplyProfile(bool) override { co_return; }
  void setTunEnabled(bool) override {}
  void scheduleCoreSetup() override {}
  bool isVpnConnected() override { return false; }
};

// The state's skin: "classic" (theme mode, no colour tile) or a skin with its own list style.
const char* settingsSkin(const QString& state) {
  return state == QLatin1String("classic")   ? "classic"
         : state == QLatin1String("skinned") ? "ios"
                                             : nullptr;
}

struct SettingsShotParts : OwnContainer {
  explicit SettingsShotParts(const QString& state) { drawUnderSkin(settingsSkin(state)); }
  QTemporaryDir dir;
  PreferencesStore prefs{
      SharedPreferences::load(dir.filePath(QStringLiteral("prefs.json")).toStdString())};
  IdleSettingsControl control;
};

class GallerySettingsPage : private SettingsShotParts, public SettingsPageModel {
 public:
  explicit GallerySettingsPage(ShotContext& ctx)
      : SettingsShotParts(ctx.state),
        SettingsPageModel(SettingsPageParts{ownContainer,
                                            prefs,
                                            ctx.clock,
                                            control,
                                            [] { return nullptr; },
                                            SettingsActionHooks{},
                                            {},
                                            QStringLiteral("1.4.0")}) {
    // The language row names the catalogue the shot is drawn in, the theme row its theme.
    const std::string lang = ctx.lang.toStdString();
    updateAppSettings(ownContainer, [&lang](AppSettingProps& s) { s.locale = lang; });
    const ThemeMode mode = ctx.dark ? ThemeMode::dark : ThemeMode::light;
    screens::settings::updateThemeSettings(ownContainer, [mode](const ThemeProps& p) {
      ThemeProps next = p;
      next.themeMode = mode;
      return std::optional<ThemeProps>(next);
    });
    if (ctx.state != QLatin1String("developer")) return;
    updateAppSettings(ownContainer, [](AppSettingProps& s) {
      s.autoLaunch = true;
      s.logCapture = true;
    });
    developerModeNotifier(prefs).set(true);
  }
  ~GallerySettingsPage() override { developerModeNotifier(prefs).set(false); }
};

// The language menu over its own document with the shot's language stored.
class GalleryLanguageMenu : private OwnContainer,
                            public screens::settings::LanguageMenuModel {
 public:
  explicit GalleryLanguageMenu(ShotContext& ctx)
      : LanguageMenuModel(ownContainer) {
    choose(ctx.lang);
  }
};

}  // namespace

void registerSettingsGeneralPages(GalleryRegistry& registry) {
  screens::settings::useSettingsQmlTypes();
  registry.add({
      .id = QStringLiteral("settings"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/SettingsScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GallerySettingsPage>(ctx);
      },
      .states = {plainState(QStringLiteral("classic")), plainState(QStringLiteral("skinned")),
                 plainState(QStringLiteral("developer"))},
  });
  registry.add({
      .id = QStringLiteral("language-menu"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/LanguageMenuScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryLanguageMenu>(ctx);
      },
      .states = {plainState(QStringLiteral("open"))},
  });
  // "default": no user colour, the marked "Default" swatch keeps its label; "palette": a
  // stored palette colour, its swatch checked; "custom": a stored custom colour, then a typed
  // one: the preview, no swatch marked, Restore offered.
  registry.add({
      .id = QStringLiteral("color-picker"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/ColorPickerScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        using screens::settings::ColorPickerModel;
        if (ctx.state == QLatin1String("default"))
          return std::make_unique<ColorPickerModel>(0xFF2563EB, 0xFF2563EB, false);
        if (ctx.state == QLatin1String("palette"))
          return std::make_unique<ColorPickerModel>(0xFF16A34A, 0xFF2563EB, true);
        auto picker = std::make_unique<ColorPickerModel>(0xFF3B82F6, 0xFF2563EB, true);
        picker->editHex(QStringLiteral("#c026d3"));
        return picker;
      },
      .states = {plainState(QStringLiteral("default")), plainState(QStringLiteral("palette")),
                 plainState(QStringLiteral("custom"))},
  });
}

}  // namespace vusk::gallery
