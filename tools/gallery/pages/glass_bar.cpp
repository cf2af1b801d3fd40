// The glass bar's segmented control with four tabs: at rest, dragged to half way between the
// first two tabs (the pill lifted and following the finger), and lifted by a press held on the
// second tab. Pressed and dragged through the window's own mouse events, then shown where the
// springs come to rest while the finger stays down.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/user_messages.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "ui_kit/glass/segmented_layout.h"

namespace vusk::gallery {

namespace {

QVariantList barTabs() {
  const auto tab = [](const char* icon, const QString& label) {
    return QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(icon)},
                       {QStringLiteral("label"), label}};
  };
  return {tab("home", Msg{"xboardHome", "Home"}.text()),
          tab("shopping_bag", Msg{"plans", "Plans"}.text()),
          tab("person", Msg{"userCenter", "User Center"}.text()),
          tab("article", Msg{"logs", "Logs"}.text())};
}

void sendMouse(QQuickWindow* window, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, at, window->mapToGlobal(at), Qt::LeftButton, buttons, {});
  QCoreApplication::sendEvent(window, &event);
  QCoreApplication::processEvents();
}

// The x (in the bar) of a pill position of the bar's slot table.
double xOfPosition(QQuickItem* bar, double position) {
  const int count = bar->property("count").toInt();
  const ui::SegmentedSlots s =
      ui::segmentedSlots(count, bar->width() - 2 * ui::kSegmentedTrackPadding);
  return ui::kSegmentedTrackPadding + ui::segmentedPillCentre(s, position);
}

// Presses on `from` (a pill position) and, when `to` differs, drags there.
GalleryState poseState(const char* name, double from, std::optional<double> to) {
  GalleryState s = plainState(QString::fromLatin1(name));
  s.prepare = [from, to](ShotContext& c) -> QCoro::Task<void> {
    QQuickItem* bar = findPageItem(c.root, QStringLiteral("glassBar"));
    if (!bar || !bar->window()) co_return;
    QQuickWindow* window = bar->window();
    const double y = bar->height() / 2;
    const QPointF start = bar->mapToScene(QPointF(xOfPosition(bar, from), y));
    sendMouse(window, QEvent::MouseButtonPress, start, Qt::LeftButton);
    if (to) {
      const double end = xOfPosition(bar, *to);
      for (int i = 1; i <= 8; ++i) {
        const double x = xOfPosition(bar, from) + (end - xOfPosition(bar, from)) * i / 8;
        sendMouse(window, QEvent::MouseMove, bar->mapToScene(QPointF(x, y)), Qt::LeftButton);
      }
    }
    // The picture shows where the springs are heading (the finger held still).
    if (QQuickItem* motion = findVisualItem(bar, QStringLiteral("segmentedMotion")))
      QMetaObject::invokeMethod(motion, "settleNow");
    co_return;
  };
  return s;
}

}  // namespace

void registerGlassBarPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("glass-bar"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/GlassBarScene.qml")),
      .glass = true,
      .states = {plainState(QStringLiteral("resting")), poseState("dragging-0.5", 0, 0.5),
                 poseState("lifted", 1, std::nullopt)},
      .properties =
          [](const ShotContext&) { return QVariantMap{{QStringLiteral("tabs"), barTabs()}}; },
  });
}

}  // namespace vusk::gallery
