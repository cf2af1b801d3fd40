#pragma once

// The brand's own pictures and name as the splash, the brand header and the sign-in logos show
// them: the app icon from the resources (a null picture when the build ships none, so that the
// views draw their bolt fallback instead of asking the image loader for a missing file) and the
// display name.

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>
#include <QString>

namespace vusk::ui {

// The resource path of the app icon.
inline constexpr const char* kAppIconResource = ":/assets/images/icon.png";
// The product's display name.
inline constexpr const char* kAppDisplayName = "Tolvi";

// The app icon, decoded once; null when the resource is missing or does not decode.
QImage appIconImage();

class BrandAssets : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QImage icon READ icon CONSTANT)
  Q_PROPERTY(bool hasIcon READ hasIcon CONSTANT)
  Q_PROPERTY(QString displayName READ displayName CONSTANT)
 public:
  explicit BrandAssets(QObject* parent = nullptr) : QObject(parent) {}
  QImage icon() const { return appIconImage(); }
  bool hasIcon() const { return !appIconImage().isNull(); }
  QString displayName() const { return QString::fromLatin1(kAppDisplayName); }
};

}  // namespace vusk::ui
