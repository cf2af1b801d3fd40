#pragma once

#include <QString>
#include <QtGlobal>

namespace vusk {

// The operating system's id of this process.
qint64 processId();

// The middle part of the log file's banner: the OS description (left out when empty) and
// "run=" + the platform text, each with "|" turned into "/", white-space runs into one blank,
// and trimmed, joined by one blank.
QString logBannerPlatformText(const QString& osDescription, const QString& platform);

}  // namespace vusk
