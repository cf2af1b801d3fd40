// The connect button's four looks in each row of their label table, and disabled.

#include "pages/all.h"
#include "screens/home/looks/connect_looks_singleton.h"
#include "screens/home/page/home_qml_types.h"

namespace vusk::gallery {

namespace {

// The property names must match those of the scene exactly, as they are passed as text. While
// transitioning, `started` holds the state being moved to: connecting is true, disconnecting
// false.
GalleryState lookState(const char* name, bool started, bool transitioning, bool disabled = false) {
  return plainState(QString::fromLatin1(name), {{QStringLiteral("isStarted"), started},
                                                {QStringLiteral("isTransitioning"), transitioning},
                                                {QStringLiteral("isDisabled"), disabled}});
}

}  // namespace

void registerHomeLooksPages(GalleryRegistry& registry) {
  screens::home::useHomeQmlTypes();
  // There is no factory here, because the three flags alone describe a look and no model or
  // container is needed.
  registry.add({
      .id = QStringLiteral("connect-looks"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/ConnectLooksScene.qml")),
      .states = {lookState("connect", false, false), lookState("disconnect", true, false),
                 lookState("connecting", true, true), lookState("disconnecting", false, true),
                 lookState("disabled", false, false, true)},
  });
}

}  // namespace vusk::gallery
