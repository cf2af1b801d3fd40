#include "panel_api/commerce/commerce_helpers.h"

#include <QUrl>
#include <cmath>

#include "foundation/error_text.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"
#include "panel/panel_http.h"
#include "panel_api/commerce/order_creation.h"

namespace vusk::panel_api {

PendingOrderSplit splitPendingOrdersByAge(const std::vector<DomainOrder>& orders,
                                          const QDateTime& now) {
  PendingOrderSplit out;
  for (const DomainOrder& o : orders) {
    if (o.status != OrderStatus::pending) continue;
    const qint64 age = o.createdAt.isValid() ? o.createdAt.msecsTo(now) : 0;
    (age >= kOldOrderAge.count() ? out.old : out.recent).push_back(o);
  }
  return out;
}

double percentFee(std::optional<double> percent, double amount) {
  if (!percent || !std::isfinite(*percent) || !std::isfinite(amount)) return 0;
  if (*percent <= 0 || amount <= 0) return 0;
  const double cents = std::round(amount * 100.0);
  return std::round(cents * *percent / 100.0) / 100.0;
}

std::optional<std::int64_t> topUpAmountCents(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = t.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
  const double cents = std::round(value * 100.0);
  if (cents >= static_cast<double>(kTopUpCentsLimit)) return std::nullopt;
  return static_cast<std::int64_t>(cents);
}

const std::vector<QString>& planPeriodKeys() {
  static const std::vector<QString> keys = {
      QStringLiteral("month_price"),     QStringLiteral("quarter_price"),
      QStringLiteral("half_year_price"), QStringLiteral("year_price"),
      QStringLiteral("two_year_price"),  QStringLiteral("three_year_price"),
      QStringLiteral("onetime_price"),   QStringLiteral("reset_price")};
  return keys;
}

std::optional<double> planPeriodPrice(const DomainPlan& plan, const QString& period) {
  if (period == QLatin1String("month_price")) return plan.monthlyPrice;
  if (period == QLatin1String("quarter_price")) return plan.quarterlyPrice;
  if (period == QLatin1String("half_year_price")) return plan.halfYearlyPrice;
  if (period == QLatin1String("year_price")) return plan.yearlyPrice;
  if (period == QLatin1String("two_year_price")) return plan.twoYearPrice;
  if (period == QLatin1String("three_year_price")) return plan.threeYearPrice;
  if (period == QLatin1String("onetime_price")) return plan.onetimePrice;
  if (period == QLatin1String("reset_price")) return plan.resetPrice;
  return std::nullopt;
}

bool needsRenewWarning(bool skipForOtherPlan, const std::optional<QDateTime>& expiry, bool samePlan,
                       const std::optional<QString>& period, bool skipForSamePlan,
                       bool trafficExhausted, const QDateTime& now) {
  if (!trafficExhausted) return false;
  if (!expiry || !expiry->isValid() || *expiry <= now) return false;
  if (!period || period->isEmpty()) return false;
  if (*period == QLatin1String("reset_price") || *period == QLatin1String("onetime_price"))
    return false;
  return samePlan ? !skipForSamePlan : !skipForOtherPlan;
}

bool skipRenewWarningForSamePlan() {
  const board::BoardConfig* config = board::boardConfigInstance();
  return config && config->fields().renewResetTraffic;
}

bool skipRenewWarningForOtherPlan() {
  const board::BoardConfig* config = board::boardConfigInstance();
  return config && config->fields().changeResetTraffic;
}

PaymentMap paymentOutcomeToMap(const PaymentResult& result) {
  switch (result.form) {
    case PaymentResult::Form::success:
      return PaymentMap{.type = -1, .data = true};
    case PaymentResult::Form::redirect:
      return PaymentMap{.type = result.method == QLatin1String("qrcode") ? 0 : 1,
                        .data = result.url.toStdString()};
    case PaymentResult::Form::failed:
      break;
  }
  if (result.message.isEmpty())
    throw board::PlainError(userMessage("paymentRejectedNoReason",
                                        "Payment was rejected by the server (no reason given)"));
  throw board::PlainError(
      userMessage("paymentFailedReason", "Payment failed: {1}", result.message));
}

bool isNetworkFailureText(const QString& text) {
  const QString t = text.toLower();
  // The socket failures of the transport read "SocketException: ...", those of the built-in
  // proxy "SocketError: ...".
  for (const char* needle : {"timeout", "timed out", "connection reset", "connection closed",
                             "socketexception", "socketerror", "network"})
    if (t.contains(QLatin1String(needle))) return true;
  return false;
}

bool isNetworkFailure(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const board::NetworkError&) {
    return true;
  } catch (const std::exception& e) {
    return isNetworkFailureText(QString::fromUtf8(e.what()));
  } catch (...) {
  }
  return false;
}

bool isHttpUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

PaymentResultKind paymentResultKind(std::int64_t type, const Json& data) {
  if (type == -1) return PaymentResultKind::done;
  if (data.is_string() && !data.get<std::string>().empty())
    return type == 0 ? PaymentResultKind::qrCode : PaymentResultKind::redirect;
  return PaymentResultKind::invalid;
}

QString failureText(std::exception_ptr error) { return exceptionText(error); }

}  // namespace vusk::panel_api
