// The signed-in account: its details, settings, password, daily check-in and traffic log.

#include "routes/routes.h"

namespace vusk::testbed {

using nlohmann::json;
using Answer = HttpStandIn::Answer;

namespace {

Answer info(PanelState& s, PanelRequest& c) { return s.ok(s.userInfo(*c.user)); }

Answer update(PanelState& s, PanelRequest& c) {
  User& u = *c.user;
  for (const char* k : {"remind_expire", "remind_traffic"})
    if (c.body.contains(k)) u.seed.extraInfo[k] = requireInt(c.body, k) ? 1 : 0;
  return s.ok(true);
}

Answer changePassword(PanelState& s, PanelRequest& c) {
  User& u = *c.user;
  std::string oldPass = requireText(c.body, "old_password");
  std::string newPass = requireText(c.body, "new_password");
  if (oldPass != u.seed.password) return s.fail(400, "旧密码有误");
  if (newPass.size() < 8) return s.fail(400, "密码长度最小8位");
  u.seed.password = newPass;
  if (s.passwordChangeEndsSessions) {
    std::erase_if(s.sessions, [id = u.id](const auto& p) { return p.second.userId == id; });
    c.session = nullptr;
  }
  return s.ok(true);
}

Answer checkIn(PanelState& s, PanelRequest& c) {
  User& u = *c.user;
  if (c.method() == "POST") {
    if (!u.checkIn.value("enabled", false)) return s.fail(400, "签到未开启");
    if (u.checkIn.value("checked_today", false)) return s.fail(400, "今天已经签到过了");
    u.checkIn["checked_today"] = true;
    u.checkIn["streak"] = u.checkIn.value("streak", 0) + 1;
    return s.ok(s.checkInResult);
  }
  return s.ok(u.checkIn);
}

Answer trafficLog(PanelState& s, PanelRequest& c) { return s.ok(c.user->trafficLog); }

constexpr Route kRoutes[] = {
    {"/user/info", Access::Session, false, info},
    {"/user/update", Access::Session, true, update},
    {"/user/changePassword", Access::Session, true, changePassword},
    {"/user/checkin", Access::Session, false, checkIn},
    {"/user/stat/getTrafficLog", Access::Session, false, trafficLog},
};

}  // namespace

std::span<const Route> userRoutes() { return kRoutes; }

}  // namespace vusk::testbed
