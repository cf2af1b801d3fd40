// The main shell with its navigation: the floating glass bar on each tab (and on a page inside
// User Center), with the Logs tab of the developer mode, at each glass mode (off shows the
// active skin's own bar); and every skin's bar on its own, with and without the Logs tab.

#include <memory>

#include "foundation/state/state_container.h"
#include "pages/all.h"
#include "screens/home/nav/shell_model.h"
#include "screens/home/nav/skin_bars.h"
#include "screens/home/page/home_qml_types.h"
#include "state/app_holders.h"
#include "ui_kit/theme/skin.h"

namespace vusk::gallery {

namespace {

using screens::home::LiquidGlassModeNotifier;
using screens::home::MainShellModel;

// A router that stays where it is put and follows a "go".
struct SceneNavigation final : screens::home::ShellNavigation {
  // Writing this field directly, as SceneParts does for the starting location, tells nobody; go()
  // is the way to move and notify.
  QString here;
  std::function<void()> watcher;
  QString location() const override { return here; }
  // The new location is stored before the watcher runs, because a watcher that asks for location()
  // must get the new value.
  void go(const QString& location) override {
    here = location;
    if (watcher) watcher();
  }
  // Does nothing: the location stays as it is and the watcher is not called.
  void showBranchStart(int) override {}
  // There is one slot, so the scene supports a single watcher at a time. The subscription's
  // callback empties that slot through this object, which therefore has to outlive the
  // subscription.
  state::Subscription watchLocation(std::function<void()> changed) override {
    watcher = std::move(changed);
    return state::Subscription([this] { watcher = nullptr; });
  }
};

// What one shot's shell reads, set in place before the shell that refers to it.
struct SceneParts {
  // The Logs tab's flag goes to two places, the developer-mode notifier and the logCapture
  // setting, so that they agree. The settings record is copied, changed and set whole, which keeps
  // its other fields.
  SceneParts(const QString& location, bool logs, LiquidGlassMode mode) {
    navigation.here = location;
    developerMode.set(logs);
    glassMode.set(mode);
    AppSettingProps s = container.read(holders::appSettingProvider);
    s.logCapture = logs;
    container.holder(holders::appSettingProvider).set(s);
  }
  state::Container container;
  SceneNavigation navigation;
  DeveloperModeNotifier developerMode{false};
  LiquidGlassModeNotifier glassMode{LiquidGlassMode::standard};
};

// The values are matched by position, so their order here must follow the field order of
// MainShellParts.
screens::home::MainShellParts partsOf(SceneParts& p) {
  return {p.container, p.navigation, p.developerMode, p.glassMode};
}

// The order of the bases matters: SceneParts is built first, so partsOf(*this) hands over finished
// parts, and it is destroyed last, after the model that uses them.
class SceneShell : private SceneParts, public MainShellModel {
 public:
  SceneShell(const QString& location, bool logs, LiquidGlassMode mode)
      : SceneParts(location, logs, mode), MainShellModel(partsOf(*this)) {}
};

struct ShellShot {
  const char* state;
  const char* location;
  bool logs;
  LiquidGlassMode mode;
};

// This table is the one source for the page: registration makes a state from each row, and the
// factory finds the row again by that state's name. A new shot needs just a new row with a unique
// name.
constexpr ShellShot kShellShots[] = {
    {"home", "/", false, LiquidGlassMode::standard},
    {"plans", "/plans", false, LiquidGlassMode::standard},
    {"user-center", "/mine", false, LiquidGlassMode::standard},
    {"user-center-invite", "/mine/invite", false, LiquidGlassMode::standard},
    {"logs-developer", "/logs", true, LiquidGlassMode::standard},
    {"glass-ultra", "/", true, LiquidGlassMode::ultra},
    {"glass-off", "/plans", true, LiquidGlassMode::off},
    {"glass-off-no-logs", "/", false, LiquidGlassMode::off},
};

// A name that is not in the table falls back to the first row, "home", so that row should stay the
// plain case. The reference stays valid because the table is static.
const ShellShot& shellShot(const QString& state) {
  for (const ShellShot& s : kShellShots)
    if (state == QLatin1String(s.state)) return s;
  return kShellShots[0];
}

}  // namespace

void registerMainShellPages(GalleryRegistry& registry) {
  screens::home::useHomeQmlTypes();
  screens::home::registerSkinNavigationBars();

  std::vector<GalleryState> shellStates;
  for (const ShellShot& s : kShellShots) shellStates.push_back(plainState(QLatin1String(s.state)));
  registry.add({
      .id = QStringLiteral("main-shell"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/MainShellScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        // The state's name is all the factory gets to go by, so location, Logs tab and glass mode
        // are looked up from it.
        const ShellShot& s = shellShot(ctx.state);
        return std::make_unique<SceneShell>(QString::fromLatin1(s.location), s.logs, s.mode);
      },
      .glass = true,
      .states = std::move(shellStates),
      .modelProperty = QStringLiteral("shell"),
  });

  std::vector<GalleryState> barStates;
  // Each built-in skin yields two states; for the id "aurora" they are "aurora" and "aurora-logs".
  for (const ui::Skin* skin : ui::builtInSkins()) {
    // The length is passed explicitly, so the conversion does not rely on a terminating zero after
    // the id.
    const QString id = QString::fromLatin1(skin->id.data(), skin->id.size());
    barStates.push_back(plainState(id));
    barStates.push_back(plainState(id + QStringLiteral("-logs")));
  }
  registry.add({
      .id = QStringLiteral("skin-bars"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/SkinBarsScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        // The suffix alone switches the Logs tab on; the location and the glass mode are the same
        // for every bar.
        return std::make_unique<SceneShell>(QStringLiteral("/plans"),
                                            ctx.state.endsWith(QLatin1String("-logs")),
                                            LiquidGlassMode::off);
      },
      .glass = true,
      .states = std::move(barStates),
      .modelProperty = QStringLiteral("shell"),
      .properties = [](const ShotContext& ctx) -> QVariantMap {
        // Undoes the naming above: "aurora-logs" becomes "aurora", and a name without the suffix
        // stays as it is. remove() drops every occurrence, so a skin id must not contain "-logs"
        // itself.
        QString skin = ctx.state;
        skin.remove(QStringLiteral("-logs"));
        return {
            {QStringLiteral("skinId"), skin},
            {QStringLiteral("barUrl"), screens::home::skinNavigationBarUrl(skin.toStdString())}};
      },
  });
}

}  // namespace vusk::gallery
