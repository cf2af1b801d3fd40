#pragma once

// Tickets, notices, invites and commission records of the panel, with the normalisers their
// answers pass through.

#include <optional>
#include <string>
#include <vector>

#include "models/enums.h"
#include "models/panel_json.h"

namespace vusk::panel {

inline constexpr EpochTime kStrictTime{false};

template <bool kModel>
struct TicketRecord {
  std::int64_t id = 0;
  std::int64_t level = 0;
  std::int64_t replyStatus = 0;
  std::int64_t status = 0;
  std::string subject;
  std::optional<std::string> message;
  Timestamp createdAt;
  Timestamp updatedAt;
  std::int64_t userId = 0;
  static constexpr std::string_view kName = kModel ? "TicketModel" : "Ticket";
  static constexpr auto fields() {
    using R = TicketRecord;
    return std::tuple{field("id", &R::id, kRequired),
                      field("level", &R::level, kRequired),
                      field("replyStatus", "reply_status", &R::replyStatus, kRequired),
                      field("status", &R::status, kRequired),
                      field("subject", &R::subject, kRequired),
                      field("message", &R::message),
                      fieldWith("createdAt", "created_at", &R::createdAt, kStrictTime, kRequired),
                      fieldWith("updatedAt", "updated_at", &R::updatedAt, kStrictTime, kRequired),
                      field("userId", "user_id", &R::userId, kRequired)};
  }
};
using Ticket = TicketRecord<false>;
using TicketModel = TicketRecord<true>;
TicketModel toTicketModel(const Ticket& t);

template <bool kModel>
struct TicketMessageRecord {
  std::int64_t id = 0;
  std::int64_t ticketId = 0;
  bool isMe = false;
  std::string message;
  Timestamp createdAt;
  Timestamp updatedAt;
  static constexpr std::string_view kName = kModel ? "TicketMessageModel" : "TicketMessage";
  static constexpr auto fields() {
    using R = TicketMessageRecord;
    return std::tuple{field("id", &R::id, kRequired),
                      field("ticketId", "ticket_id", &R::ticketId, kRequired),
                      field("isMe", "is_me", &R::isMe, kRequired),
                      field("message", &R::message, kRequired),
                      fieldWith("createdAt", "created_at", &R::createdAt, kStrictTime, kRequired),
                      fieldWith("updatedAt", "updated_at", &R::updatedAt, kStrictTime, kRequired)};
  }
};
using TicketMessage = TicketMessageRecord<false>;
using TicketMessageModel = TicketMessageRecord<true>;
TicketMessageModel toTicketMessageModel(const TicketMessage& m);

template <bool kModel>
struct TicketDetailRecord {
  std::int64_t id = 0;
  std::int64_t level = 0;
  std::int64_t replyStatus = 0;
  std::int64_t status = 0;
  std::string subject;
  std::vector<TicketMessageRecord<kModel>> messages;
  Timestamp createdAt;
  Timestamp updatedAt;
  std::int64_t userId = 0;
  static constexpr std::string_view kName = kModel ? "TicketDetailModel" : "TicketDetail";
  static constexpr auto fields() {
    using R = TicketDetailRecord;
    return std::tuple{field("id", &R::id, kRequired),
                      field("level", &R::level, kRequired),
                      field("replyStatus", "reply_status", &R::replyStatus, kRequired),
                      field("status", &R::status, kRequired),
                      field("subject", &R::subject, kRequired),
                      field("messages", &R::messages),
                      fieldWith("createdAt", "created_at", &R::createdAt, kStrictTime, kRequired),
                      fieldWith("updatedAt", "updated_at", &R::updatedAt, kStrictTime, kRequired),
                      field("userId", "user_id", &R::userId, kRequired)};
  }
};
using TicketDetail = TicketDetailRecord<false>;
using TicketDetailModel = TicketDetailRecord<true>;

// The conversation from "messages", else from "message"; a non-list gives an empty one.
Json normaliseTicketDetailJson(const Json& detail);
TicketDetail ticketDetailFromJson(const Json& j);
TicketDetailModel toTicketDetailModel(const TicketDetail& d);

template <bool kModel>
struct NoticeRecord {
  std::int64_t id = 0;
  std::string title;
  std::string content;
  bool show = false;
  std::optional<std::string> imgUrl;
  std::optional<std::vector<std::string>> tags;
  std::int64_t createdAt = 0;  // epoch seconds
  std::int64_t updatedAt = 0;
  static constexpr std::string_view kName = kModel ? "NoticeModel" : "Notice";
  static constexpr auto fields() {
    using R = NoticeRecord;
    return std::tuple{field("id", &R::id, kRequired),
                      field("title", &R::title, kRequired),
                      field("content", &R::content, kRequired),
                      fieldWith("show", "show", &R::show, PanelFlag{false}),
                      field("imgUrl", "img_url", &R::imgUrl),
                      field("tags", &R::tags),
                      field("createdAt", "created_at", &R::createdAt),
                      field("updatedAt", "updated_at", &R::updatedAt)};
  }
};
using Notice = NoticeRecord<false>;
using NoticeModel = NoticeRecord<true>;
NoticeModel toNoticeModel(const Notice& n);

// v2board's invite code (id form).
struct InviteCodeIdForm {
  std::optional<std::int64_t> id;
  std::optional<std::int64_t> userId;
  std::optional<std::string> code;
  std::optional<std::int64_t> status;
  std::optional<std::int64_t> createdAt;
  std::optional<std::int64_t> updatedAt;
  static constexpr std::string_view kName = "InviteCode";
  static constexpr auto fields() {
    using R = InviteCodeIdForm;
    return std::tuple{field("id", &R::id),
                      field("userId", "user_id", &R::userId),
                      field("code", &R::code),
                      field("status", &R::status),
                      field("createdAt", "created_at", &R::createdAt),
                      field("updatedAt", "updated_at", &R::updatedAt)};
  }
};

// xboard's invite code (pv form) and the model of both.
template <bool kModel>
struct InviteCodePvRecord {
  std::int64_t userId = 0;
  std::string code;
  std::int64_t pv = 0;
  bool status = false;
  Timestamp createdAt;
  Timestamp updatedAt;
  static constexpr std::string_view kName = kModel ? "InviteCodeModel" : "InviteCode";
  static constexpr auto fields() {
    using R = InviteCodePvRecord;
    return std::tuple{field("userId", "user_id", &R::userId, kRequired),
                      field("code", &R::code, kRequired),
                      field("pv", &R::pv),
                      field("status", &R::status, kRequired),
                      fieldWith("createdAt", "created_at", &R::createdAt, kStrictTime, kRequired),
                      fieldWith("updatedAt", "updated_at", &R::updatedAt, kStrictTime, kRequired)};
  }
};
using InviteCodePvForm = InviteCodePvRecord<false>;
using InviteCodeModel = InviteCodePvRecord<true>;

struct InviteStat {
  std::optional<std::int64_t> registerCount;
  std::optional<std::int64_t> commissionRate;
  std::optional<std::int64_t> commissionBalance;
  std::optional<std::int64_t> commissionPendingBalance;
  std::optional<std::int64_t> commissionTotal;
  static constexpr std::string_view kName = "InviteStat";
  static constexpr auto fields() {
    using R = InviteStat;
    return std::tuple{field("registerCount", "register_count", &R::registerCount),
                      field("commissionRate", "commission_rate", &R::commissionRate),
                      field("commissionBalance", "commission_balance", &R::commissionBalance),
                      field("commissionPendingBalance", "commission_pending_balance",
                            &R::commissionPendingBalance),
                      field("commissionTotal", "commission_total", &R::commissionTotal)};
  }
};

// v2board: codes in id form and a statistics record.
struct InviteInfoStatRecordForm {
  std::optional<std::vector<InviteCodeIdForm>> codes;
  std::optional<InviteStat> stat;
  static constexpr std::string_view kName = "InviteInfo";
  static constexpr auto fields() {
    return std::tuple{field("codes", &InviteInfoStatRecordForm::codes),
                      field("stat", &InviteInfoStatRecordForm::stat)};
  }
};

// xboard: codes in pv form and the five-number statistics list; the model of both.
template <bool kModel>
struct InviteInfoListRecord {
  std::vector<InviteCodePvRecord<kModel>> codes;
  std::vector<std::int64_t> stat;
  static constexpr std::string_view kName = kModel ? "InviteInfoModel" : "InviteInfo";
  static constexpr auto fields() {
    using R = InviteInfoListRecord;
    return std::tuple{field("codes", &R::codes, kRequired), field("stat", &R::stat, kRequired)};
  }
};
using InviteInfoStatListForm = InviteInfoListRecord<false>;
using InviteInfoModel = InviteInfoListRecord<true>;

InviteCodeModel toInviteCodeModel(const InviteCodePvForm& c);
InviteCodeModel toInviteCodeModel(const InviteCodeIdForm& c);
InviteInfoModel toInviteInfoModel(const InviteInfoStatListForm& i);
InviteInfoModel toInviteInfoModel(const InviteInfoStatRecordForm& i);

// xboard: rewrites the invite answer ({"data": ...}) in place: code statuses to booleans and the
// statistics to the five-number list. Fails only on a statistics value that is not a number.
void normaliseInviteResponse(Json& answer);
// v2board statistics given as a list, to the map the InviteStat reader expects.
Json inviteStatListToMap(const Json& list);

template <bool kModel>
struct CommissionDetailRecord {
  std::int64_t id = 0;
  std::int64_t orderAmount = 0;
  std::string tradeNo;
  std::int64_t getAmount = 0;
  std::int64_t commissionStatus = 2;  // 0 pending, 1 issuing, 2 valid, 3 invalid
  Timestamp createdAt;
  static constexpr std::string_view kName = kModel ? "CommissionDetailModel" : "CommissionDetail";
  static constexpr auto fields() {
    using R = CommissionDetailRecord;
    return std::tuple{field("id", &R::id, kRequired),
                      field("orderAmount", "order_amount", &R::orderAmount, kRequired),
                      field("tradeNo", "trade_no", &R::tradeNo, kRequired),
                      field("getAmount", "get_amount", &R::getAmount, kRequired),
                      field("commissionStatus", "commission_status", &R::commissionStatus),
                      fieldWith("createdAt", "created_at", &R::createdAt, kStrictTime, kRequired)};
  }
};
using CommissionDetail = CommissionDetailRecord<false>;
using CommissionDetailModel = CommissionDetailRecord<true>;
CommissionDetailModel toCommissionDetailModel(const CommissionDetail& c);

// Data readers of the xboard endpoints and the v2board cancel test.
std::vector<Ticket> ticketListReader(const Json& data);
std::optional<std::string> optionalTextReader(const Json& data);
bool isNotFalse(const Json& value);

}  // namespace vusk::panel
