// Support: notices, the knowledge base and tickets with their message threads.

#include "routes/routes.h"

namespace vusk::testbed {

using nlohmann::json;
using Answer = HttpStandIn::Answer;

namespace {

Answer notices(PanelState& s, PanelRequest&) {
  return s.ok(s.notices, {{"total", s.notices.size()}});
}

// One article by id, or the language's articles (without bodies) grouped by category.
Answer knowledge(PanelState& s, PanelRequest& c) {
  if (c.hasQuery("id")) {
    int64_t id = queryInt(c, "id", 0);
    for (const auto& [lang, list] : s.knowledge)
      for (const auto& a : list)
        if (a.value("id", -1) == id) return s.ok(a);
    return s.fail(400, "文章不存在");
  }
  std::string lang = c.query("language");
  auto it = s.knowledge.find(lang);
  if (it == s.knowledge.end() || it->second.empty()) return s.ok(json::array());
  json grouped = json::object();
  for (const auto& a : it->second) {
    std::string cat = a.value("category", "Other");
    json brief = a;
    brief.erase("body");
    if (!grouped.contains(cat)) grouped[cat] = json::array();
    grouped[cat].push_back(brief);
  }
  return s.ok(grouped);
}

// The user's tickets, or one of them with its messages.
Answer tickets(PanelState& s, PanelRequest& c) {
  User& u = *c.user;
  if (c.hasQuery("id")) {
    int64_t id = queryInt(c, "id", 0);
    for (const auto& t : u.tickets) {
      if (t.value("id", -1) != id) continue;
      json d = t;
      d.erase("message");
      d[c.v2 ? "message" : "messages"] = u.ticketMessages[static_cast<int>(id)];
      return s.ok(d);
    }
    return s.fail(400, "工单不存在");
  }
  return s.ok(u.tickets);
}

Answer newTicket(PanelState& s, PanelRequest& c) {
  User& u = *c.user;
  std::string subject = requireText(c.body, "subject");
  std::string message = requireText(c.body, "message");
  int64_t level = requireInt(c.body, "level");
  int id = s.nextTicketId++;
  int64_t now = nowSeconds();
  u.tickets.push_back({{"id", id},
                       {"user_id", u.id},
                       {"level", level},
                       {"reply_status", 0},
                       {"status", 0},
                       {"subject", subject},
                       {"message", message},
                       {"created_at", now},
                       {"updated_at", now}});
  u.ticketMessages[id] = json::array({{{"id", 1},
                                       {"ticket_id", id},
                                       {"is_me", true},
                                       {"message", message},
                                       {"created_at", now},
                                       {"updated_at", now}}});
  return s.ok(true);
}

// Replying to and closing a ticket share the lookup.
Answer replyOrClose(PanelState& s, PanelRequest& c) {
  User& u = *c.user;
  int64_t id = requireInt(c.body, "id");
  for (auto& t : u.tickets) {
    if (t.value("id", -1) != id) continue;
    if (c.rel == "/user/ticket/close") {
      t["status"] = 1;
      return s.ok(true);
    }
    if (t.value("status", 0) == 1) return s.fail(400, "工单已关闭");
    std::string message = requireText(c.body, "message");
    auto& msgs = u.ticketMessages[static_cast<int>(id)];
    int64_t now = nowSeconds();
    msgs.push_back({{"id", msgs.size() + 1},
                    {"ticket_id", id},
                    {"is_me", true},
                    {"message", message},
                    {"created_at", now},
                    {"updated_at", now}});
    t["updated_at"] = now;
    t["reply_status"] = 0;
    return s.ok(true);
  }
  return s.fail(400, "工单不存在");
}

constexpr Route kRoutes[] = {
    {"/user/notice/fetch", Access::Session, false, notices},
    {"/user/knowledge/fetch", Access::Session, false, knowledge},
    {"/user/ticket/fetch", Access::Session, false, tickets},
    {"/user/ticket/save", Access::Session, true, newTicket},
    {"/user/ticket/reply", Access::Session, true, replyOrClose},
    {"/user/ticket/close", Access::Session, true, replyOrClose},
};

}  // namespace

std::span<const Route> supportRoutes() { return kRoutes; }

}  // namespace vusk::testbed
