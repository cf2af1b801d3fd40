// The invite programme: invite codes and their statistics, commission records, moving
// commission to the balance and asking for a withdrawal (filed as a ticket).

#include "routes/routes.h"

namespace vusk::testbed {

using nlohmann::json;
using Answer = HttpStandIn::Answer;

namespace {

Answer inviteOverview(PanelState& s, PanelRequest& c) {
  const User& u = *c.user;
  json codes = json::array();
  // Each record is copied, so dropping "pv" for V2Board leaves the user's stored codes unchanged.
  for (json code : u.inviteCodes) {
    if (c.v2) code.erase("pv");
    codes.push_back(code);
  }
  json stat = json::array();
  for (int64_t v : u.inviteStat) stat.push_back(v);
  return s.ok({{"codes", codes}, {"stat", stat}});
}

Answer newInviteCode(PanelState& s, PanelRequest& c) {
  User& u = *c.user;
  // Five codes is the limit; the sixth request is refused.
  if (u.inviteCodes.size() >= 5) return s.fail(400, "已达到创建数量上限");
  std::string code = randomHex(4);
  // The record is built before the push, so inviteCodeRecord sees the list without the new code.
  u.inviteCodes.push_back(inviteCodeRecord(u, code));
  return s.ok(true);
}

Answer commissionPage(PanelState& s, PanelRequest& c) {
  const User& u = *c.user;
  int64_t current = queryInt(c, "current", 1);
  int64_t size = queryInt(c, "page_size", 10);
  // Pages count from 1. The check also keeps a zero or negative page from turning into a huge
  // index in the cast below.
  if (current < 1 || size < 1) throw BadRequest("current/page_size 无效");
  json page = json::array();
  // With 25 records and size 10, page 3 starts at index 20 and returns five; page 4 is empty,
  // still with total 25.
  for (size_t i = static_cast<size_t>((current - 1) * size);
       i < u.commissions.size() && page.size() < static_cast<size_t>(size); ++i)
    page.push_back(u.commissions[i]);
  return s.ok(page, {{"total", u.commissions.size()}});
}

Answer transfer(PanelState& s, PanelRequest& c) {
  User& u = *c.user;
  int64_t amount = requireInt(c.body, "transfer_amount");
  // Zero and negative amounts are refused too, as a negative one would move money from the balance
  // back to the commission. The whole commission may be moved.
  if (amount <= 0 || amount > u.seed.commissionBalance) return s.fail(400, "推广佣金余额不足");
  u.seed.commissionBalance -= amount;
  u.seed.balance += amount;
  return s.ok(true);
}

Answer withdraw(PanelState& s, PanelRequest& c) {
  User& u = *c.user;
  // Called only for the BadRequest they throw when a field is missing; the values are not kept.
  requireText(c.body, "withdraw_method");
  requireText(c.body, "withdraw_account");
  // Ids come from one counter for the whole store, so tickets of different users never share one.
  // The commission balance is not touched here.
  json t = {{"id", s.nextTicketId++},
            {"user_id", u.id},
            {"level", 2},
            {"reply_status", 0},
            {"status", 0},
            {"subject", "[提现申请]"},
            {"created_at", nowSeconds()},
            {"updated_at", nowSeconds()}};
  u.tickets.push_back(t);
  return s.ok(true);
}

constexpr Route kRoutes[] = {
    {"/user/invite/fetch", Access::Session, false, inviteOverview},
    {"/user/invite/save", Access::Session, false, newInviteCode},
    {"/user/invite/details", Access::Session, false, commissionPage},
    {"/user/transfer", Access::Session, true, transfer},
    {"/user/ticket/withdraw", Access::Session, true, withdraw},
};

}  // namespace

std::span<const Route> inviteRoutes() { return kRoutes; }

}  // namespace vusk::testbed
