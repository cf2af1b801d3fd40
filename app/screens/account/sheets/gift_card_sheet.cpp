/*
 * Supplies the gift card sheet's wording as a map from the keys the view reads to localisable
 * text; the redemption itself is inherited from the panel layer's page model.
 */
#include "screens/account/sheets/gift_card_sheet.h"

#include "foundation/user_messages.h"

namespace vusk::screens::account {

QVariantMap GiftCardSheetModel::texts() const {
  return {{"title", userMessage("mineGiftCardRedeem", "Redeem Gift Card")},
          {"label", userMessage("mineGiftCardCode", "Gift Card Code")},
          {"hint", userMessage("mineGiftCardEnterCode", "Enter gift card code")},
          {"button", userMessage("mineGiftCardRedeemNow", "Redeem now")}};
}

}  // namespace vusk::screens::account
