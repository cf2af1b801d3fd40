// The custom rules page on the controller over the stand-in core, reading a real profile file:
// the first rule added while the override is off is saved once, switched on, and followed by
// one core setup after the debounce; a change that writes nothing sets nothing up.

#include <gtest/gtest.h>

#include "platform/credential_store.h"
#include "real_core_rig.h"
#include "screens/settings/rules/override_rules_page.h"
#include "settings_actions/settings_actions.h"
#include "state/global_app_state.h"
#include "subscription/profile_files.h"
#include "support/test_language.h"

namespace vusk::screens::settings {
namespace {

using namespace std::chrono_literals;

// Runs on the real clock, so the page's load delay and the setup debounce are waited out with time
// limits instead of being stepped through.
class RulesOnCore : public test::RealCoreRig {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    fakes.builder.build = [this](ClashConfig clash) -> QCoro::Task<SetupParams> {
      ++builds;
      SetupParams p;
      p.config = test::standInConfig(static_cast<int>(clash.mixedPort));
      co_return p;
    };
    startRig();
    useProfile(kProfile);
    files = std::make_unique<ProfileFileStore>(tempPath("support"), creds, systemClock());
    // The group named Proxy is what the test later looks for in the loaded snippet, proving that
    // the page read this file.
    test::awaitTask(files->writeProfileFileText(
        files->profileFilePath(QString::fromLatin1(kProfile)),
        QStringLiteral("proxy-groups:\n  - {name: Proxy, type: select, proxies: [DIRECT]}\n"
                       "rules:\n  - MATCH,Proxy\n")));
  }
  void TearDown() override {
    page.reset();
    stopRig();
    test::resetTestLanguage();
  }
  // Takes the first profile in the list, which must be the one chosen in SetUp; at() throws if the
  // list is empty.
  const Profile& stored() { return container.read(holders::profilesProvider).at(0); }
  bool setupPending() { return debouncer.hasPendingTask(FunctionTag::setupClashConfig); }

  static constexpr const char* kProfile = "1700000000001";
  platform::MemoryCredentialStore creds;
  std::unique_ptr<ProfileFileStore> files;
  std::unique_ptr<OverrideRulesPageModel> page;
  int builds = 0;
};

TEST_F(RulesOnCore, TheFirstRuleWhileOffIsOneSaveAndOneCoreSetup) {
  test::awaitTask(controller->updateStatus(true), 40s);
  ASSERT_TRUE(session->connected());
  // The connect may have queued a setup of its own. It has to finish before the baseline is taken,
  // or it would be counted as the page's.
  ASSERT_TRUE(test::waitFor([&] { return !setupPending(); }, 5000));
  const int buildsBefore = builds;

  OverrideRulesPageParts parts{container, systemClock()};
  GlobalAppState pageCaches;
  parts.global = &pageCaches;
  parts.readConfig = [this](std::string id) -> QCoro::Task<Json> {
    co_return co_await files->getProfileConfig(QString::fromStdString(id));
  };
  parts.scheduleCoreSetup = [this] { controller->scheduleCoreSetup(); };
  // Stands in for the rule dialog: it stores a finished rule straight into the page's scope and
  // ignores the rule it was asked to edit.
  parts.editRule = [](std::shared_ptr<state::Container> scope,
                      std::optional<Rule>) -> QCoro::Task<void> {
    storeEditedOverrideRule(*scope, Rule{"n1", "DOMAIN-SUFFIX,example.com,Proxy"});
    co_return;
  };
  page = std::make_unique<OverrideRulesPageModel>(std::move(parts), kProfile);
  page->afterFrame();
  ASSERT_TRUE(test::waitFor([&] { return page->loaded(); }, 3000));
  // The page's snippet comes from the profile file written in SetUp.
  ASSERT_EQ(page->editorState().snippet->proxyGroups.at(0).name, "Proxy");

  int writes = 0;
  // Listening starts after the load, so the count covers just what adding the rule causes.
  auto sub = container.holder(holders::profilesProvider)
                 .listen([&](const auto&, const auto&) { ++writes; });
  test::awaitTask(page->addRuleAndWait());
  ASSERT_TRUE(test::waitFor([&] { return writes > 0; }, 2000));
  // The new rule and the switch to enabled arrive in one write; saving them separately would give
  // two.
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(stored().overrideData.enable);
  ASSERT_EQ(stored().overrideData.rule.addedRules.size(), 1u);
  // The save is done but the setup is still waiting for its debounce.
  EXPECT_TRUE(setupPending());
  // Waiting for both conditions means that the build has run and that no further one is queued
  // behind it.
  ASSERT_TRUE(test::waitFor([&] { return builds > buildsBefore && !setupPending(); }, 5000));
  test::waitFor([] { return false; }, 800);  // nothing more comes
  EXPECT_EQ(builds, buildsBefore + 1);
  EXPECT_EQ(writes, 1);

  // A selection writes nothing and sets nothing up.
  page->toggleRule("n1");
  test::waitFor([] { return false; }, 800);
  EXPECT_EQ(writes, 1);
  // The wait above is for a write or setup that should not come. The pending check also catches
  // one that is queued but has not run.
  EXPECT_FALSE(setupPending());
  EXPECT_EQ(builds, buildsBefore + 1);
}

}  // namespace
}  // namespace vusk::screens::settings
