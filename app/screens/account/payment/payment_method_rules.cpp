/*
 * Works out what a payment method charges on an amount and whether it takes that amount, and words
 * both for the user. Fees and totals pass through whole cents, so the figures shown agree with
 * each other. paymentMethodSubtitle sits on top and combines the fee text with the accepted range.
 * The functions keep no state and work from the method and amount passed in.
 */
#include "screens/account/payment/payment_method_rules.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "foundation/user_messages.h"

namespace vusk::screens::account {

namespace {

QString money(double amount) { return QString::number(amount, 'f', 2); }

}  // namespace

std::int64_t toCents(double amount) {
  // llround has no defined result for NaN or infinity, so these count as 0.
  if (!std::isfinite(amount)) return 0;
  // Rounding rather than truncating matters: 19.99 * 100.0 comes out just below 1999 in binary,
  // and a plain cast would lose a cent.
  return static_cast<std::int64_t>(std::llround(amount * 100.0));
}

double fixedFeeCents(const DomainPaymentMethod& method) {
  const auto it = method.metadata.find("handling_fee_fixed_cents");
  // The entry must be a JSON number; a string such as "50" counts as no fixed fee.
  if (it == method.metadata.end() || !it->second.is_number()) return 0;
  const double cents = it->second.get<double>();
  return std::isfinite(cents) ? cents : 0;
}

bool hasHandlingFee(const DomainPaymentMethod& method) {
  return method.feePercentage > 0 || fixedFeeCents(method) > 0;
}

double handlingFeeFor(const DomainPaymentMethod& method, double amount) {
  if (!hasHandlingFee(method)) return 0;
  const double cents = static_cast<double>(toCents(amount));
  // A negative percentage or fixed part counts as 0, so it cannot reduce the other part.
  const double percent = method.feePercentage > 0 ? method.feePercentage : 0;
  const double fixed = std::max(0.0, fixedFeeCents(method));
  // For 100.00 at 2.5 percent plus 30 fixed cents: 10000 * 2.5 / 100 + 30 = 280 cents, returned as
  // 2.80.
  const double feeCents = cents * percent / 100.0 + fixed;
  return static_cast<double>(std::llround(feeCents)) / 100.0;
}

bool acceptsAmount(const DomainPaymentMethod& method, double amount) {
  // This comes before the bounds, so a minimum of 10 does not refuse an amount of 0.
  if (amount <= 0) return true;
  if (method.minAmount && amount < *method.minAmount) return false;
  if (method.maxAmount && amount > *method.maxAmount) return false;
  return true;
}

std::optional<QString> amountRangeText(const DomainPaymentMethod& method) {
  const auto& lo = method.minAmount;
  const auto& hi = method.maxAmount;
  if (lo && hi) return QStringLiteral("¥%1 ~ ¥%2").arg(money(*lo), money(*hi));
  if (hi) return QStringLiteral("≤ ¥") + money(*hi);
  if (lo) return QStringLiteral("≥ ¥") + money(*lo);
  return std::nullopt;
}

std::optional<QString> handlingFeeText(const DomainPaymentMethod& method, double amount) {
  if (!hasHandlingFee(method)) return std::nullopt;
  const QString feeLabel = userMessage("xboardHandlingFee", "Handling fee");
  if (amount > 0) {
    const double fee = handlingFeeFor(method, amount);
    // The amount due through cents, so that the two figures always add up.
    const double due = static_cast<double>(toCents(amount) + toCents(fee)) / 100.0;
    return feeLabel + QStringLiteral(" ¥") + money(fee) + QStringLiteral("  ·  ") +
           userMessage("amountDue", "Amount Due") + QStringLiteral(" ¥") + money(due);
  }
  // At least one part is added, because hasHandlingFee has passed. With 2.5 percent and 30 cents
  // the parts read "2.5% + ¥0.30".
  QStringList parts;
  if (method.feePercentage > 0)
    parts << QString::number(method.feePercentage, 'f', 1) + QStringLiteral("%");
  if (fixedFeeCents(method) > 0) parts << QStringLiteral("¥") + money(fixedFeeCents(method) / 100);
  return feeLabel + QStringLiteral(": ") + parts.join(QStringLiteral(" + "));
}

QString paymentMethodSubtitle(const DomainPaymentMethod& method, double amount) {
  QStringList lines;
  if (const auto fee = handlingFeeText(method, amount)) lines << *fee;
  if (!acceptsAmount(method, amount)) {
    // A refusal means that at least one bound is set, so the range has a text here.
    if (const auto range = amountRangeText(method))
      lines << userMessage("paymentMethodAmountRange", "Accepted amount for this method: {1}",
                           *range);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace vusk::screens::account
