#pragma once

// The desktop's file-save dialog for exported files: a non-blocking save dialog that suggests
// the name in the start folder, then writes the bytes in one step (a failed write leaves any
// file already there untouched).

#include <QByteArray>
#include <QString>
#include <optional>

#include "screens/tools/diagnostics/diagnostic_bundle.h"

namespace vusk::runner {

class QtTranslations;

// Writes `bytes` to `path` through a temporary file renamed into place; throws on failure.
void writeExportFile(const QString& path, const QByteArray& bytes);

class DesktopFileSaveDialog final : public screens::tools::FileSaveDialog {
 public:
  // `texts`: Qt's words in the client's language, brought up to date before the dialog opens.
  explicit DesktopFileSaveDialog(QtTranslations* texts = nullptr) : texts_(texts) {}
  QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QString startFolder,
                                               QByteArray bytes) override;

 private:
  QtTranslations* texts_;
};

}  // namespace vusk::runner
