#pragma once

// The geo databases the core reads from its home folder, copied there from the app's assets
// when missing. Each copy goes through a temporary file that replaces the target only once
// complete, so a copy cut short (a crash, a full disk) never leaves a broken file under the
// database's name and the next start copies it again.

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vusk::shell {

// The databases in the order they are copied.
QStringList geoFileNames();

// Where the bundled databases are read from.
class GeoAssets {
 public:
  virtual ~GeoAssets() = default;
  // The asset opened for reading; null when the app has no asset of that name.
  virtual std::unique_ptr<QIODevice> open(const QString& name) = 0;
};

// The assets under a folder (by default the app's resources, ":/assets/data").
class FolderGeoAssets final : public GeoAssets {
 public:
  explicit FolderGeoAssets(QString root = QStringLiteral(":/assets/data"))
      : root_(std::move(root)) {}
  std::unique_ptr<QIODevice> open(const QString& name) override;

 private:
  QString root_;
};

// Creates `dataDir` when missing and copies each database not yet there, on a worker thread
// that shares `assets` until it ends (the task's owner may go first). The first failure (a missing asset, a
// read or write error) stops the loop, is logged, and the later names stay missing. Never
// throws.
QCoro::Task<void> installGeoFiles(QString dataDir, std::shared_ptr<GeoAssets> assets);

}  // namespace vusk::shell
