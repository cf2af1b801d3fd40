/*
 * Decodes the app icon on the first call and keeps the result, null included, for later calls.
 */
#include "ui_kit/controls/brand_assets.h"

#include <QFile>
#include <QImageReader>

namespace vusk::ui {

QImage appIconImage() {
  static const QImage icon = [] {
    const QString path = QString::fromLatin1(kAppIconResource);
    if (!QFile::exists(path)) return QImage();
    QImageReader reader(path);
    return reader.read();
  }();
  return icon;
}

}  // namespace vusk::ui
