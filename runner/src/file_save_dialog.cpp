/*
 * Asks for a target path in a dialog that does not block, suspends the coroutine on a gate until
 * the dialog has ended, then writes the bytes. The dialog deletes itself, so its handlers and the
 * coroutine share the gate and the chosen path through shared pointers. A cancelled dialog gives
 * no value, whereas a failed write throws out of the coroutine.
 */
#include "file_save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <memory>
#include <stdexcept>

#include "foundation/gate.h"
#include "qt_translations.h"

namespace vusk::runner {

void writeExportFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  // A short write skips commit(), and QSaveFile then drops its temporary file when destroyed,
  // leaving the target as it was.
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                             file.errorString().toStdString());
}

QCoro::Task<std::optional<QString>> DesktopFileSaveDialog::saveFile(QString suggestedName,
                                                                    QString startFolder,
                                                                    QByteArray bytes) {
  if (texts_) texts_->follow();
  auto* dialog = new QFileDialog(nullptr, QString(), QDir(startFolder).filePath(suggestedName));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Qt's own dialog, whose words follow the client's language, rather than a desktop's native
  // one, which speaks the session's.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (suggestedName.endsWith(QStringLiteral(".zip")))
    dialog->setNameFilter(QStringLiteral("ZIP (*.zip)"));
  // The answer is taken when the dialog finishes, before it deletes itself.
  auto closed = std::make_shared<Gate>();
  auto chosen = std::make_shared<QStringList>();
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, closed, chosen](int result) {
    if (result == QDialog::Accepted) *chosen = dialog->selectedFiles();
    closed->open();
  });
  // A dialog destroyed without finishing would otherwise leave the coroutine waiting; the list is
  // then empty, which counts as a cancel. After a normal finish this opens the gate again.
  QObject::connect(dialog, &QObject::destroyed, [closed] { closed->open(); });
  dialog->open();
  co_await Gate::wait(closed);
  if (chosen->isEmpty()) co_return std::nullopt;
  writeExportFile(chosen->front(), bytes);
  co_return chosen->front();
}

}  // namespace vusk::runner
