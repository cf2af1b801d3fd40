// The glass kit on its own: shapes of several looks over a striped backdrop, side by side, glass
// over glass and past the host's edge, at both qualities. Real glass needs the rhi backend; the
// software one draws each shape's standalone form.

#include "pages/all.h"

namespace vusk::gallery {

void registerGlassPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("glass-shapes"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/GlassShapesScene.qml")),
      .glass = true,
      .states = {plainState(QStringLiteral("ultra"), {{QStringLiteral("quality"), "ultra"}}),
                 plainState(QStringLiteral("standard"), {{QStringLiteral("quality"), "standard"}})},
      .properties = [](const ShotContext& c) -> QVariantMap {
        return {{QStringLiteral("dark"), c.dark}};
      },
  });
}

}  // namespace vusk::gallery
