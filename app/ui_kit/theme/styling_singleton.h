#pragma once

// The styling reads for QML: `Styling.accentColorOf(item)` and the rest, answered by
// styling.h. A binding that should follow the scope reads `Theme.revision` as well.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QQuickItem>
#include <QVariantMap>

namespace vusk::ui {

class StylingSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Styling)
  QML_SINGLETON

 public:
  explicit StylingSingleton(QObject* parent = nullptr);

  // {"present": false} without a scope; else {"present": true, "primary", "secondary",
  // "foreground"}.
  Q_INVOKABLE QVariantMap accentScopeOf(QQuickItem* context) const;
  Q_INVOKABLE QColor accentColorOf(QQuickItem* context) const;
  Q_INVOKABLE QColor onAccentColorOf(QQuickItem* context) const;
  // The ink of a text on `fill` (styling.h's inkOn with the active skin's texts).
  Q_INVOKABLE QColor inkOn(const QColor& fill, const QColor& preferred, bool large) const;
  // The glass quality's name ("standard" or "ultra") of a glass mode's name.
  Q_INVOKABLE QString glassQualityOf(const QString& mode) const;
  Q_INVOKABLE QColor skinAwareTextColor(bool dark) const;
  Q_INVOKABLE QColor accentInk(const QColor& accent, bool dark) const;
  Q_INVOKABLE double radiusLargeOr18() const;
  Q_INVOKABLE QColor accentTint(const QColor& accent, const QColor& fallback, int alpha) const;
  // A card's background: {"diagonal", "from", "to"}.
  Q_INVOKABLE QVariantMap cardGradient(bool dark, const QColor& accent) const;
  Q_INVOKABLE QColor cardMutedInk(bool dark, const QColor& accent) const;
  Q_INVOKABLE QColor cardSurface(bool dark, const QColor& accent) const;
  Q_INVOKABLE double zeroWhenSkinned(double value) const;
};

}  // namespace vusk::ui
