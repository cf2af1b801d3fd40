#pragma once

// An in-process stand-in core with a chosen configuration, and a controller client on it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/controller_client.h"
#include "core/proxy_groups.h"
#include "core_test_support.h"
#include "foundation/clock.h"
#include "state/global_app_state.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "testbed/core/testbed_core.h"

namespace vusk::test {

inline constexpr const char* kStandInSecret = "Abcdefghijklmnopqrstuvwx";

class StandInFixture : public TempDirFixture {
 protected:
  // The state holders start from the process-wide copy: every test starts from a clean one.
  void SetUp() override {
    TempDirFixture::SetUp();
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
  }

  std::filesystem::path home() const { return tempPath("home"); }

  // Starts the stand-in with `cfg` (controller on a free port, the secret above).
  testbed::TestbedCore& startCore(Json cfg, const Json& faults = Json::object(),
                                  std::optional<QString> pipe = std::nullopt) {
    cfg["external-controller"] = "127.0.0.1:0";
    cfg["secret"] = kStandInSecret;
    if (pipe) cfg["external-controller-pipe"] = pipe->toStdString();
    writeJsonFile(home() / "config.json", cfg);
    writeFaults(home(), faults);
    testbed::CoreOptions o;
    o.home = home();
    o.configFile = home() / "config.json";
    o.ephemeralMixedPort = true;
    o.faultPollMs = 20;
    o.streamIntervalMs = 50;
    core_ = std::make_unique<testbed::TestbedCore>(o);
    EXPECT_TRUE(core_->start()) << core_->error();
    ControllerClientOptions co;
    co.port = core_->controllerPort();
    co.secret = kStandInSecret;
    co.pipeName = pipe;
    client_ = std::make_unique<ControllerClient>(systemClock(), std::move(co));
    return *core_;
  }

  // Rewrites the fault file and waits until the stand-in has read it.
  void setFaults(const Json& faults) {
    writeFaults(home(), faults);
    vusk::test::settle(150);
  }

  ControllerSource source() {
    return [this]() -> ControllerClient* { return running_ ? client_.get() : nullptr; };
  }

  void TearDown() override {
    client_.reset();
    if (core_) core_->stop();
  }

  std::unique_ptr<testbed::TestbedCore> core_;
  std::unique_ptr<ControllerClient> client_;
  bool running_ = true;
};

// Runs the event loop (really waiting for events) until `done` holds or `ms` passed.
template <typename F>
bool spinUntil(F done, int ms = 5000) {
  waitUntil(done, ms);
  return done();
}

// An ss node `name` on a documentation address.
inline Json ssNode(const std::string& name) {
  return {{"name", name},
          {"type", "ss"},
          {"server", "192.0.2.1"},
          {"port", 443},
          {"cipher", "aes-128-gcm"},
          {"password", "p"}};
}

// A configuration with `n` ss nodes "n0".."n<n-1>" in a select group "G" (plus DIRECT).
inline Json configWithNodes(int n, const std::string& group = "G") {
  Json cfg = standInConfig();
  cfg["proxies"] = Json::array();
  Json members = Json::array();
  for (int i = 0; i < n; ++i) {
    const std::string name = "n" + std::to_string(i);
    cfg["proxies"].push_back(ssNode(name));
    members.push_back(name);
  }
  cfg["proxy-groups"] =
      Json::array({Json{{"name", group}, {"type", "select"}, {"proxies", members}}});
  cfg["rules"] = Json::array({"MATCH," + group});
  return cfg;
}

// `cfg` with ss nodes `nodes` in two select groups, `a` before `b`, and every rule to `a`.
inline Json withTwoSelectGroups(Json cfg, const std::string& a, const std::string& b,
                                const std::vector<std::string>& nodes) {
  cfg["proxies"] = Json::array();
  for (const auto& n : nodes) cfg["proxies"].push_back(ssNode(n));
  cfg["proxy-groups"] = Json::array({Json{{"name", a}, {"type", "select"}, {"proxies", nodes}},
                                     Json{{"name", b}, {"type", "select"}, {"proxies", nodes}}});
  cfg["rules"] = Json::array({"MATCH," + a});
  return cfg;
}

}  // namespace vusk::test
