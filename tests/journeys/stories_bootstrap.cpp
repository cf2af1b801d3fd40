// Journeys of the core that runs before sign-in: with a built-in proxy in node form in the remote
// configuration, the signed-out client runs a core of that node and its local inbound alone, and
// the account's connect replaces it with the subscription.

#include "stories_bootstrap.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "journey.h"
#include "story_steps.h"

namespace vusk::journeys {

namespace {

// Compared exactly with a listener's name in the running configuration, so it has to match what
// the client writes there, underscores included.
constexpr const char* kApiInbound = "__vusk_api_inbound__";
// The built-in node's server: loopback on a port nothing is asked to reach at start.
constexpr int kBuiltInNodePort = 18471;

// Reads the file afresh on each call, so a check sees the configuration as it is then. The text is
// parsed as JSON despite the .yaml name. With exceptions off, a missing, empty or half-written
// file gives a discarded value, which is not an object; callers test is_object() before reading
// any key.
nlohmann::json runningConfig(World& w) {
  std::ifstream in(w.coreHome() / "running_config.yaml");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str(), nullptr, false);
}

bool holdsTheBuiltInNode(const nlohmann::json& proxies) {
  if (!proxies.is_array()) return false;
  // value() throws on anything but an object, so is_object() has to come first in the condition.
  for (const nlohmann::json& p : proxies)
    if (p.is_object() && p.value("server", "") == "127.0.0.1" &&
        p.value("port", 0) == kBuiltInNodePort)
      return true;
  return false;
}

bool listensOnTheApiInbound(const nlohmann::json& config) {
  // The config must already be known to be an object. Without a "listeners" key the loop runs over
  // an empty array and the answer is false.
  for (const nlohmann::json& l : config.value("listeners", nlohmann::json::array()))
    if (l.is_object() && l.value("name", "") == kApiInbound) return true;
  return false;
}

}  // namespace

Journey signedOutBuiltInProxyCore() {
  Journey j;
  j.id = "signed-out-builtin-core";
  j.story =
      "the remote configuration hands out a built-in proxy node: signed out, the client runs a "
      "core with only that node and its local inbound; after sign-in the connect replaces it "
      "with the subscription's nodes";
  // Server and port have to stay the ones holdsTheBuiltInNode looks for, or both core checks below
  // fail.
  j.builtInApiProxyNodes = nlohmann::json::array({nlohmann::json{{"name", "edge"},
                                                                 {"type", "socks5"},
                                                                 {"server", "127.0.0.1"},
                                                                 {"port", kBuiltInNodePort}}})
                               .dump();
  j.steps = {
      launch(),
      expect("signed-out-core",
             "signed out, a core runs with the built-in node and its inbound and nothing else",
             [](World& w) {
               if (!w.coreRunning()) return std::string("no core runs");
               const nlohmann::json config = runningConfig(w);
               if (!config.is_object()) return std::string("no running configuration");
               const nlohmann::json proxies = config.value("proxies", nlohmann::json::array());
               // Exactly one node: the built-in one beside a single subscription node makes two
               // and fails here.
               if (proxies.size() != 1 || !holdsTheBuiltInNode(proxies))
                 return "the core was given the nodes " + proxies.dump();
               if (!listensOnTheApiInbound(config))
                 return "no built-in inbound listener: " +
                        config.value("listeners", nlohmann::json()).dump();
               // A missing key and an empty list both pass. The message may index the const config
               // directly because a non-empty value proves the key is there.
               if (!config.value("proxy-groups", nlohmann::json::array()).empty())
                 return "groups of a subscription: " + config["proxy-groups"].dump();
               return std::string();
             })
          .within(30s),
  };
  // The sign-in after the launch above.
  std::vector<Step> signIn = signedIn();
  // Drops the first step of signedIn(), since the client is already launched; this relies on the
  // launch being that first step.
  signIn.erase(signIn.begin());
  j.steps = j.steps + signIn +
            std::vector<Step>{
                click("connect", t("uiConnect")),
                see("connected", t("uiDisconnect")).within(30s),
                expect("subscription-core",
                       "connected, the core runs the subscription's nodes beside the built-in one",
                       [](World& w) {
                         const nlohmann::json config = runningConfig(w);
                         if (!config.is_object()) return std::string("no running configuration");
                         const nlohmann::json proxies =
                             config.value("proxies", nlohmann::json::array());
                         // One node is still the signed-out core; two is the least that shows a
                         // subscription node beside the built-in one.
                         if (proxies.size() < 2 || !holdsTheBuiltInNode(proxies))
                           return "the core was given the nodes " + proxies.dump();
                         if (config.value("proxy-groups", nlohmann::json::array()).empty())
                           return std::string("no group of the subscription");
                         return std::string();
                       })
                    .within(20s),
            };
  return j;
}

}  // namespace vusk::journeys
