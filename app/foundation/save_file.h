#pragma once

#include <QString>

class QSaveFile;

namespace vusk {

// Finishes a replacing write through a QSaveFile: the buffered data is flushed and synced first,
// and only when the disk took all of it is the file renamed over the old one. A full disk, a
// refused write or a failing device cancels the write instead, so the old file stays whole
// (QSaveFile::commit alone may report success after its final flush failed). `error`, when
// given, receives the reason of a failure.
bool commitSaveFile(QSaveFile& file, QString* error = nullptr);

}  // namespace vusk
