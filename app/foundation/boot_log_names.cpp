#include "foundation/boot_log_names.h"

#include <QRegularExpression>

#include "foundation/file_log_sink.h"
#include "platform/folders.h"

namespace vusk {

QString bindingReadyMarker() { return QString::fromLatin1(kBindingReadyMarker); }

QString bootLogPrefixFor(const QString& appBaseName) {
  return sanitizeAppId(appBaseName.isEmpty() ? QString::fromLatin1(kDefaultAppBaseName)
                                             : appBaseName);
}

std::optional<std::filesystem::path> tempDirectoryPath() {
  for (const char* name : {"TEMP", "TMP"}) {
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty()) return std::filesystem::path(value.toStdString());
  }
  return std::nullopt;
}

std::filesystem::path bootLogFolder() {
  if (auto folder = tempDirectoryPath()) return *folder;
  return platform::temporaryDir();
}

QString bootDiagnosticsLogFileName(const QString& prefix, qint64 processId) {
  return prefix + QStringLiteral("-boot-diagnostics-") + QString::number(processId) +
         QStringLiteral(".log");
}

std::filesystem::path bootDiagnosticsLogPath(const QString& prefix, qint64 processId) {
  return bootLogFolder() / bootDiagnosticsLogFileName(prefix, processId).toStdString();
}

bool isBootDiagnosticsLogFile(const QString& fileName, const QString& prefix) {
  const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                                   QStringLiteral("-boot-diagnostics-[0-9]+\\.log$"));
  return pattern.match(fileName).hasMatch();
}

QString crashMarkerFileName(const QString& prefix) {
  return prefix + QStringLiteral("-vusk-boot-crashed.marker");
}

}  // namespace vusk
