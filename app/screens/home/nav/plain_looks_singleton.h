#pragma once

// The plain skin's connect bar look for QML (PlainLooks.connectBar(...)),
// answered by plain_looks.h.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantMap>

namespace vusk::screens::home {

class PlainLooks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  explicit PlainLooks(QObject* parent = nullptr);

  // {connected, fill, foreground, spinner, label, tappable}.
  Q_INVOKABLE QVariantMap connectBar(bool isStarted, bool isTransitioning, bool isDisabled,
                                     const QColor& accent, const QColor& onAccent,
                                     const QColor& danger) const;
};

}  // namespace vusk::screens::home
