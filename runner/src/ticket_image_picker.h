#pragma once

// The desktop's picker of a ticket picture: a non-blocking open dialog for one image file.

#include "screens/support/tickets/ticket_image_upload.h"

namespace vusk::runner {

class DesktopTicketImagePicker final : public screens::support::TicketImagePicker {
 public:
  QCoro::Task<std::optional<QString>> pickImageFile() override;
};

}  // namespace vusk::runner
