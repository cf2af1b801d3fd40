#pragma once

// The platform's light or dark look, followed into the runtime state so that the "system" theme
// mode renders as the desktop does. Qt 6.4 tells the look through the application palette that
// the platform theme supplies: its window colour darker than mid grey reads as dark.

#include <QObject>
#include <QPalette>

#include "models/enums.h"

namespace vusk {
namespace state {
class Container;
}

Brightness brightnessOfPalette(const QPalette& palette);

// Writes the platform's brightness into the runtime state when made and again at every change
// of the application palette, for as long as it lives. Needs a QGuiApplication.
class PlatformBrightnessFollower : public QObject {
 public:
  explicit PlatformBrightnessFollower(state::Container& container, QObject* parent = nullptr);
  ~PlatformBrightnessFollower() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  state::Container& container_;
};

}  // namespace vusk
