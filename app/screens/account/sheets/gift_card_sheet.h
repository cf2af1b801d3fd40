#pragma once

// The gift card sheet's view-model: the panel layer's redemption with the sheet's texts.

#include <QVariantMap>

#include "panel_api/user_centre/gift_card.h"

namespace vusk::screens::account {

class GiftCardSheetModel : public panel_api::GiftCardPageModel {
  Q_OBJECT
  // title, label, hint, button
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  using GiftCardPageModel::GiftCardPageModel;
  QVariantMap texts() const;
};

}  // namespace vusk::screens::account
