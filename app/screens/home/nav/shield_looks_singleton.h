#pragma once

// The shield skin's bar looks for QML (ShieldLooks.modeSegment(...) and the rest), answered by
// shield_looks.h.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantMap>

namespace vusk::screens::home {

class ShieldLooks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  explicit ShieldLooks(QObject* parent = nullptr);

  // {selected, content, tint, icon, label} of the rule or global segment ("rule", "global")
  // for the current mode's name.
  Q_INVOKABLE QVariantMap modeSegment(const QString& current, const QString& segment,
                                      const QColor& accent, const QColor& onAccent,
                                      const QColor& textSecondary) const;
  // {selected, content, tint} of the TUN segment.
  Q_INVOKABLE QVariantMap tunSegment(bool tunOn, const QColor& accent, const QColor& onAccent,
                                     const QColor& textSecondary) const;
  // {icon, colour} of a round navigation item.
  Q_INVOKABLE QVariantMap navItem(bool selected, const QString& icon,
                                  const QString& selectedIcon) const;
};

}  // namespace vusk::screens::home
