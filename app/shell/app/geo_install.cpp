/*
 * Fills a data folder with the geo databases, reading each from a GeoAssets source and leaving
 * alone any name that already has a file. The coroutine hands the copy loop to a detached thread
 * and waits on a future for its outcome. Inside the loop failures travel as exceptions; past it
 * they are an optional text, which the coroutine only logs, so a failed copy does not stop its
 * caller.
 */
#include "shell/app/geo_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QSaveFile>
#include <optional>
#include <stdexcept>
#include <thread>

#include <qcoro/qcorofuture.h>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/save_file.h"

namespace vusk::shell {

namespace {

constexpr qint64 kCopyChunk = 256 * 1024;

// Streams `source` into `target` through a save file; throws on any failure, leaving the
// target as it was.
void copyAtomically(QIODevice& source, const QString& target) {
  // QSaveFile writes to a temporary file, so a throw before the commit below drops that file and
  // leaves the target untouched.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly))
    throw std::runtime_error(("cannot write " + target + ": " + out.errorString()).toStdString());
  while (true) {
    const QByteArray chunk = source.read(kCopyChunk);
    // An empty read means either the end or an error, and atEnd() tells them apart. A source with
    // no bytes therefore commits an empty file.
    if (chunk.isEmpty()) {
      if (!source.atEnd()) {
        out.cancelWriting();
        throw std::runtime_error(
            ("reading the asset failed: " + source.errorString()).toStdString());
      }
      break;
    }
    if (out.write(chunk) != chunk.size()) {
      out.cancelWriting();
      throw std::runtime_error(("write failed: " + out.errorString()).toStdString());
    }
  }
  if (QString why; !commitSaveFile(out, &why))
    throw std::runtime_error(("cannot save " + target + ": " + why).toStdString());
}

}  // namespace

QStringList geoFileNames() {
  return {QStringLiteral("geoip.metadb"), QStringLiteral("GeoSite.dat"),
          QStringLiteral("ASN.mmdb")};
}

std::unique_ptr<QIODevice> FolderGeoAssets::open(const QString& name) {
  auto file = std::make_unique<QFile>(root_ + u'/' + name);
  if (!file->open(QIODevice::ReadOnly)) return nullptr;
  return file;
}

namespace {

// The copy loop; the first failure's text, none when every name is in place.
std::optional<QString> copyMissing(const QString& dataDir, GeoAssets& assets) {
  try {
    if (!QDir().mkpath(dataDir))
      throw std::runtime_error(("cannot create " + dataDir).toStdString());
    for (const QString& name : geoFileNames()) {
      const QString target = QDir(dataDir).filePath(name);
      // Presence alone decides: an existing file is kept whatever its size or content.
      if (QFileInfo::exists(target)) continue;
      std::unique_ptr<QIODevice> source = assets.open(name);
      if (!source) throw std::runtime_error(("missing asset assets/data/" + name).toStdString());
      copyAtomically(*source, target);
    }
  } catch (...) {
    // The text is returned because an exception that escaped the thread function would end the
    // process.
    return exceptionText(std::current_exception());
  }
  return std::nullopt;
}

}  // namespace

QCoro::Task<void> installGeoFiles(QString dataDir, std::shared_ptr<GeoAssets> assets) {
  // The databases are megabytes: copied on a thread of their own so no frame waits for them.
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  QFuture<std::optional<QString>> future = promise->future();
  promise->start();
  // The thread holds its own copies and its share of the assets, since the coroutine's frame may
  // be destroyed before the copying ends.
  std::thread([promise, dataDir, source = std::move(assets)] {
    promise->addResult(copyMissing(dataDir, *source));
    promise->finish();
  }).detach();
  const std::optional<QString> failure = co_await future;
  if (failure)
    appLog(QStringLiteral("[initGeo] geo 资源写入失败，降级继续（geoip/geosite 规则可能失效）: ") +
           *failure);
}

}  // namespace vusk::shell
