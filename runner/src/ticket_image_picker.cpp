#include "ticket_image_picker.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <memory>

#include "foundation/gate.h"
#include "foundation/user_messages.h"
#include "qt_translations.h"

namespace vusk::runner {

QCoro::Task<std::optional<QString>> DesktopTicketImagePicker::pickImageFile() {
  if (texts_) texts_->follow();
  // Every word of the dialog in the client's language: its title is the picture button's, its
  // filter names only the kinds of file, and the rest is Qt's own, translated.
  auto* dialog =
      new QFileDialog(nullptr, userMessage("uploadImage", "Upload image"),
                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Qt's own dialog, whose words follow the client's language, rather than a desktop's native
  // one, which speaks the session's.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(QStringLiteral("*.png *.jpg *.jpeg *.webp *.gif *.bmp"));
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
