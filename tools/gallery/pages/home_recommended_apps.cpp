// The strip of the recommended apps the remote configuration names, as the home page places it
// over the page's background: a few apps without logos (their letter tiles), and more apps
// than the window shows (the strip scrolls sideways).

#include <QObject>
#include <memory>
#include <vector>

#include "pages/all.h"
#include "pages/page_support.h"
#include "panel/remote_config_document.h"
#include "screens/home/controls/recommended_apps.h"
#include "screens/home/page/home_qml_types.h"
#include "ui_kit/theme/skin.h"

namespace vusk::gallery {

namespace {

std::vector<board::RecommendedApp> demoApps(int count) {
  static const char* const names[] = {"Telegram", "YouTube", "Netflix", "Spotify",
                                      "Discord",  "GitHub",  "Twitch",  "Wikipedia"};
  std::vector<board::RecommendedApp> apps;
  for (int i = 0; i < count; ++i)
    apps.push_back({QString::fromLatin1(names[i % 8]), QString(),
                    QStringLiteral("https://apps.vusk.test/%1").arg(i)});
  return apps;
}

class GalleryAppsStrip : private OwnContainer, public screens::home::RecommendedAppsStripModel {
 public:
  GalleryAppsStrip(int count, bool dark)
      : RecommendedAppsStripModel(
            ownContainer, nullptr, [count] { return demoApps(count); },
            [](const QString&) { return false; }) {
    setDark(dark);
  }
};

}  // namespace

void registerHomeRecommendedAppsPages(GalleryRegistry& registry) {
  screens::home::useHomeQmlTypes();
  registry.add({
      .id = QStringLiteral("recommended-apps"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/RecommendedAppsStrip.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryAppsStrip>(c.state == QLatin1String("many") ? 8 : 3,
                                                  c.dark || ui::activeSkin().forcesDark);
      },
      .states = {plainState(QStringLiteral("letters")), plainState(QStringLiteral("many"))},
  });
}

}  // namespace vusk::gallery
