#include "models/panel_support.h"

namespace vusk::panel {

Json normaliseTicketDetailJson(const Json& detail) {
  if (!detail.is_object()) return detail;
  Json out = detail;
  Json conversation = nullptr;
  if (const auto it = out.find("messages"); it != out.end() && !it->is_null()) {
    conversation = *it;
  } else if (const auto m = out.find("message"); m != out.end()) {
    conversation = *m;
  }
  out.erase("message");
  out["messages"] = conversation.is_array() ? conversation : Json::array();
  return out;
}

TicketDetailModel toTicketDetailModel(const TicketDetail& d) {
  TicketDetailModel m;
  m.id = d.id;
  m.level = d.level;
  m.replyStatus = d.replyStatus;
  m.status = d.status;
  m.subject = d.subject;
  for (const auto& msg : d.messages) m.messages.push_back(toTicketMessageModel(msg));
  m.createdAt = d.createdAt;
  m.updatedAt = d.updatedAt;
  m.userId = d.userId;
  return m;
}

InviteCodeModel toInviteCodeModel(const InviteCodePvForm& c) {
  return copyTwin<InviteCodeModel>(c);
}

InviteCodeModel toInviteCodeModel(const InviteCodeIdForm& c) {
  InviteCodeModel m;
  m.userId = c.userId.value_or(0);
  m.code = c.code.value_or("");
  m.pv = 0;
  m.status = c.status.value_or(0) != 0;
  m.createdAt = epochSecondsToLocalTime(c.createdAt.value_or(0));
  m.updatedAt = epochSecondsToLocalTime(c.updatedAt.value_or(0));
  return m;
}

InviteInfoModel toInviteInfoModel(const InviteInfoStatListForm& i) {
  InviteInfoModel m;
  for (const auto& c : i.codes) m.codes.push_back(toInviteCodeModel(c));
  m.stat = i.stat;
  return m;
}

InviteInfoModel toInviteInfoModel(const InviteInfoStatRecordForm& i) {
  InviteInfoModel m;
  if (i.codes)
    for (const auto& c : *i.codes) m.codes.push_back(toInviteCodeModel(c));
  if (i.stat) {
    const auto& s = *i.stat;
    m.stat = {s.registerCount.value_or(0),
              s.commissionTotal ? *s.commissionTotal : s.commissionBalance.value_or(0),
              s.commissionPendingBalance.value_or(0), s.commissionRate.value_or(0),
              s.commissionBalance.value_or(0)};
  }
  return m;
}

namespace {
std::int64_t statNumber(const Json* v, const char* key) {
  if (!v || v->is_null()) return 0;
  if (!v->is_number()) throw JsonReadError(std::string("stat.") + key, "expected a number");
  return detail::toInt64(*v);
}
const Json* find(const Json& o, const char* key) {
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}
}  // namespace

void normaliseInviteResponse(Json& answer) {
  if (!answer.is_object()) return;
  const auto dataIt = answer.find("data");
  if (dataIt == answer.end() || !dataIt->is_object()) return;
  Json& data = *dataIt;
  if (auto codes = data.find("codes"); codes != data.end() && codes->is_array()) {
    for (auto& code : *codes) {
      if (!code.is_object()) continue;
      const auto status = code.find("status");
      if (status != code.end() && status->is_number_integer()) {
        Json copy = code;
        copy["status"] = status->get<std::int64_t>() == 1;
        code = copy;
      }
    }
  }
  const auto statIt = data.find("stat");
  if (statIt == data.end()) return;
  Json& stat = *statIt;
  if (stat.is_object()) {
    const Json* total = find(stat, "commission_total");
    if (!total || total->is_null()) total = find(stat, "commission_balance");
    Json list = Json::array(
        {statNumber(find(stat, "register_count"), "register_count"),
         statNumber(total, "commission_total"),
         statNumber(find(stat, "commission_pending_balance"), "commission_pending_balance"),
         statNumber(find(stat, "commission_rate"), "commission_rate"),
         statNumber(find(stat, "commission_balance"), "commission_balance")});
    stat = list;
  } else if (stat.is_array() && stat.size() == 4) {
    Json list = Json::array();
    for (std::size_t i = 0; i < 4; ++i) {
      if (!stat[i].is_number())
        throw JsonReadError("stat[" + std::to_string(i) + "]", "expected a number");
      list.push_back(detail::toInt64(stat[i]));
    }
    list.push_back(list[1]);
    stat = list;
  }
}

Json inviteStatListToMap(const Json& list) {
  Json m = Json::object();
  const std::size_t n = list.is_array() ? list.size() : 0;
  m["register_count"] = n >= 1 ? list[0] : Json(0);
  m["commission_balance"] = n >= 5 ? list[4] : (n >= 2 ? list[1] : Json(nullptr));
  m["commission_pending_balance"] = n >= 3 ? list[2] : Json(nullptr);
  m["commission_rate"] = n >= 4 ? list[3] : Json(nullptr);
  m["commission_total"] = n >= 2 ? list[1] : Json(nullptr);
  return m;
}

std::vector<Ticket> ticketListReader(const Json& data) {
  std::vector<Ticket> out;
  jsonRead(data, out, {});
  return out;
}

std::optional<std::string> optionalTextReader(const Json& data) {
  if (data.is_null()) return std::nullopt;
  if (!data.is_string()) detail::throwKind("a text", data);
  return data.get<std::string>();
}

bool isNotFalse(const Json& value) { return !(value.is_boolean() && !value.get<bool>()); }

TicketModel toTicketModel(const Ticket& t) { return copyTwin<TicketModel>(t); }
TicketMessageModel toTicketMessageModel(const TicketMessage& m) {
  return copyTwin<TicketMessageModel>(m);
}
TicketDetail ticketDetailFromJson(const Json& j) {
  return fromJson<TicketDetail>(normaliseTicketDetailJson(j));
}
NoticeModel toNoticeModel(const Notice& n) { return copyTwin<NoticeModel>(n); }
CommissionDetailModel toCommissionDetailModel(const CommissionDetail& c) {
  return copyTwin<CommissionDetailModel>(c);
}

}  // namespace vusk::panel
