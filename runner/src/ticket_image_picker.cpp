#include "ticket_image_picker.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <memory>

#include "foundation/gate.h"

namespace vusk::runner {

QCoro::Task<std::optional<QString>> DesktopTicketImagePicker::pickImageFile() {
  auto* dialog = new QFileDialog(
      nullptr, QString(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
  // The answer is taken when the dialog finishes, before it deletes itself.
  auto closed = std::make_shared<Gate>();
  auto chosen = std::make_shared<QStringList>();
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, closed, chosen](int result) {
    if (result == QDialog::Accepted) *chosen = dialog->selectedFiles();
    closed->open();
  });
  QObject::connect(dialog, &QObject::destroyed, [closed] { closed->open(); });
  dialog->open();
  co_await Gate::wait(closed);
  if (chosen->isEmpty()) co_return std::nullopt;
  co_return chosen->front();
}

}  // namespace vusk::runner
