// A large subscription imported the way a user imports it: the client runs as Vusk runs it (this
// program is the client when the channel variable is set, as the user journeys' program is),
// against the stand-in peers on loopback, signed in with the demo account's three nodes. The
// panel then serves a subscription of 40,000 valid nodes; Update Nodes downloads it, and the
// time runs from the click until the home page's node list shows the new nodes (the old ones
// must be gone too), as the client's journey driver marks them on the steady clock: the
// pictures the journey takes between its steps are not the import's. The same text is parsed by
// yaml-cpp in this process, in the same run, as the floor.
//
// Targets: download to listed nodes at most 3 times yaml-cpp's parse; the client's resident
// memory at most 400 MB at its peak. The program exits non-zero when either is missed (or when
// the journey fails).
//
// Usage: bench_large_import [nodes] (from the build's bin folder; 40000 by default).

#include <unistd.h>

#include <yaml-cpp/yaml.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "journeys/channel.h"
#include "journeys/client_driver.h"
#include "journeys/journey.h"
#include "journeys/journey_run.h"
#include "testbed/panel/panel_server.h"

namespace {

namespace fs = std::filesystem;
using namespace vusk::journeys;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kTimeTarget = 3.0;       // times yaml-cpp's parse
constexpr long kPeakTargetKib = 400 * 1024;

const char* const kRegions[] = {"HK", "JP", "US", "SG", "TW"};

std::string nodeName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%s %05d", kRegions[i % 5], i + 1);
  return name;
}

// The loopback address of node i (127.0.0.0/8: nothing outside this machine is ever named).
std::string nodeServer(int i) {
  return "127." + std::to_string(i / 62500 % 250 + 1) + "." + std::to_string(i / 250 % 250) + "." +
         std::to_string(i % 250 + 1);
}

std::string uuidOf(const char* head, int i) {
  char id[48];
  std::snprintf(id, sizeof id, "%s%012d", head, i + 1);
  return id;
}

// A subscription of `nodes` valid nodes of four kinds in the flow style the panels write (about
// 5 MB for 40,000), a select group over all of them (with the url-test group first), the url-test
// group, a group per region and a few hundred rules.
std::string subscription(int nodes) {
  std::string y =
      "mixed-port: 7890\nallow-lan: false\nmode: rule\nlog-level: info\n"
      "dns:\n  enable: true\n  enhanced-mode: fake-ip\n  nameserver: [223.5.5.5, 119.29.29.29]\n"
      "proxies:\n";
  y.reserve(static_cast<size_t>(nodes) * 140);
  for (int i = 0; i < nodes; ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string head = "  - {name: " + nodeName(i) + ", server: " + nodeServer(i) +
                             ", port: " + std::to_string(10000 + i % 50000);
    switch (i % 4) {
      case 0:
        y += head + ", type: ss, cipher: aes-128-gcm, password: pw" + n + ", udp: true}\n";
        break;
      case 1:
        y += head + ", type: trojan, password: pw" + n + ", sni: t.bench.test}\n";
        break;
      case 2:
        y += head + ", type: vmess, uuid: " + uuidOf("5f1e0c2a-7b3d-4e8f-9a6b-", i) +
             ", alterId: 0, cipher: auto}\n";
        break;
      default:
        y += head + ", type: vless, uuid: " + uuidOf("2c9d4b1e-8a7f-4c3d-b5e6-", i) +
             ", tls: true}\n";
    }
  }
  auto list = [&](int from, int step) {
    std::string l;
    for (int i = from; i < nodes; i += step) l += (l.empty() ? "" : ", ") + nodeName(i);
    return l;
  };
  const std::string all = list(0, 1);
  y += "proxy-groups:\n  - {name: Proxy, type: select, proxies: [Auto, " + all + "]}\n";
  y += "  - {name: Auto, type: url-test, url: http://www.gstatic.com/generate_204, interval: 300, "
       "proxies: [" + all + "]}\n";
  for (int r = 0; r < 5; ++r)
    y += std::string("  - {name: ") + kRegions[r] + " nodes, type: select, proxies: [" +
         list(r, 5) + "]}\n";
  y += "rules:\n";
  for (int i = 0; i < 500; ++i)
    y += "  - DOMAIN-SUFFIX,site" + std::to_string(i) + ".bench.test," + kRegions[i % 5] +
         " nodes\n";
  y += "  - DOMAIN-SUFFIX,local,DIRECT\n  - IP-CIDR,127.0.0.0/8,DIRECT\n  - MATCH,Proxy\n";
  return y;
}

long steadyMillis() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
}

// A line of /proc/<pid>/status ("VmHWM", "VmRSS") in KiB; -1 when the process is gone.
long statusKib(long pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = std::string(key) + ":";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

struct Figures {
  long clickAt = 0;  // the journey's own times, its step pictures included
  long listedAt = 0;
  long residentBefore = -1;  // the client's peak before the import
  long peak = -1;            // the client's peak after it
  long coreNodes = -1;       // the nodes the running core holds afterwards
};
Figures& figures() {
  static Figures f;
  return f;
}

Journey largeImport(const std::string& yaml, int nodes) {
  const std::string first = nodeName(0);
  Journey j;
  j.id = "large-import";
  j.story = "Update Nodes imports a subscription of " + std::to_string(nodes) +
            " nodes and the node list shows them";
  j.steps = {
      launch(),
      type("email", t("xboardEmail"), QString::fromLatin1(kDemoEmail)),
      type("password", t("xboardPassword"), QString::fromLatin1(kDemoPassword)),
      click("log-in", t("xboardLogin")),
      see("home", t("uiConnect")).within(30s),
      see("old-nodes-listed", literal(QStringLiteral("Demo HK 01"))).within(20s),
      gone("toast-gone", t("xboardLoginSuccess")).within(20s),
      expect("large-subscription-served", "the panel serves the large subscription",
             [yaml](World& w) {
               w.panel().setSubscriptionYaml(w.email(), yaml);
               figures().residentBefore = statusKib(w.clientPid(), "VmHWM");
               figures().clickAt = steadyMillis();
               return std::string();
             }),
      click("update-nodes", t("xboardUpdateNodes")),
      see("new-nodes-listed", literal(QString::fromStdString(first))).within(600s),
      gone("old-nodes-gone", literal(QStringLiteral("Demo HK 01"))).within(60s),
      expect("listed", "the list shows the new nodes", [](World& w) {
        figures().listedAt = steadyMillis();
        figures().peak = statusKib(w.clientPid(), "VmHWM");
        return std::string();
      }),
      expect("core-holds-them", "the running core holds every new node",
             [first, nodes](World& w) {
               bool ok = false;
               const std::string body = w.coreGet("/proxies/Proxy", &ok);
               const nlohmann::json g = ok ? nlohmann::json::parse(body, nullptr, false)
                                           : nlohmann::json();
               const nlohmann::json all = g.is_object() ? g.value("all", nlohmann::json())
                                                        : nlohmann::json();
               figures().coreNodes = all.is_array() ? static_cast<long>(all.size()) - 1 : -1;
               figures().peak = std::max(figures().peak, statusKib(w.clientPid(), "VmHWM"));
               return figures().coreNodes == nodes
                          ? std::string()
                          : "the core's Proxy group lists " +
                                std::to_string(figures().coreNodes) + " nodes";
             })
          .within(60s),
  };
  return j;
}

// When the driver in the client ended the click on Update Nodes and the look that found the
// first new node: the steady clock's milliseconds of its "[journey] ended <id> at <ms> ms"
// marks, the commands found by their own lines ("[journey] {...}"). -1 when a mark is missing.
std::pair<long, long> driverMarks(const fs::path& log, const std::string& firstNode) {
  std::ifstream in(log);
  long clickId = -1, seeId = -1, clicked = -1, listed = -1;
  const std::string command = "[journey] {", ended = "[journey] ended ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(command, 0) == 0) {
      const nlohmann::json c =
          nlohmann::json::parse(line.substr(command.size() - 1), nullptr, false);
      if (!c.is_object() || !c.contains("texts") || !c["texts"].is_array() || c["texts"].empty())
        continue;
      const std::string op = c.value("op", ""), text = c["texts"][0].value("text", "");
      if (op == "click" && text == "Update Nodes") clickId = c.value("id", -1L);
      if (op == "see" && text == firstNode && clickId >= 0) seeId = c.value("id", -1L);
    } else if (line.rfind(ended, 0) == 0) {
      long id = -1;
      long long at = -1;
      if (std::sscanf(line.c_str() + ended.size(), "%ld at %lld", &id, &at) != 2) continue;
      if (id == clickId) clicked = static_cast<long>(at);
      if (id == seeId) listed = static_cast<long>(at);
    }
  }
  return {clicked, listed};
}

// The client's log lines of the import (its own timing marks), from the click on.
void printImportLog(const fs::path& folder) {
  std::ifstream in(folder / "client-1.log");
  bool started = false;
  int shown = 0;
  std::printf("\nthe client's import log:\n");
  for (std::string line; std::getline(in, line) && shown < 200;) {
    if (!started && line.find("[journey]") != std::string::npos &&
        line.find("Update Nodes") != std::string::npos)
      started = true;
    if (!started || line.find("[journey]") != std::string::npos) continue;
    std::printf("  %s\n", line.substr(0, 220).c_str());
    ++shown;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kChannelFdVariable)) {
    char* own[] = {argv[0], nullptr};
    return runClient(1, own);
  }
  const int nodes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40000;
  const std::string yaml = subscription(nodes);
  std::printf("subscription: %d nodes, %.2f MB\n", nodes, yaml.size() / 1e6);
  std::fflush(stdout);

  // The floor: yaml-cpp's document load of the same text, the best of three.
  double parseMs = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    const YAML::Node doc = YAML::Load(yaml);
    const auto t1 = Clock::now();
    if (!doc["proxies"] || doc["proxies"].size() != static_cast<size_t>(nodes)) {
      std::printf("FAIL: yaml-cpp reads %zu nodes\n", doc["proxies"].size());
      return 1;
    }
    parseMs = std::min(parseMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }

  std::error_code ec;
  const fs::path work =
      fs::temp_directory_path() / ("vusk-bench-import-" + std::to_string(getpid()));
  fs::create_directories(work, ec);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_QUICK_BACKEND", "software", 0);
  QCoreApplication application(argc, argv);
  RunOptions options;
  options.out = work / "run";
  const int failed = runJourney(largeImport(yaml, nodes), options);
  printImportLog(options.out / "large-import-en");

  const Figures& f = figures();
  const auto [clicked, listed] =
      driverMarks(options.out / "large-import-en" / "client-1.log", nodeName(0));
  const double importMs = clicked > 0 && listed > clicked ? double(listed - clicked) : -1;
  const double journeyMs = f.listedAt > 0 ? double(f.listedAt - f.clickAt) : -1;
  const double ratio = importMs > 0 ? importMs / parseMs : -1;
  std::printf("\n%d-node subscription (%.2f MB), the same run:\n", nodes, yaml.size() / 1e6);
  std::printf("  yaml-cpp parse (best of 3)                  %9.0f ms\n", parseMs);
  std::printf("  Update Nodes to the new nodes listed        %9.0f ms   %.2fx parse (target <= %.2fx)\n",
              importMs, ratio, kTimeTarget);
  std::printf("  the same with the journey's step pictures   %9.0f ms\n", journeyMs);
  std::printf("  client's peak resident memory before        %9ld KiB\n", f.residentBefore);
  std::printf("  client's peak resident memory after         %9ld KiB   (target <= %ld KiB)\n",
              f.peak, kPeakTargetKib);
  std::printf("  nodes of the running core's Proxy group     %9ld\n", f.coreNodes);
  int missed = failed;
  if (ratio < 0 || ratio > kTimeTarget) {
    std::printf("MISSED: the import took %.2fx yaml-cpp's parse\n", ratio);
    missed = 1;
  }
  if (f.peak < 0 || f.peak > kPeakTargetKib) {
    std::printf("MISSED: the client's peak resident memory is %ld KiB\n", f.peak);
    missed = 1;
  }
  if (!missed) fs::remove_all(work, ec);
  return missed;
}
