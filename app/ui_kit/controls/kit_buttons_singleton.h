#pragma once

// The action buttons' and icon tile's rules as QML reads them (`KitButtons.gradientLook(...)`),
// answered by action_buttons.h.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantMap>

namespace vusk::ui {

class KitButtonsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(KitButtons)
  QML_SINGLETON

 public:
  explicit KitButtonsSingleton(QObject* parent = nullptr) : QObject(parent) {}

  // The tile's fill for a stock icon name ("" for none) and an optional colour (undefined or
  // anything that is not a colour: none given).
  Q_INVOKABLE QColor iconTileFill(const QString& icon, const QVariant& colour) const;
  // {"enabled", "spinner", "opacity", "shadow"}.
  Q_INVOKABLE QVariantMap gradientLook(bool hasAction, bool isLoading,
                                       const QColor& firstColour) const;
  // {"enabled", "spinner", "background", "foreground"}.
  Q_INVOKABLE QVariantMap filledLook(bool hasAction, bool isLoading, const QColor& accent,
                                     const QColor& onAccent) const;
};

}  // namespace vusk::ui
