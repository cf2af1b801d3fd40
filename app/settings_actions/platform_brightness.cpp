/*
 * Derives dark or light from the application palette and hands it to the container, once at
 * construction and again whenever the application object receives a palette change.
 */
#include "settings_actions/platform_brightness.h"

#include <QEvent>
#include <QGuiApplication>

#include "settings_actions/settings_holders.h"

namespace vusk {

Brightness brightnessOfPalette(const QPalette& palette) {
  // Lightness runs from 0 to 255, so 127 reads as dark and 128 as light.
  return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? Brightness::dark
                                                                             : Brightness::light;
}

PlatformBrightnessFollower::PlatformBrightnessFollower(state::Container& container, QObject* parent)
    : QObject(parent), container_(container) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  follow();
}

PlatformBrightnessFollower::~PlatformBrightnessFollower() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool PlatformBrightnessFollower::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application object also sees events bound for other objects, hence the test of
  // the receiver.
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
    follow();
  return QObject::eventFilter(watched, event);
}

void PlatformBrightnessFollower::follow() {
  // A plain QCoreApplication has no palette to read, so the brightness stays as it was.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  updateAppBrightness(container_, brightnessOfPalette(QGuiApplication::palette()));
}

}  // namespace vusk
