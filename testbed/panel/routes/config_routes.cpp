// Configuration the panel hands out: the public (guest) settings and node order, the signed-in
// user's common settings and the client version record.

#include "routes/routes.h"

namespace vusk::testbed {

using Answer = HttpStandIn::Answer;

namespace {

Answer guestConfig(PanelState& s, PanelRequest&) { return s.ok(s.guestConfig); }
Answer nodeSortConfig(PanelState& s, PanelRequest&) { return s.ok(s.nodeSortConfig); }
Answer commConfig(PanelState& s, PanelRequest&) { return s.ok(s.commConfig); }

Answer appVersion(PanelState& s, PanelRequest& c) {
  if (c.query("token") != c.user->token) return s.fail(403, "token is error");
  return s.ok(s.appVersion);
}

constexpr Route kRoutes[] = {
    {"/guest/comm/config", Access::Public, false, guestConfig},
    {"/guest/node-sort/config", Access::Public, false, nodeSortConfig},
    {"/user/comm/config", Access::Session, false, commConfig},
    {"/client/app/getVersion", Access::Session, false, appVersion},
};

}  // namespace

std::span<const Route> configRoutes() { return kRoutes; }

}  // namespace vusk::testbed
