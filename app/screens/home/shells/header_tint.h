#pragma once

// One foreground colour handed down to the views below an item: a view reads
// `HeaderTint.present` and `HeaderTint.color` (attached) and draws its texts in that colour when
// an enclosing HeaderTint gives one, else in its theme colour. The brand shell tints the banners
// over its gradient this way.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointer>
#include <QQuickItem>

namespace vusk::screens::home {

class HeaderTint;

class HeaderTintAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool present READ present NOTIFY changed)
  Q_PROPERTY(QColor color READ color NOTIFY changed)
 public:
  explicit HeaderTintAttached(QObject* owner);
  bool present() const { return tint_ != nullptr; }
  QColor color() const;

 signals:
  void changed();

 private:
  void find();
  QPointer<HeaderTint> tint_;
  QMetaObject::Connection colourWatch_;
};

class HeaderTint : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  QML_ATTACHED(HeaderTintAttached)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
 public:
  explicit HeaderTint(QQuickItem* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  static HeaderTintAttached* qmlAttachedProperties(QObject* owner);

  // The nearest HeaderTint at or above `item`; null when there is none.
  static HeaderTint* enclosing(QQuickItem* item);

 signals:
  void colorChanged();

 private:
  QColor color_;
};

}  // namespace vusk::screens::home
