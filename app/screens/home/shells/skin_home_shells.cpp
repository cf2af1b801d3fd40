/*
 * Maps skin ids to the QML files of their home shells and registers them. One table drives both
 * lookup and registration, so a new shell needs only a row there.
 */
#include "screens/home/shells/skin_home_shells.h"

#include <array>
#include <utility>

#include "ui_kit/skins/skin_components.h"

namespace vusk::screens::home {
namespace {

// Each name must match a QML file in the resource folder used below, without its extension.
constexpr std::array<std::pair<std::string_view, const char*>, 7> kShellFiles = {{
    {"shield", "ShieldHomeShell"},
    {"aurora", "AuroraHomeShell"},
    {"brand", "BrandHomeShell"},
    {"classic", "ClassicHomeShell"},
    {"ios", "IosHomeShell"},
    {"orb", "OrbHomeShell"},
    {"plain", "PlainHomeShell"},
}};

}  // namespace

QUrl skinHomeShellUrl(std::string_view skinId) {
  for (const auto& [id, file] : kShellFiles)
    if (id == skinId)
      return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/%1.qml").arg(QLatin1String(file)));
  return {};
}

void registerSkinHomeShells() {
  for (const auto& [id, file] : kShellFiles)
    ui::registerSkinComponent(id, ui::SkinScreenPart::homeShell, skinHomeShellUrl(id));
}

}  // namespace vusk::screens::home
