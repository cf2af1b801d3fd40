// Payment methods: the fee in whole cents (the fixed part added before rounding), the inclusive
// amount range, the range and fee texts, and the picker's view-model as the navigator shows it:
// refused methods cannot be chosen, Confirm answers the chosen method's index, Cancel nothing.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "panel_api/commerce/payment_notifier.h"
#include "screens/account/payment/payment_dialogs.h"
#include "screens/account/payment/payment_method_picker.h"
#include "screens/account/payment/payment_method_rules.h"
#include "support/await.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {
namespace {

// The bounds are in the same unit as the amount while the fixed fee is in cents, and that fee
// travels in the metadata map instead of a field of its own. A bound left out is open. The id is 7
// for every method made here, so results can tell methods apart by index but not by id.
DomainPaymentMethod method(double percent, double fixedCents, std::optional<double> lo = {},
                           std::optional<double> hi = {}, std::string name = "Pay") {
  DomainPaymentMethod m;
  m.id = 7;
  m.name = std::move(name);
  m.feePercentage = percent;
  m.minAmount = lo;
  m.maxAmount = hi;
  m.metadata["handling_fee_fixed_cents"] = fixedCents;
  return m;
}

// The texts are compared word for word in English, so the language is set before each test and put
// back afterwards.
class PaymentMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
};

// Amount and fee are in whole currency units, the fixed part in cents. The sum is rounded once,
// after both parts are added.
TEST_F(PaymentMethodsTest, FeeIsWorkedOutInWholeCents) {
  struct Case {
    double percent, fixed, amount, fee;
  };
  // The rows cover a percentage with a fixed part, each of them alone, neither, a tie at half a
  // cent, and values on both sides that round to the next cent.
  const Case cases[] = {
      {2.5, 30, 10.00, 0.55},  // 1000 x 2.5 / 100 + 30 = 55 cents
      {0, 0, 10.00, 0},        // no fee at all
      {1, 0, 0.50, 0.01},      // 0.5 cent rounds half away from zero
      {0, 30, 0, 0.30},        // the fixed part alone, also on nothing
      {3, 0, 19.99, 0.60},     // 59.97 cents
      {0.6, 0, 1.00, 0.01},    // 0.6 cent rounds up to 1
  };
  for (const Case& c : cases) {
    const DomainPaymentMethod m = method(c.percent, c.fixed);
    EXPECT_DOUBLE_EQ(handlingFeeFor(m, c.amount), c.fee)
        << c.percent << "% + " << c.fixed << " on " << c.amount;
  }
  // 0.125 has an exact binary form, so 12.5 cents is a true tie and the result shows the rounding
  // rule rather than a floating-point error.
  EXPECT_EQ(toCents(0.125), 13) << "half away from zero";
  EXPECT_EQ(toCents(-0.125), -13);
  // This method has no metadata entry at all, which must read as a fixed part of 0, the same as an
  // entry of the wrong type below.
  DomainPaymentMethod noFixed;
  noFixed.feePercentage = 2;
  EXPECT_DOUBLE_EQ(fixedFeeCents(noFixed), 0);
  EXPECT_FALSE(hasHandlingFee(method(0, 0)));
  noFixed.metadata["handling_fee_fixed_cents"] = "thirty";
  EXPECT_DOUBLE_EQ(fixedFeeCents(noFixed), 0) << "not a number: no fixed part";
}

// Both limits belong to the range: 5.00 and 100.00 pass while one cent beyond either is refused.
// An amount of 0 skips the range check, so it passes although it lies below the minimum of 5.
TEST_F(PaymentMethodsTest, RangeBoundsAreInclusiveAndNothingIsRefusedBelowOne) {
  const DomainPaymentMethod both = method(0, 0, 5.0, 100.0);
  EXPECT_TRUE(acceptsAmount(both, 5.0));
  EXPECT_TRUE(acceptsAmount(both, 100.0));
  EXPECT_FALSE(acceptsAmount(both, 4.99));
  EXPECT_FALSE(acceptsAmount(both, 100.01));
  EXPECT_TRUE(acceptsAmount(both, 0)) << "no amount yet: every method";
  // With one bound missing, the other is still enforced.
  EXPECT_TRUE(acceptsAmount(method(0, 0, {}, 10.0), 1.0));
  EXPECT_FALSE(acceptsAmount(method(0, 0, {}, 10.0), 10.5));
}

TEST_F(PaymentMethodsTest, RangeAndFeeTexts) {
  // No bounds gives nullopt rather than an empty text, so a caller can leave the line out.
  EXPECT_EQ(amountRangeText(method(0, 0)), std::nullopt);
  EXPECT_EQ(amountRangeText(method(0, 0, {}, 200)), QStringLiteral("≤ ¥200.00"));
  EXPECT_EQ(amountRangeText(method(0, 0, 1.5, {})), QStringLiteral("≥ ¥1.50"));
  EXPECT_EQ(amountRangeText(method(0, 0, 1, 2000)), QStringLiteral("¥1.00 ~ ¥2000.00"));

  EXPECT_EQ(handlingFeeText(method(0, 0), 10), std::nullopt);
  EXPECT_EQ(handlingFeeText(method(0, 0), 0), std::nullopt);
  // 2.5% of 1000 cents is 25, plus 30 makes 55, so 10.00 becomes 10.55 due.
  EXPECT_EQ(handlingFeeText(method(2.5, 30), 10),
            QStringLiteral("Handling fee ¥0.55  ·  Amount Due ¥10.55"));
  // Without an amount there is nothing to work out, so the text states the terms instead. The
  // percentage keeps one decimal, as in 3.0%, and a part that is zero is left out along with the
  // plus sign.
  EXPECT_EQ(handlingFeeText(method(2.5, 30), 0), QStringLiteral("Handling fee: 2.5% + ¥0.30"));
  EXPECT_EQ(handlingFeeText(method(3, 0), 0), QStringLiteral("Handling fee: 3.0%"));
  EXPECT_EQ(handlingFeeText(method(0, 50), 0), QStringLiteral("Handling fee: ¥0.50"));

  // A refused amount adds the accepted range below the fee; an accepted one does not.
  EXPECT_EQ(paymentMethodSubtitle(method(0, 0, {}, 50), 80),
            QStringLiteral("Accepted amount for this method: ≤ ¥50.00"));
  EXPECT_EQ(paymentMethodSubtitle(method(1, 0, {}, 50), 40),
            QStringLiteral("Handling fee ¥0.40  ·  Amount Due ¥40.40"));
  // 80 is above the limit of 50, yet the fee of 1% is still worked out on it; the range follows on
  // a second line.
  EXPECT_EQ(paymentMethodSubtitle(method(1, 0, {}, 50), 80),
            QStringLiteral("Handling fee ¥0.80  ·  Amount Due ¥80.80\n"
                           "Accepted amount for this method: ≤ ¥50.00"));
  // The subtitle is an empty string when it has nothing to say, unlike the two functions it is
  // built from, which give nullopt.
  EXPECT_EQ(paymentMethodSubtitle(method(0, 0), 80), QString());
}

// At an amount of 30 the methods at index 0 and 2 have no limits, while the one at index 1 starts
// at 100 and is refused.
TEST_F(PaymentMethodsTest, PickerChoosesOnlyAcceptedMethods) {
  PaymentMethodPickerModel picker(
      {method(0, 0, {}, {}, "Alipay"), method(0, 0, 100, {}, "Card"), method(2, 0, {}, {}, "USDT")},
      30.0);
  ASSERT_EQ(picker.rowCount(), 3);
  EXPECT_EQ(picker.selectedIndex(), -1) << "nothing selected at first";
  EXPECT_FALSE(picker.canConfirm());
  EXPECT_FALSE(picker.noMethodAccepts());
  EXPECT_FALSE(picker.data(picker.index(1), PaymentMethodPickerModel::AcceptedRole).toBool());

  // The spy is connected before the first confirm, so its count of 0 proves that the press was
  // ignored.
  QSignalSpy chosen(&picker, &PaymentMethodPickerModel::chosen);
  picker.confirm();
  EXPECT_EQ(chosen.count(), 0) << "Confirm needs a choice";
  picker.select(1);
  EXPECT_EQ(picker.selectedIndex(), -1) << "a refused method does nothing";
  picker.select(2);
  EXPECT_EQ(picker.selectedIndex(), 2);
  EXPECT_TRUE(picker.data(picker.index(2), PaymentMethodPickerModel::SelectedRole).toBool());
  // Choosing another row takes the mark off the old one, so there is one choice at a time.
  picker.select(0);
  EXPECT_FALSE(picker.data(picker.index(2), PaymentMethodPickerModel::SelectedRole).toBool());
  // Index 9 is beyond the three rows; it is ignored and the earlier choice stays rather than being
  // cleared.
  picker.select(9);
  EXPECT_EQ(picker.selectedIndex(), 0);
  picker.confirm();
  // ASSERT, because the next line reads the first recorded signal and would run past the list if
  // there were none.
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 0);
}

// An amount of 100 is too high for the first method and too low for the second, so refusal is
// tried from both ends of the range.
TEST_F(PaymentMethodsTest, WhenEveryMethodRefusesTheNoticeShowsAndConfirmStaysOff) {
  PaymentMethodPickerModel picker({method(0, 0, {}, 10), method(0, 0, 500, 900)}, 100.0);
  EXPECT_TRUE(picker.noMethodAccepts());
  picker.select(0);
  picker.select(1);
  EXPECT_FALSE(picker.canConfirm());
  EXPECT_EQ(picker.noMethodText(),
            QStringLiteral("No payment method accepts this amount. Try another amount or "
                           "contact support."));
}

// The picker as the flows open it: pushed with its content on a navigator that knows the
// payment dialogs; the model made from the content answers through that navigator.
TEST_F(PaymentMethodsTest, PickerOnTheNavigatorAnswersTheChosenMethod) {
  // The dialog kinds are installed before anything is pushed, since the navigator needs them to
  // turn the content into a view and its model.
  ui::RootNavigatorState navigator;
  installPaymentDialogs(navigator);
  // 50 is over the first method's limit of 20, so the second is the one to choose. The choice is a
  // named variable because it is pushed twice.
  panel_api::PaymentMethodChoice choice{
      {method(0, 0, {}, 20, "Small"), method(2.5, 30, {}, {}, "Big")}, 50.0};
  // The dialog is open as soon as the push returns; what comes back is the pending answer,
  // finished later by Confirm or Cancel.
  auto answer = navigator.pushDialog(panel_api::paymentMethodPickerContent(choice), true);
  ASSERT_TRUE(navigator.open());
  EXPECT_EQ(navigator.dialogView(), paymentMethodPickerView());
  // The view would receive its model through this property. The cast gives null if the property is
  // missing or holds another type, hence the ASSERT.
  auto* picker = qobject_cast<PaymentMethodPickerModel*>(
      navigator.dialogProperties().value(QStringLiteral("model")).value<QObject*>());
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->rowCount(), 2) << "every method reads back from the content";
  EXPECT_EQ(picker->data(picker->index(1), PaymentMethodPickerModel::NameRole).toString(),
            QStringLiteral("Big"));
  // 2.5% of 5000 cents is 125, plus 30 makes 155, so 50.00 becomes 51.55 due.
  EXPECT_EQ(picker->data(picker->index(1), PaymentMethodPickerModel::SubtitleRole).toString(),
            QStringLiteral("Handling fee ¥1.55  ·  Amount Due ¥51.55"));
  EXPECT_DOUBLE_EQ(picker->amount(), 50.0);
  picker->select(1);
  picker->confirm();
  // Awaited after confirm, because until then nothing would have finished the task.
  const std::optional<QVariant> result = test::awaitTask(std::move(answer));
  ASSERT_TRUE(result.has_value());
  // The answer is the row in the list, not the method's id, which is 7 for both.
  EXPECT_EQ(result->toInt(), 1);
  EXPECT_FALSE(navigator.open());

  auto cancelled = navigator.pushDialog(panel_api::paymentMethodPickerContent(choice), true);
  qobject_cast<PaymentMethodPickerModel*>(
      navigator.dialogProperties().value(QStringLiteral("model")).value<QObject*>())
      ->cancel();
  // Cancel answers nullopt, which cannot be mistaken for index 0.
  EXPECT_EQ(test::awaitTask(std::move(cancelled)), std::nullopt);
}

}  // namespace
}  // namespace vusk::screens::account
