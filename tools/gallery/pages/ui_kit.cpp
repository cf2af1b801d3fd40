// The shared views of the UI kit.

#include <memory>

#include "foundation/user_messages.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "ui_kit/views/compact_toggle_tab.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::gallery {

namespace {

QUrl kitView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/UiKit/views/%1.qml").arg(QLatin1String(file)));
}

// The tab's model over a container of its own, which it reads for the window layout.
class OwnedCompactTab : private OwnContainer, public ui::CompactToggleTabModel {
 public:
  OwnedCompactTab() : CompactToggleTabModel(ownContainer, nullptr) {}
};

QVariantMap darkOf(const ShotContext& c) { return {{QStringLiteral("dark"), c.dark}}; }

}  // namespace

void registerUiKitPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("load-failed"),
      .url = kitView("LoadFailedView"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<ui::LoadFailedViewModel>(
            userMessage("loadFailed", "Load failed"),
            QStringLiteral("SocketException: Connection refused (errno=111), address = 10.0.0.1"),
            []() -> QCoro::Task<void> { co_return; });
      },
      .states = {plainState()},
      .properties = darkOf,
  });

  // The tab is drawn over a scene of its own that holds it at the window's edge.
  GalleryState hovered{.name = QStringLiteral("hovered"),
                       .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                         static_cast<ui::CompactToggleTabModel*>(c.model)->setHovered(true);
                         co_return;
                       }};
  registry.add({
      .id = QStringLiteral("compact-tab"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/CompactTabScene.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<OwnedCompactTab>();
      },
      .states = {plainState(), hovered},
      .properties = darkOf,
  });

  registry.add({
      .id = QStringLiteral("pop-in"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/PopInScene.qml")),
      .states = {plainState()},
  });
}

}  // namespace vusk::gallery
