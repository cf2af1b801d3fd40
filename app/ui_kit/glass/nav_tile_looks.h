#pragma once

// The navigation tile's colour rules for QML.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantMap>

namespace vusk::ui {

class NavTileLooks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  explicit NavTileLooks(QObject* parent = nullptr);

  // The accent a tile hands its pill: `glassForeground` (a colour, or undefined when the theme
  // has no glass extension) or else `primary`; inside the pill at "standard" quality brightened
  // by the pill preset's brightness. `placement` is a GlassPillView.Part.
  Q_INVOKABLE QColor accent(const QVariant& glassForeground, const QColor& primary, int placement,
                            const QString& quality, bool dark) const;
  // The selection pill's glass preset for the brightness, as an object of its field names.
  Q_INVOKABLE QVariantMap defaultGlassSettings(bool dark) const;
};

}  // namespace vusk::ui
