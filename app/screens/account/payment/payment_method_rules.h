#pragma once

// The arithmetic and wording of a payment method's handling fee and accepted amounts. Amounts
// are currency units with two decimals; fees are worked out in whole cents, rounding half away
// from zero.

#include <QString>
#include <cstdint>
#include <optional>

#include "models/domain_entities.h"

namespace vusk::screens::account {

// Currency units to whole cents, rounding half away from zero.
std::int64_t toCents(double amount);

// The fixed part of the fee in cents (the metadata entry "handling_fee_fixed_cents"; 0 when it
// is absent or not a number).
double fixedFeeCents(const DomainPaymentMethod& method);
// A percentage above 0 or a fixed part above 0.
bool hasHandlingFee(const DomainPaymentMethod& method);
// The fee on `amount`: round(cents x percent / 100 + fixed cents) / 100; 0 without a fee.
double handlingFeeFor(const DomainPaymentMethod& method, double amount);
// An amount of 0 or less is accepted by every method; otherwise within the bounds it has, both
// inclusive.
bool acceptsAmount(const DomainPaymentMethod& method, double amount);
// "¥min ~ ¥max", "≥ ¥min" or "≤ ¥max"; none without bounds.
std::optional<QString> amountRangeText(const DomainPaymentMethod& method);
// For an amount above 0 the fee and the amount due; otherwise the fee's rules (percentage and
// fixed part joined by " + "); none without a fee.
std::optional<QString> handlingFeeText(const DomainPaymentMethod& method, double amount);
// The picker row's subtitle: the fee text and, for a refused amount of a method with bounds,
// the accepted range; lines joined by line breaks.
QString paymentMethodSubtitle(const DomainPaymentMethod& method, double amount);

}  // namespace vusk::screens::account
