/*
 * Wires a set of node-card services for each test, so that view-models and QML cards read their
 * input from one state container and send their requests to one recorder. Tests write groups, raw
 * delays and a profile through the helpers. A card built over the services, before or after such a
 * write, picks the values up from the container, and its taps end up in the action recorder. Time
 * moves only when a test advances the virtual clock.
 */
#pragma once

// The node cards over a state container with chosen groups, delays and favourites, their
// services with recorded controller actions, the Smart weights store on the virtual clock and
// the in-process stand-in core.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/delay_tests.h"
#include "core/node_switch.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "screens/nodes/cards/node_card_services.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "subscription/node_favorites_store.h"

namespace vusk::screens::nodes::cards {

// Records what the cards ask of the controller.
struct RecordingCardActions final : NodeCardActions {
  struct Selection {
    std::string group, node;
    GroupType type;
  };
  std::vector<Selection> selections;
  std::vector<std::pair<Proxy, std::optional<std::string>>> delayTaps;
  bool dataDirPrivate = true;
  void selectNodeInGroup(const std::string& group, const std::string& node,
                         GroupType type) override {
    selections.push_back({group, node, type});
  }
  // Answers from the flag, so a test can refuse a delay tap and later allow it on the same card.
  QCoro::Task<bool> ensureDataDirPrivate() override { co_return dataDirPrivate; }
  QCoro::Task<void> traceDelayTap(Proxy node, std::optional<std::string> url) override {
    delayTaps.emplace_back(std::move(node), std::move(url));
    co_return;
  }
};

// Members are pairs of node name and node type. Without `now` the group has no current node from
// the core, which leaves the saved choice to decide what is selected.
inline Group group(const std::string& name, GroupType type,
                   std::vector<std::pair<std::string, std::string>> members,
                   std::optional<std::string> now = std::nullopt) {
  Group g;
  g.name = name;
  g.type = type;
  g.now = std::move(now);
  for (auto& [n, t] : members) g.all.push_back(Proxy{n, t, std::nullopt});
  return g;
}

class NodeCardsFixture : public vusk::test::StandInFixture {
 protected:
  // The services take references to both stores, so they are built last; the favourites store in
  // turn needs the preferences first.
  void SetUp() override {
    StandInFixture::SetUp();
    prefs = std::make_unique<PreferencesStore>(
        SharedPreferences::load(tempPath("prefs.json").string()));
    favorites = std::make_unique<NodeFavoritesStore>(*prefs);
    smart = std::make_unique<SmartWeightsStore>(clock, source());
    services = std::make_unique<NodeCardServices>(container, actions, *smart, *favorites);
  }
  // Runs in reverse: the services refer to the Smart store, and that store was built on the base
  // fixture's source, so both go before the base is torn down.
  void TearDown() override {
    services.reset();
    smart.reset();
    StandInFixture::TearDown();
  }

  void setGroups(std::vector<Group> groups) {
    setAppStateField(container, &AppState::groups, std::move(groups));
  }
  // A stored (raw) delay under the app's test URL.
  void setRawDelay(const std::string& node, std::optional<std::int64_t> value) {
    // Tests pass the unscaled value; the cards show 30 % of it, so 1200 reads as 360 ms. 0 marks a
    // running test, and negative values mark a failed one.
    setDelayBatchInMap(container, {Delay{node, testUrl(), value}});
  }
  std::string testUrl() { return container.read(vusk::holders::appSettingProvider).testUrl; }
  // The current profile `id` with the saved choices `selected`.
  void useProfile(const std::string& id, TextMap<std::string> selected = {}) {
    // Replaces the whole profile list, so a second call drops the earlier profile together with
    // its saved choices.
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      Profile p;
      p.id = id;
      p.selectedMap = selected;
      next.profiles = {p};
      next.currentProfileId = id;
      return next;
    });
  }

  // The clock, the container and the recorder are declared before the stores and services that
  // refer to them, so they are destroyed after them.
  VirtualClock clock;
  state::Container container;
  RecordingCardActions actions;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<NodeFavoritesStore> favorites;
  std::unique_ptr<SmartWeightsStore> smart;
  std::unique_ptr<NodeCardServices> services;
};

}  // namespace vusk::screens::nodes::cards
