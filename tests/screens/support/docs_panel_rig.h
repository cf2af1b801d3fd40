/*
 * Starts a local panel over HTTP, registers one user, signs a real SDK in with a token that panel
 * issued, and publishes the resulting services through the container's SDK holder. Code under test
 * that reads the holder therefore talks to the panel over the network, and the counting helpers
 * find its requests in the panel's log. SetUp builds all of this, so the SDK and the services are
 * usable only after it has run.
 */
#pragma once

// The stand-in panel with its demo knowledge base, a signed-in SDK over it and a state
// container whose SDK holder reads it: what the knowledge tests and the page tests share.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "panel/account_holders.h"
#include "panel/board_sdk.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/knowledge_base.h"
#include "panel_api/user_centre/panel_holders.h"
#include "platform/credential_store.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// Runs a nested event loop for a fixed time, so queued calls, timers and network replies get
// delivered. It waits for no condition.
inline void settle(int ms = 50) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class DocsPanelRig : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    vusk::test::TempDirFixture::SetUp();
    test::useTestLanguage("en");
    main = panel.addHttp("a", "127.0.0.1");
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
    panel.addUser({.email = "a@b.c", .password = "secret-pass"});
    panel.addDemoKnowledge();
    board::BoardSdkDeps deps{.clock = &systemClock(), .credentials = &store, .prefs = prefs.get()};
    vusk::test::awaitTask(sdk.initializeBoardSdk(q(main.baseUrl()), QStringLiteral("/api/v1"), {},
                                                 {}, {}, QStringLiteral("xboard"), deps));
    vusk::test::awaitTask(sdk.tokenManager()->saveToken(q(panel.issueAuth("a@b.c"))));
    services = std::make_unique<PanelServices>(sdk, systemClock());
    // The handle's lambda keeps this raw pointer, so `services` must outlive its use. The
    // container is declared last and is therefore destroyed first.
    PanelServices* s = services.get();
    container.holder(boardSdkProvider)
        .set(PanelSdkHandle{[s]() -> QCoro::Task<PanelServices*> { co_return s; }, 1});
  }
  void TearDown() override {
    if (sdk.isInitialized()) sdk.releaseBoardSdkResources(false);
    vusk::test::TempDirFixture::TearDown();
  }
  // The list requests of one language code.
  size_t listRequests(const std::string& code) {
    size_t n = 0;
    for (const auto& r : panel.log().forPath("/api/v1/user/knowledge/fetch")) {
      const auto it = r.query.find("language");
      // Adds 0 or 1. A request without a language parameter is not counted, and the end check
      // comes first so the iterator is never read past the map.
      n += it != r.query.end() && it->second == code;
    }
    return n;
  }
  // Lists and articles are fetched from the same path; an `id` parameter marks the article
  // requests.
  size_t articleRequests() {
    size_t n = 0;
    for (const auto& r : panel.log().forPath("/api/v1/user/knowledge/fetch"))
      n += r.query.count("id");
    return n;
  }

  testbed::PanelServer panel;
  testbed::ListenerInfo main;
  std::unique_ptr<PreferencesStore> prefs;
  platform::MemoryCredentialStore store;
  board::BoardSdk sdk;
  std::unique_ptr<PanelServices> services;
  state::Container container;
};

}  // namespace vusk::panel_api
