#pragma once

// The section header style of the skin palettes, for SectionHeader.qml.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace vusk {

// The section header style of a skin palette for QML ("ios" or "plain").
class SectionHeaderStyleInfo : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)
  Q_PROPERTY(double fontSize READ fontSize NOTIFY changed)
  Q_PROPERTY(double lineHeight READ lineHeight NOTIFY changed)
  Q_PROPERTY(int weight READ weight NOTIFY changed)
  Q_PROPERTY(double leftPadding READ leftPadding NOTIFY changed)
  Q_PROPERTY(double topPadding READ topPadding NOTIFY changed)
  Q_PROPERTY(double rightPadding READ rightPadding NOTIFY changed)
  Q_PROPERTY(double bottomPadding READ bottomPadding NOTIFY changed)
  Q_PROPERTY(int maxLines READ maxLines NOTIFY changed)
 public:
  using QObject::QObject;
  QString skin() const { return skin_; }
  void setSkin(const QString& s);
  double fontSize() const;
  double lineHeight() const;
  int weight() const;
  double leftPadding() const;
  double topPadding() const;
  double rightPadding() const;
  double bottomPadding() const;
  int maxLines() const;

 signals:
  void changed();

 private:
  QString skin_ = QStringLiteral("plain");
};

}  // namespace vusk
