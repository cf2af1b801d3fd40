#pragma once

// The edge tab that switches between the compact and the wide window: its look while the
// pointer is over it, the chevron's direction by the layout, and the toggle on a tap.

#include <QObject>
#include <QString>

#include "foundation/state/state_container.h"

namespace vusk {
class CompactWindowToggle;
}

namespace vusk::ui {

struct CompactTabLook {
  double backgroundOpacity;
  double iconOpacity;
  int iconSize;
  bool operator==(const CompactTabLook&) const = default;
};
// 16 % background, 85 % icon of 16 px under the pointer; 7 %, 45 % and 13 px otherwise.
CompactTabLook compactTabLook(bool hovered);
inline constexpr int kCompactTabAnimationMs = 160;

class CompactToggleTabModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY changed)
  Q_PROPERTY(double backgroundOpacity READ backgroundOpacity NOTIFY changed)
  Q_PROPERTY(double iconOpacity READ iconOpacity NOTIFY changed)
  Q_PROPERTY(int iconSize READ iconSize NOTIFY changed)
  Q_PROPERTY(int animationMs READ animationMs CONSTANT)
  // The chevron points right in the narrow layout, left in the wide one.
  Q_PROPERTY(bool pointsRight READ pointsRight NOTIFY changed)
  Q_PROPERTY(QString iconText READ iconText NOTIFY changed)
  Q_PROPERTY(QString iconFamily READ iconFamily NOTIFY changed)
  // What a tap does, for assistive technology: "Wide window" in the narrow layout, else
  // "Compact window"; read again after a language switch.
  Q_PROPERTY(QString label READ label NOTIFY changed)

 public:
  // `toggle` may be null (a tap then does nothing).
  CompactToggleTabModel(state::Container& container, CompactWindowToggle* toggle,
                        QObject* parent = nullptr);

  bool hovered() const { return hovered_; }
  void setHovered(bool on);
  double backgroundOpacity() const { return compactTabLook(hovered_).backgroundOpacity; }
  double iconOpacity() const { return compactTabLook(hovered_).iconOpacity; }
  int iconSize() const { return compactTabLook(hovered_).iconSize; }
  int animationMs() const { return kCompactTabAnimationMs; }
  bool pointsRight() const { return mobile_; }
  QString iconText() const;
  QString iconFamily() const;
  QString label() const;
  int toggles() const { return toggles_; }

  // toggleCompactWindow, started on its own.
  Q_INVOKABLE void tap();

 signals:
  void changed();

 private:
  CompactWindowToggle* toggle_;
  bool hovered_ = false;
  bool mobile_ = false;
  int toggles_ = 0;
  state::Subscription mobileWatch_;
};

}  // namespace vusk::ui
