#pragma once

// The desktop's picker of a ticket picture: a non-blocking open dialog for one image file.

#include "screens/support/tickets/ticket_image_upload.h"

namespace vusk::runner {

class QtTranslations;

class DesktopTicketImagePicker final : public screens::support::TicketImagePicker {
 public:
  // `texts`: Qt's words in the client's language, brought up to date before the dialog opens.
  explicit DesktopTicketImagePicker(QtTranslations* texts = nullptr) : texts_(texts) {}
  QCoro::Task<std::optional<QString>> pickImageFile() override;

 private:
  QtTranslations* texts_;
};

}  // namespace vusk::runner
