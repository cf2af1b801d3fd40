#pragma once

// The system clipboard as the payment flows write to it (payment links, the QR sheet's copy).

#include "panel_api/commerce/payment_state.h"

namespace vusk::screens::account {

class SystemClipboardWriter final : public panel_api::ClipboardWriter {
 public:
  // Throws a board::StateError without a GUI application (no clipboard to write to).
  void setClipboardText(const QString& text) override;
};

}  // namespace vusk::screens::account
