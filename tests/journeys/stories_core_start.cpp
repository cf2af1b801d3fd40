// Journeys of what each core start is given: the running configuration with clashing node names
// made unique, the log stream at the level the user chose, and a subscription the core refuses
// rolled back to the nodes the user had.

#include "stories_core_start.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "journey.h"
#include "story_steps.h"
#include "testbed/panel/panel_server.h"

namespace vusk::journeys {

namespace {

// Signed in with the demo account and connected from home.
std::vector<Step> connectedFromHome() {
  // The wait for the disconnect label belongs to the sequence: steps appended after these start
  // with a connected client, which has 30 seconds to get there.
  return signedIn() + std::vector<Step>{
                          click("connect", t("uiConnect")),
                          see("connected", t("uiDisconnect")).within(30s),
                      };
}

// A request through the mixed port the running core serves reaches the journey's server.
Step trafficThroughTheMixedPort(std::string name) {
  // The check returns an empty string when it passes and the reason when it fails, as do the other
  // checks of these journeys.
  return expect(std::move(name), "a request through the core's mixed port reaches the server",
                [](World& w) {
                  // The port comes from the core's own answer, not from the file the client wrote,
                  // so the request goes where the core says it listens. An answer that is no
                  // object, or has no such key, counts as port 0 and fails.
                  const nlohmann::json configs = coreJson(w, "/configs");
                  const int port = configs.is_object() ? configs.value("mixed-port", 0) : 0;
                  if (port <= 0) return "the core serves no mixed port: " + configs.dump();
                  bool ok = false;
                  const std::string body = w.fetchThroughProxy(port, &ok);
                  if (!ok) return body;
                  // A finished request is not enough: the body must equal the server's own, so an
                  // answer from anything else on the way fails.
                  return body == w.targetBody() ? std::string() : "answered \"" + body + "\"";
                });
}

// The running configuration the client wrote for the core it started last.
nlohmann::json runningConfig(World& w) {
  std::ifstream in(w.coreHome() / "running_config.yaml");
  std::stringstream text;
  text << in.rdbuf();
  // Parsed without exceptions: a missing or broken file gives a discarded value, for which
  // is_object() is false. The file has a YAML name but must hold JSON to be read here.
  return nlohmann::json::parse(text.str(), nullptr, false);
}

// Takes both shapes a configuration uses: the node list holds objects with a name, a group's list
// holds plain strings. Any other element becomes an empty name, so positions stay as they were; a
// value that is no array gives no names.
std::vector<std::string> namesOf(const nlohmann::json& list) {
  std::vector<std::string> names;
  if (!list.is_array()) return names;
  for (const nlohmann::json& e : list)
    names.push_back(e.is_object()   ? e.value("name", "")
                    : e.is_string() ? e.get<std::string>()
                                    : "");
  return names;
}

// For failure messages: HK 01 and DIRECT become "[HK 01, DIRECT]", an empty list becomes "[]".
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return "[" + out + "]";
}

// Two different nodes share a name and one is named like the core's own target.
std::string clashingNamesSubscription() {
  // The two HK 01 entries differ in port and password, so neither can be dropped as a copy of the
  // other. The group names HK 01 once, and that one entry has to stand for both. The loopback rule
  // needs DIRECT to go on meaning the core's own target: the journey's request then passes without
  // any of the three nodes having to answer.
  return "mixed-port: 7890\n"
         "mode: rule\n"
         "proxies:\n"
         "  - {name: HK 01, type: ss, server: 127.0.0.1, port: 18401, cipher: aes-128-gcm, "
         "password: one}\n"
         "  - {name: HK 01, type: ss, server: 127.0.0.1, port: 18402, cipher: aes-128-gcm, "
         "password: two}\n"
         "  - {name: DIRECT, type: ss, server: 127.0.0.1, port: 18403, cipher: aes-128-gcm, "
         "password: three}\n"
         "proxy-groups:\n"
         "  - {name: Proxy, type: select, proxies: [HK 01, DIRECT]}\n"
         "rules:\n"
         "  - IP-CIDR,127.0.0.0/8,DIRECT\n"
         "  - MATCH,Proxy\n";
}

}  // namespace

// Looks at the renaming in two places: first in the file the client wrote, then in the group the
// core reports, so a failure shows on which side a name was lost. Traffic comes last.
Journey clashingNodeNames() {
  Journey j;
  j.id = "clashing-node-names";
  j.story =
      "a subscription with two different nodes named HK 01 and one named DIRECT connects: the "
      "core is given HK 01, HK 01 (2) and DIRECT (2), its group lists both forms of the repeated "
      "name, and traffic passes";
  j.subscriptionYaml = clashingNamesSubscription();
  j.steps =
      connectedFromHome() +
      std::vector<Step>{
          expect("names-made-unique", "the running configuration's nodes have names of their own",
                 [](World& w) {
                   const nlohmann::json config = runningConfig(w);
                   if (!config.is_object()) return std::string("no running configuration");
                   const std::vector<std::string> names = namesOf(config["proxies"]);
                   // The first node of a name keeps it and the second gets (2). The single DIRECT
                   // node gets (2) as well, because the core's own target already holds the plain
                   // name.
                   for (const char* wanted : {"HK 01", "HK 01 (2)", "DIRECT (2)"})
                     if (std::find(names.begin(), names.end(), wanted) == names.end())
                       return std::string("no node ") + wanted + " in " + joined(names);
                   return std::string();
                 }),
          expect("group-lists-both", "the Proxy group lists both nodes once named HK 01",
                 [](World& w) {
                   for (const nlohmann::json& g :
                        runningConfig(w).value("proxy-groups", nlohmann::json::array())) {
                     if (g.value("name", "") != "Proxy") continue;
                     const std::vector<std::string> members = namesOf(g["proxies"]);
                     const auto at = std::find(members.begin(), members.end(), "HK 01");
                     // The second form must come directly after the first: [HK 01, HK 01 (2),
                     // DIRECT (2)] passes, [HK 01, DIRECT (2), HK 01 (2)] does not. The test
                     // against end() comes before the dereference, since HK 01 may be the last
                     // member.
                     return at != members.end() && at + 1 != members.end() &&
                                    *(at + 1) == "HK 01 (2)"
                                ? std::string()
                                : "the Proxy group lists " + joined(members);
                   }
                   return std::string("no Proxy group in the running configuration");
                 }),
          expect("core-has-both", "the running core's Proxy group holds both nodes",
                 [](World& w) {
                   const nlohmann::json g = coreJson(w, "/proxies/Proxy");
                   const std::string all =
                       g.is_object() ? g.value("all", nlohmann::json()).dump() : "";
                   // The quotes are part of the search: without them HK 01 would also be found
                   // inside HK 01 (2), and a group holding only the renamed node would pass.
                   return all.find("\"HK 01\"") != std::string::npos &&
                                  all.find("\"HK 01 (2)\"") != std::string::npos
                              ? std::string()
                              : "the core's Proxy group: " + all;
                 }),
          trafficThroughTheMixedPort("traffic-passes"),
      };
  return j;
}

namespace {

// The settings' core log level, shown with the developer mode on, set to debug.
std::vector<Step> coreLogLevelDebug() {
  // Escape is pressed only after the chosen level shows, so the settings are not closed before the
  // choice has arrived.
  return logCaptureOn() + std::vector<Step>{
                              click("log-level", t("logLevel")),
                              click("debug-level", literal(QStringLiteral("debug"))),
                              see("debug-chosen", literal(QStringLiteral("debug"))),
                              press("settings-closed", Qt::Key_Escape),
                          };
}

}  // namespace

// The request through the mixed port has to come before the search in the logs: it makes the core
// dial, and the dial line is what the last step waits for.
Journey debugCoreLogs() {
  Journey j;
  j.id = "debug-core-logs";
  j.story =
      "the user sets the core log level to debug; started again and connected, the core's debug "
      "lines reach the logs page";
  j.steps =
      signedIn() + coreLogLevelDebug() +
      std::vector<Step>{
          // A new process: the core's log stream opens at the stored level.
          terminate("quit"),
          launch("start-again"),
          see("home-again", t("uiConnect")).within(30s),
          click("connect", t("uiConnect")),
          see("connected", t("uiDisconnect")).within(30s),
          trafficThroughTheMixedPort("traffic-passes"),
          click("logs-tab", t("logs")),
          // The client's own lines share the list: the search keeps the core's dial lines.
          click("search", t("search")),
          see("searching", t("back")),
          type("dial-lines", t("search"), QStringLiteral("dial DIRECT")),
          see("debug-line", partOf(literal(QStringLiteral("[TCP] dial DIRECT to")))).within(20s),
      };
  return j;
}

namespace {

// The demo subscription with a rule that names a target no node or group has.
std::string refusedSubscription() {
  std::string yaml = testbed::PanelServer::demoSubscriptionYaml("Next");
  const std::string match = "  - MATCH,Proxy\n";
  // Rules are tried in order and MATCH takes everything, so the new rule goes in front of it. The
  // demo text must contain the MATCH line exactly as written above: if find() fails, replace()
  // throws out_of_range.
  yaml.replace(yaml.find(match), match.size(), "  - DOMAIN-SUFFIX,example.com,Nowhere\n" + match);
  return yaml;
}

}  // namespace

// After the refusal the journey asks three witnesses in turn: the client's node list, the group in
// the running core, and a real request. The page alone could show the earlier nodes while the core
// ran without them.
Journey updateNodesCoreRefuses() {
  Journey j;
  j.id = "update-nodes-core-refuses";
  j.story =
      "connected, Update Nodes brings a subscription the core refuses (a rule names a target "
      "that does not exist): the user hears the core's reason, the earlier nodes come back and "
      "traffic passes through them";
  j.steps =
      connectedFromHome() +
      std::vector<Step>{
          see("nodes-listed", literal(QStringLiteral("Demo HK 01"))),
          expect("panel-serves-a-refused-subscription",
                 "the panel now serves what the core refuses",
                 [](World& w) {
                   // Swapped only now, after sign-in and connecting, so the client already holds
                   // working nodes it can go back to when the update brings the refused ones.
                   w.panel().setSubscriptionYaml(w.email(), refusedSubscription());
                   return std::string();
                 }),
          click("update-nodes", t("xboardUpdateNodes")),
          see("told-the-cores-reason", partOf(literal(QStringLiteral("proxy [Nowhere] not found"))))
              .within(40s),
          see("earlier-nodes-listed", literal(QStringLiteral("Demo HK 01"))),
          gone("new-nodes-not-listed", literal(QStringLiteral("Next HK 01"))),
          see("still-connected", t("uiDisconnect")),
          expect("core-runs-the-earlier-nodes",
                 "the running core's Proxy group holds the earlier nodes",
                 [](World& w) {
                   const nlohmann::json g = coreJson(w, "/proxies/Proxy");
                   const std::string all =
                       g.is_object() ? g.value("all", nlohmann::json()).dump() : "";
                   // Both halves are needed: the earlier node must be present and the new one
                   // absent, so a group that mixes the two lists fails. The text is empty only
                   // when the core's answer was no object, and is then reported as "none".
                   return all.find("Demo HK 01") != std::string::npos &&
                                  all.find("Next HK 01") == std::string::npos
                              ? std::string()
                              : "the core's Proxy group: " + (all.empty() ? "none" : all);
                 })
              .within(30s),
          trafficThroughTheMixedPort("traffic-passes"),
      };
  return j;
}

}  // namespace vusk::journeys
