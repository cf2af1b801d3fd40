/*
 * Finishes a save in a fixed order, flush, sync, then rename, and cancels the write when anything
 * before the rename fails.
 */
#include "foundation/save_file.h"

#include <QSaveFile>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vusk {

bool commitSaveFile(QSaveFile& file, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    file.cancelWriting();
    return false;
  };
  if (!file.isOpen()) return fail(file.errorString());
  if (!file.flush() || file.error() != QFileDevice::NoError) return fail(file.errorString());
  // The errno text is built as the argument of fail, so it is read before cancelWriting can change
  // errno.
  if (const int fd = file.handle(); fd >= 0 && ::fsync(fd) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace vusk
