/*
 * Carries out the shop, order, invite, notice and ticket operations of the panel's user API, each
 * as one or two HTTP requests whose JSON answer is read into a panel model. An operation builds
 * its path or body, awaits getJson or postJson, and picks a reader by flavour, since V2Board and
 * XBoard shape some answers differently. Failures leave through rethrowWithPrefix with the text
 * that failurePrefix finds for the operation's name; a few are thrown past that step with their
 * own wording. The operations share only the flavour, HTTP service and clock set in the
 * constructor, so none depends on an earlier call.
 */
#include "panel_api/client/commerce_api.h"

#include <cmath>
#include <map>
#include <string_view>

#include "panel/panel_errors.h"
#include "panel_api/client/account_api.h"

namespace vusk::panel_api {

namespace {

// The two failure texts of one operation. The order matters, because the table below fills them by
// position: V2Board first, XBoard second.
struct Prefixes {
  const char* v2board;
  const char* xboard;
};

// Built on first use and kept for the life of the program, so the string_view keys and text
// pointers must refer to literals. The keys are the names passed to failurePrefix; a new operation
// needs a row here, or its failures carry no prefix.
const std::map<std::string_view, Prefixes>& prefixTable() {
  static const std::map<std::string_view, Prefixes> table{
      {"fetchPlans", {"V2Board 获取套餐列表失败: ", "获取套餐列表失败: "}},
      {"fetchPlanDetail", {"V2Board 获取套餐详情失败: ", "获取套餐详情失败: "}},
      {"fetchOrders", {"V2Board 获取订单列表失败: ", "获取订单列表失败: "}},
      {"fetchOrderDetail", {"V2Board 获取订单详情失败: ", "获取订单详情失败: "}},
      {"checkCoupon", {"V2Board 检查优惠券失败: ", "验证优惠券失败: "}},
      {"fetchPaymentMethods", {"V2Board 获取支付方式失败: ", "获取支付方式失败: "}},
      {"fetchInviteInfo", {"V2Board 获取邀请信息失败: ", "Fetch invite codes failed: "}},
      {"generateInviteCode", {"V2Board 生成邀请码失败: ", "Generate invite code failed: "}},
      {"fetchNotices", {"V2Board 获取公告列表失败: ", "获取公告列表失败: "}},
      {"fetchTickets", {"V2Board 获取工单列表失败: ", "获取工单列表时发生错误: "}},
      {"fetchTicketDetail", {"V2Board 获取工单详情失败: ", "获取工单详情时发生错误: "}},
      {"createOrder", {"V2Board 创建订单失败: ", "创建订单失败: "}},
      {"checkoutOrder", {"V2Board 提交支付失败: ", "提交支付失败: "}},
      {"cancelOrder", {"V2Board 取消订单失败: ", "取消订单失败: "}},
      {"fetchCommissionDetails",
       {"V2Board 获取佣金详情失败: ", "Fetch commission details failed: "}},
      {"transferCommission",
       {"V2Board transfer commission failed: ", "Transfer commission failed: "}},
      {"withdrawCommission", {"V2Board 提现失败: ", "Withdraw commission failed: "}},
      {"createTicket", {"V2Board 创建工单失败: ", "创建工单时发生错误: "}},
      {"replyTicket", {"V2Board 回复工单失败: ", "回复工单失败: "}},
      {"closeSupportTicket", {"V2Board 关闭工单失败: ", "关闭工单时发生错误: "}},
  };
  return table;
}

template <class R>
std::vector<R> readList(const Json& list) {
  std::vector<R> out;
  jsonRead(list, out, {});
  return out;
}

// "data" as a list, or the inner "data" list of an object; anything else (absent too): empty.
Json nestedListData(const Json& answer) {
  // The lenient counterpart of listData: {"data":[1]} and {"data":{"data":[1]}} both give [1],
  // while {"data":5} gives an empty list instead of an error.
  const Json d = answer.value("data", Json());
  if (d.is_array()) return d;
  if (d.is_object() && d.value("data", Json()).is_array()) return d.at("data");
  return Json::array();
}

// "data" as a list; absent or null: empty; anything else a type error.
Json listData(const Json& answer) {
  const auto d = answer.find("data");
  if (d == answer.end() || d->is_null()) return Json::array();
  // The throw happens inside the calling operation's try block, so the caller sees it behind that
  // operation's prefix.
  if (!d->is_array()) throw board::DocumentTypeError(QStringLiteral("'data' is not a List"));
  return *d;
}

}  // namespace

QString PaymentResult::runtimeType() const {
  switch (form) {
    case Form::success:
      return QStringLiteral("success");
    case Form::redirect:
      return QStringLiteral("redirect");
    case Form::failed:
      // Leaves the switch for the final return, so a form added later without a case of its own
      // would also read "failed".
      break;
  }
  return QStringLiteral("failed");
}

// Maps the panel's numeric type to a form. Types 0 and 1 need a non-empty string in data to
// redirect to; types 2 and -1 succeed whatever data holds. For example, type 1 with an empty
// string fails with "Invalid payment redirect data", and type 3 fails with "Unknown payment result
// type: 3".
PaymentResult toPaymentResult(const panel::CheckoutResponse& answer) {
  // The type test must come first: get<std::string>() throws when data is not a string.
  const bool text = answer.data.is_string() && !answer.data.get<std::string>().empty();
  const QString data = text ? QString::fromStdString(answer.data.get<std::string>()) : QString();
  using F = PaymentResult::Form;
  switch (answer.type) {
    case 0:
      if (text) return {.form = F::redirect, .url = data, .method = QStringLiteral("qrcode")};
      return {.form = F::failed, .message = QStringLiteral("Invalid payment QR data")};
    case 1:
      if (text) return {.form = F::redirect, .url = data, .method = QStringLiteral("url")};
      return {.form = F::failed, .message = QStringLiteral("Invalid payment redirect data")};
    case 2:
    case -1:
      return {.form = F::success, .message = QStringLiteral("Payment successful")};
    default:
      return {.form = F::failed,
              .message =
                  QStringLiteral("Unknown payment result type: ") + QString::number(answer.type)};
  }
}

// Parses decimal text digit by digit in integers, so no binary floating-point error reaches the
// amount. "12.345" gives whole 12 and fraction 3, 4, 5, so 1234 cents, rounded up to 1235. ".5"
// gives 50 and "5." gives 500; empty text, a lone sign or dot, "1,5" and "1e3" give none.
std::optional<std::int64_t> commissionCents(const QString& decimalText) {
  const QString t = decimalText.trimmed();
  qsizetype i = 0;
  bool negative = false;
  // Takes at most one sign; a second one is not a digit and fails the end-of-text check below.
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  std::int64_t whole = 0;
  int wholeDigits = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
    // Leading zeros count towards the 13 digits too. The largest accepted whole part times 100
    // stays near 10^15, well inside 64 bits.
    if (++wholeDigits > 13) return std::nullopt;  // far beyond any balance; keeps cents exact
    whole = whole * 10 + (t[i++].unicode() - u'0');
  }
  int fraction[3] = {0, 0, 0};  // tenths, hundredths, and the digit that decides the rounding
  int fractionDigits = 0;
  bool anyFraction = false;
  if (i < t.size() && t[i] == u'.') {
    ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      // Later digits are still consumed, so any number of decimals is accepted, but only three are
      // kept: "1.0049" stays at 100 cents.
      if (fractionDigits < 3) fraction[fractionDigits] = t[i].unicode() - u'0';
      ++fractionDigits;
      anyFraction = true;
      ++i;
    }
  }
  // Rejects trailing characters and text without a single digit on either side of the dot.
  if (i != t.size() || (wholeDigits == 0 && !anyFraction)) return std::nullopt;
  std::int64_t cents = whole * 100 + fraction[0] * 10 + fraction[1];
  // Half away from zero: the third decimal alone decides (a 5 with anything after it is above
  // the half, a 5 alone is the half itself).
  if (fraction[2] >= 5) ++cents;
  // The sign is applied after rounding, which makes the rounding symmetric: "-1.005" gives -101,
  // just as "1.005" gives 101.
  return negative ? -cents : cents;
}

CommerceApi::CommerceApi(panel::Flavour flavour, std::shared_ptr<HttpService> http, Clock& clock)
    : flavour_(flavour), http_(std::move(http)), clock_(clock) {}

// Looks the name up by its text, not its pointer. An unknown name gives an empty prefix rather
// than an error, so a misspelt key shows only as a failure text without its opening words.
QString CommerceApi::failurePrefix(const char* operation) const {
  const auto it = prefixTable().find(operation);
  if (it == prefixTable().end()) return {};
  return QString::fromUtf8(isV2board() ? it->second.v2board : it->second.xboard);
}

// Returns the trade number of the new order. The parameters are taken by value because the
// coroutine may still need them after the caller's own variables are gone.
QCoro::Task<QString> CommerceApi::createOrder(std::int64_t planId, QString period,
                                              std::optional<QString> couponCode,
                                              std::optional<double> depositAmount) {
  // Kept in the coroutine frame until the operation ends, because the code after each co_await
  // still reaches members through this. The other operations do the same.
  const auto self = keepAlive();
  std::optional<QString> tradeNo;
  try {
    Json body{{"plan_id", planId}, {"period", period.toStdString()}};
    if (isV2board()) {
      // V2Board gets no coupon_code key for an absent or empty coupon, whereas XBoard always gets
      // the key, with null for an absent coupon and an empty string passed on as it is.
      if (couponCode && !couponCode->isEmpty()) body["coupon_code"] = couponCode->toStdString();
    } else {
      body["coupon_code"] = couponCode ? Json(couponCode->toStdString()) : Json();
    }
    if (depositAmount) body["deposit_amount"] = *depositAmount;
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/user/order/save"), std::move(body));
    const auto d = answer.find("data");
    if (d != answer.end() && !d->is_null()) {
      if (d->is_string()) {
        tradeNo = QString::fromStdString(d->get<std::string>());
      } else if (isV2board()) {
        throw board::DocumentTypeError(QStringLiteral("'data' is not a String"));
      } else {
        // XBoard may answer with something other than a string; its JSON text then serves as the
        // trade number, so the number 1024 becomes "1024".
        tradeNo = QString::fromStdString(d->dump());
      }
    }
  } catch (...) {
    rethrowWithPrefix(failurePrefix("createOrder"));
  }
  // Thrown after the try block, so this text reaches the caller without the createOrder prefix. It
  // covers absent data, null and an empty string alike.
  if (!tradeNo || tradeNo->isEmpty())
    throw board::PlainError(QStringLiteral("Order creation failed: no data returned"));
  co_return QString(*tradeNo);
}

// Sends the chosen method as the JSON value it was given and returns the panel's raw checkout
// answer. Its failures are looked up under "checkoutOrder", the name of the wrapper below, so both
// entry points report the same prefix.
QCoro::Task<panel::CheckoutResponse> CommerceApi::checkout(QString tradeNo, Json method) {
  const auto self = keepAlive();
  try {
    Json body{{"trade_no", tradeNo.toStdString()}, {"method", method}};
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/user/order/checkout"), std::move(body));
    co_return isV2board() ? panel::checkoutResponseFromJson(answer)
                          : panel::checkoutResponseFromXboardReply(answer);
  } catch (...) {
    rethrowWithPrefix(failurePrefix("checkoutOrder"));
  }
}

// Needs no try block, since checkout has already mapped its failures, and no keepAlive, since
// nothing after the await touches a member.
QCoro::Task<PaymentResult> CommerceApi::checkoutOrder(QString tradeNo, Json method) {
  const panel::CheckoutResponse a = co_await checkout(std::move(tradeNo), std::move(method));
  co_return toPaymentResult(a);
}

QCoro::Task<bool> CommerceApi::cancelOrder(QString tradeNo) {
  const auto self = keepAlive();
  try {
    Json body{{"trade_no", tradeNo.toStdString()}};
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/user/order/cancel"), std::move(body));
    // For XBoard, an answer that arrives without an exception counts as cancelled; only V2Board's
    // data value is examined, with absent data read as null.
    if (!isV2board()) co_return true;
    co_return panel::isNotFalse(answer.value("data", Json()));
  } catch (...) {
    rethrowWithPrefix(failurePrefix("cancelOrder"));
  }
}

QCoro::Task<std::vector<panel::Plan>> CommerceApi::fetchPlans() {
  const auto self = keepAlive();
  try {
    const Json answer = co_await getJson(*http_, clock_, QStringLiteral("/user/plan/fetch"));
    // Absent or null data reads as an empty plan list, but an object or scalar there is a failure.
    co_return panel::planListFromJson(listData(answer));
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchPlans"));
  }
}

// Accepts the plan either as an object or as the first element of a list. Null, absent data, an
// empty list or a scalar gives none, while a list whose first element is not an object fails.
QCoro::Task<std::optional<panel::Plan>> CommerceApi::fetchPlanDetail(std::int64_t planId) {
  const auto self = keepAlive();
  try {
    const Json answer = co_await getJson(
        *http_, clock_, QStringLiteral("/user/plan/fetch?id=") + QString::number(planId));
    const Json data = answer.value("data", Json());
    if (data.is_object()) co_return panel::planFromJson(data);
    if (data.is_array() && !data.empty()) {
      if (!data.front().is_object())
        throw board::DocumentTypeError(QStringLiteral("'data[0]' is not a Map"));
      co_return panel::planFromJson(data.front());
    }
    co_return std::nullopt;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchPlanDetail"));
  }
}

QCoro::Task<panel::OrderResponse> CommerceApi::fetchOrders() {
  const auto self = keepAlive();
  try {
    const Json answer = co_await getJson(*http_, clock_, QStringLiteral("/user/order/fetch"));
    // The reader gets the whole answer, not just its data, unlike the plan list above.
    co_return panel::orderResponseFromJson(answer);
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchOrders"));
  }
}

// The order number is encoded for the query string, so reserved characters in it cannot break up
// the URL. V2Board's reader requires the order; XBoard's may yield none, which is turned into an
// error after the try block.
QCoro::Task<panel::Order> CommerceApi::fetchOrderDetail(QString tradeNo) {
  const auto self = keepAlive();
  std::optional<panel::Order> order;
  std::optional<QString> message;
  try {
    const Json answer = co_await getJson(
        *http_, clock_, QStringLiteral("/user/order/detail?trade_no=") + queryComponent(tradeNo));
    std::function<panel::Order(const Json&)> reader = panel::orderFromJson;
    if (isV2board()) {
      order = requireDataMap<panel::Order>(answer, reader, QStringLiteral("V2Board 订单详情"));
    } else {
      order = optionalDataMap<panel::Order>(answer, reader, QStringLiteral("XBoard 订单详情"));
      // Saved for the case where XBoard sends no order: {"data":null,"message":"x"} then ends as
      // an ApiError whose text closes with "x". A message that is not a string is ignored.
      const auto m = answer.find("message");
      if (m != answer.end() && m->is_string())
        message = QString::fromStdString(m->get<std::string>());
    }
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchOrderDetail"));
  }
  if (!order) {
    const QString detail = message ? *message : QStringLiteral("Unknown error");
    const QString text = QStringLiteral("获取订单详情失败: ") + detail;
    throw ApiError(text);
  }
  co_return panel::Order(*order);
}

QCoro::Task<std::optional<panel::CouponData>> CommerceApi::checkCoupon(
    QString code, std::optional<std::int64_t> planId, std::optional<QString> period) {
  const auto self = keepAlive();
  try {
    Json body{{"code", code.toStdString()}};
    // Optional limits are left out of the body instead of being sent as null; an empty period
    // counts as absent.
    if (planId) body["plan_id"] = *planId;
    if (period && !period->isEmpty()) body["period"] = period->toStdString();
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/user/coupon/check"), std::move(body));
    std::function<panel::CouponData(const Json&)> reader = panel::couponDataFromJson;
    if (isV2board())
      co_return requireDataMap<panel::CouponData>(answer, reader,
                                                  QStringLiteral("V2Board 优惠券验证"));
    parseApiResponse(answer);  // the envelope's type rules
    const auto d = answer.find("data");
    // For XBoard, a missing coupon record is a normal result, none, and not a failure; V2Board
    // goes through requireDataMap above instead.
    if (d == answer.end() || d->is_null()) co_return std::nullopt;
    co_return panel::couponDataFromJson(*d);
  } catch (...) {
    rethrowWithPrefix(failurePrefix("checkCoupon"));
  }
}

QCoro::Task<std::vector<panel::PaymentMethodInfo>> CommerceApi::fetchPaymentMethods() {
  const auto self = keepAlive();
  try {
    const Json answer =
        co_await getJson(*http_, clock_, QStringLiteral("/user/order/getPaymentMethod"));
    co_return panel::paymentMethodListFromJson(listData(answer));
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchPaymentMethods"));
  }
}

namespace {

// V2Board: an object with the statistics list turned into its keyed form, or a list of codes.
panel::InviteInfoModel v2boardOverview(const Json& data) {
  panel::InviteInfoStatRecordForm info;
  if (data.is_object()) {
    // The input is const, so the list of statistics is converted in a copy. The conversion must
    // come before fromJson, which reads the keyed form here.
    Json copy = data;
    if (const auto stat = copy.find("stat"); stat != copy.end() && stat->is_array())
      *stat = panel::inviteStatListToMap(*stat);
    info = fromJson<panel::InviteInfoStatRecordForm>(copy);
  } else if (data.is_array()) {
    // A bare list carries codes only, so the statistics keep their defaults. Data that is neither
    // object nor list leaves everything at its defaults.
    info.codes = readList<panel::InviteCodeIdForm>(data);
  }
  return panel::toInviteInfoModel(info);
}

// XBoard: "data" must be an object whose codes and statistics are lists.
panel::InviteInfoModel xboardInviteInfoFromJson(const Json& data) {
  if (!data.is_object()) throw board::DocumentTypeError(QStringLiteral("'data' is not a Map"));
  return panel::toInviteInfoModel(fromJson<panel::InviteInfoStatListForm>(data));
}

}  // namespace

// Shared by fetchInviteInfo and generateInviteCode. It catches nothing, so each caller can put its
// own prefix on a failure. V2Board always yields a model, possibly an empty one; XBoard yields
// none when data is absent or null.
QCoro::Task<std::optional<panel::InviteInfoModel>> CommerceApi::readInviteOverview() {
  Json answer = co_await getJson(*http_, clock_, QStringLiteral("/user/invite/fetch"));
  if (isV2board()) co_return v2boardOverview(answer.value("data", Json()));
  // Changes the answer in place, so it has to run before data is looked up.
  panel::normaliseInviteResponse(answer);
  const auto d = answer.find("data");
  if (d == answer.end() || d->is_null()) co_return std::nullopt;
  co_return xboardInviteInfoFromJson(*d);
}

QCoro::Task<std::optional<panel::InviteInfoModel>> CommerceApi::fetchInviteInfo() {
  const auto self = keepAlive();
  try {
    std::optional<panel::InviteInfoModel> info = co_await readInviteOverview();
    co_return info;
  } catch (const std::exception& e) {
    // XBoard wraps every failure, its own family included, into one text.
    if (!isV2board())
      throw ApiError(failurePrefix("fetchInviteInfo") + QString::fromUtf8(e.what()));
    rethrowWithPrefix(failurePrefix("fetchInviteInfo"));
  }
}

// Works in two steps: the save request creates the code, then the invite overview is read again
// and its first code returned. The save answer itself is never used as a source for the code. An
// error in the second step is reported as a failed generation even though the save went through.
QCoro::Task<std::optional<panel::InviteCodeModel>> CommerceApi::generateInviteCode() {
  const auto self = keepAlive();
  try {
    // Each accepted request creates a code: a resend to another address would create two.
    Json extras{{board::extra::kNeverResend, true}};
    const Json saved =
        co_await getJson(*http_, clock_, QStringLiteral("/user/invite/save"), std::move(extras));
    if (!isV2board()) {
      const auto d = saved.find("data");
      // XBoard must confirm with a literal true; 1 or "true" does not count. V2Board's save answer
      // is not inspected, and only the reading that follows can fail.
      if (d == saved.end() || !d->is_boolean() || !d->get<bool>())
        throw ApiError(QStringLiteral("Generate invite code failed"));
    }
    const std::optional<panel::InviteInfoModel> info = co_await readInviteOverview();
    if (!info || info->codes.empty())
      throw ApiError(QStringLiteral("No invite code found after generation"));
    co_return info->codes.front();
  } catch (...) {
    rethrowWithPrefix(failurePrefix("generateInviteCode"));
  }
}

// Fetches one page of at most the requested ten entries; the page number goes out as given.
QCoro::Task<std::vector<panel::CommissionDetail>> CommerceApi::fetchCommissionDetails(int page) {
  const auto self = keepAlive();
  try {
    QString path = QStringLiteral("/user/invite/details?current=") + QString::number(page) +
                   QStringLiteral("&page_size=10");
    // The time in milliseconds makes XBoard's URL differ from one moment to the next, even for the
    // same page.
    if (!isV2board())
      path += QStringLiteral("&t=") + QString::number(clock_.now().toMSecsSinceEpoch());
    const Json answer = co_await getJson(*http_, clock_, path);
    // The flavours differ in strictness: V2Board data of a wrong type is a failure, while XBoard
    // also accepts a list nested one level deeper and reads anything else as empty.
    co_return readList<panel::CommissionDetail>(isV2board() ? listData(answer)
                                                            : nestedListData(answer));
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchCommissionDetails"));
  }
}

QCoro::Task<std::vector<panel::Notice>> CommerceApi::fetchNotices() {
  const auto self = keepAlive();
  try {
    const Json answer = co_await getJson(*http_, clock_, QStringLiteral("/user/notice/fetch"));
    // Same split as for commission details. Paging fields beside a nested list are dropped,
    // because only the list is returned.
    co_return readList<panel::Notice>(isV2board() ? listData(answer) : nestedListData(answer));
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchNotices"));
  }
}

QCoro::Task<std::vector<panel::Ticket>> CommerceApi::fetchTickets() {
  const auto self = keepAlive();
  try {
    const Json answer = co_await getJson(*http_, clock_, QStringLiteral("/user/ticket/fetch"));
    if (isV2board()) co_return readList<panel::Ticket>(listData(answer));
    parseApiResponse(answer);  // the envelope's type rules
    const auto d = answer.find("data");
    // Without data, XBoard's result is an empty list; any other value is left to ticketListReader
    // to accept or reject.
    if (d == answer.end() || d->is_null()) co_return std::vector<panel::Ticket>{};
    co_return panel::ticketListReader(*d);
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchTickets"));
  }
}

// Uses the same endpoint as fetchTickets, where the id parameter selects one ticket. XBoard gives
// none when data is absent or null.
QCoro::Task<std::optional<panel::TicketDetail>> CommerceApi::fetchTicketDetail(
    std::int64_t ticketId) {
  const auto self = keepAlive();
  try {
    const Json answer = co_await getJson(
        *http_, clock_, QStringLiteral("/user/ticket/fetch?id=") + QString::number(ticketId));
    std::function<panel::TicketDetail(const Json&)> reader = panel::ticketDetailFromJson;
    if (isV2board())
      co_return requireDataMap<panel::TicketDetail>(answer, reader,
                                                    QStringLiteral("V2Board 工单详情"));
    parseApiResponse(answer);
    const auto d = answer.find("data");
    if (d == answer.end() || d->is_null()) co_return std::nullopt;
    co_return panel::ticketDetailFromJson(*d);
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchTicketDetail"));
  }
}

// The amount is in whole cents, so 1250 moves 12.50. The result is true whenever the request
// completes without an exception; the answer's content is not read.
QCoro::Task<bool> CommerceApi::transferCommission(std::int64_t cents) {
  const auto self = keepAlive();
  try {
    // Stops zero and negative amounts before any request is sent; commissionCents can produce
    // both. The check sits inside the try block so that its error takes the same route as a failed
    // request.
    if (cents < 1) throw InputError(QStringLiteral("Invalid transfer amount"));
    Json body{{"transfer_amount", cents}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/transfer"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("transferCommission"));
  }
}

QCoro::Task<bool> CommerceApi::withdrawCommission(QString method, Json fields) {
  const auto self = keepAlive();
  try {
    std::string account;
    // The first key holding a non-null value wins, so "withdraw_account" takes precedence over
    // "account", even when it is an empty string. A value that is not a string is sent as its JSON
    // text, 12345 as "12345". With neither key, or with fields that are not an object, the account
    // goes out empty. Other fields are not sent.
    for (const char* key : {"withdraw_account", "account"}) {
      if (fields.is_object() && fields.contains(key) && !fields.at(key).is_null()) {
        const Json& v = fields.at(key);
        account = v.is_string() ? v.get<std::string>() : v.dump();
        break;
      }
    }
    Json body{{"withdraw_method", method.toStdString()}, {"withdraw_account", account}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/ticket/withdraw"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("withdrawCommission"));
  }
}

// Returns true once the request has gone through without an exception; the new ticket is not
// returned, so a caller that wants to show it has to fetch the tickets again.
QCoro::Task<bool> CommerceApi::createTicket(QString subject, QString message, int level) {
  const auto self = keepAlive();
  try {
    Json body{
        {"subject", subject.toStdString()}, {"level", level}, {"message", message.toStdString()}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/ticket/save"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("createTicket"));
  }
}

QCoro::Task<bool> CommerceApi::replyTicket(std::int64_t ticketId, QString message) {
  const auto self = keepAlive();
  try {
    // The id is sent as a number in both flavours, unlike in closeSupportTicket.
    Json body{{"id", ticketId}, {"message", message.toStdString()}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/ticket/reply"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("replyTicket"));
  }
}

QCoro::Task<bool> CommerceApi::closeSupportTicket(std::int64_t ticketId) {
  const auto self = keepAlive();
  try {
    // The id's JSON type depends on the flavour: ticket 42 is sent as 42 to V2Board and as "42" to
    // XBoard.
    Json body{{"id", isV2board() ? Json(ticketId) : Json(std::to_string(ticketId))}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/ticket/close"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("closeSupportTicket"));
  }
}

}  // namespace vusk::panel_api
