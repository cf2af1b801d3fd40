// Profile list operations, import progress and node favourites.

#include <gtest/gtest.h>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/download_support.h"
#include "subscription/node_favorites_store.h"
#include "subscription/profile_records.h"
#include "subscription/serial_task_queue.h"
#include "subscription/subscription_downloader.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using test::awaitTask;

// Exercises the profile list functions, the import progress record, the node favourites store, the
// sealing of a stored subscription URL, settings read through the state container, and the serial
// task queue. The list functions take a vector and hand back a new one, while the state tests make
// the same changes through a container. The favourites tests share one preferences key, so text
// written there directly is what a new store loads. The queue test runs on a virtual clock and
// passes its waits without real delay.
Profile withLabel(std::string id, std::optional<std::string> label) {
  Profile p;
  p.id = std::move(id);
  p.label = std::move(label);
  p.autoUpdateDuration = kDefaultAutoUpdateDuration;
  return p;
}

TEST(ProfileList, UniqueLabels) {
  std::vector<Profile> list;
  // Each call gets the list the last one returned. The ids differ, so every call adds a profile:
  // "Sub" is free, then taken, giving "Sub(1)", and then "Sub(2)".
  for (const char* id : {"1", "2", "3"}) list = upsertProfileInList(list, withLabel(id, "Sub"));
  EXPECT_EQ(list[0].label, "Sub");
  EXPECT_EQ(list[1].label, "Sub(1)");
  EXPECT_EQ(list[2].label, "Sub(2)");
  // Re-stored under its own label: kept, in place.
  list = upsertProfileInList(list, withLabel("2", "Sub(1)"));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].label, "Sub(1)");
  EXPECT_EQ(nextDuplicateLabel("Plan(99)"), "Plan(100)");
  EXPECT_EQ(nextDuplicateLabel("Plan(100)"), "Plan(101)");
  EXPECT_EQ(nextDuplicateLabel("(1)"), "(2)");
  EXPECT_EQ(nextDuplicateLabel("Work"), "Work(1)");
  // Twenty nines do not fit in 64 bits, so the number cannot be counted up through a built-in
  // integer; the carry has to give a 21-digit result.
  EXPECT_EQ(nextDuplicateLabel("W(99999999999999999999)"), "W(100000000000000000000)");
  std::vector<Profile> other = {withLabel("a", "x9")};
  // Without a label the id is what must not clash. "b" matches no label, so the label stays unset;
  // "x9" is already the label of profile "a", so a label has to be made from the id.
  EXPECT_EQ(uniqueProfileLabel(other, std::nullopt, "b"), std::nullopt);
  EXPECT_EQ(uniqueProfileLabel(other, std::nullopt, "x9"), "x9(1)");
}

TEST(ProfileList, CurrentProfileAndIds) {
  Config c;
  c.profiles = {withLabel("a", {}), withLabel("b", {})};
  EXPECT_FALSE(currentProfile(c));
  c.currentProfileId = "b";
  EXPECT_EQ(currentProfile(c)->id, "b");
  // An id that no profile has gives the same empty result as no id at all, so callers must check
  // before they dereference.
  c.currentProfileId = "zz";
  EXPECT_FALSE(currentProfile(c));
  VirtualClock clock;
  const std::string id = newProfileId(clock);
  // An id is the clock's milliseconds times 1000, then eight lowercase letters. The prefix can be
  // compared exactly because the virtual clock does not move between the calls.
  EXPECT_EQ(id.size(), std::to_string(clock.nowMs() * 1000).size() + 8);
  EXPECT_EQ(id.rfind(std::to_string(clock.nowMs() * 1000), 0), 0u);
  for (char ch : id.substr(id.size() - 8)) EXPECT_TRUE(ch >= 'a' && ch <= 'z');
  const Profile p = newProfileForUrl("https://s.example/x", clock);
  // Same millisecond, different ids.
  EXPECT_EQ(p.id.rfind(std::to_string(clock.nowMs() * 1000), 0), 0u);
  EXPECT_NE(p.id, newProfileForUrl("https://s.example/x", clock).id);
  EXPECT_EQ(p.autoUpdateDuration, std::chrono::hours(6));
  EXPECT_TRUE(p.autoUpdate);
  EXPECT_FALSE(p.label || p.currentGroupName || p.lastUpdateDate || p.subscriptionInfo);
}

TEST(ImportProgressRecord, CopyWithKeepsWhatIsNotGiven) {
  ImportProgress p;
  EXPECT_EQ(importStatusText(p.status), QStringLiteral("ImportStatus.idle"));
  // The next call passes nullopt for message and url and leaves out the importing flag, and all
  // three survive it. So nullopt means "keep", and cannot be used to clear a message or url.
  p = importProgressCopyWith(p, ImportStatus::downloading, QStringLiteral("dl"),
                             QStringLiteral("u"), std::nullopt, true);
  p = importProgressCopyWith(p, ImportStatus::failed, std::nullopt, std::nullopt,
                             importFailure(QStringLiteral("bad")));
  EXPECT_EQ(p.status, ImportStatus::failed);
  EXPECT_EQ(p.message, QStringLiteral("dl"));
  EXPECT_EQ(p.url, QStringLiteral("u"));
  EXPECT_TRUE(p.isImporting);
  EXPECT_EQ(p.result, (ImportResult{false, QStringLiteral("bad")}));
}

// put() and stored() go to the preferences directly, past NodeFavoritesStore, so a test can plant
// bad text and see what was really written. The store is built from prefs, which must therefore be
// declared first.
class Favorites : public test::TempDirFixture {
 protected:
  std::shared_ptr<SharedPreferences> prefs = SharedPreferences::load(tempPath("prefs.json"));
  PreferencesStore store{prefs};
  std::optional<QString> stored() {
    return awaitTask(store.prefsGetString(QString::fromLatin1(kNodeFavoritesKey)));
  }
  void put(const char* text) {
    awaitTask(
        store.prefsSetString(QString::fromLatin1(kNodeFavoritesKey), QString::fromUtf8(text)));
  }
};

TEST_F(Favorites, DecodeTable) {
  EXPECT_TRUE(decodeNodeFavorites(QString()).empty());
  EXPECT_TRUE(decodeNodeFavorites(QStringLiteral("[]")).empty());
  // "b" has no nodes and "c" is not a list; both are left out without an error, so only "a"
  // remains.
  const auto m = decodeNodeFavorites(QStringLiteral(R"({"a":["x","y"],"b":[],"c":5})"));
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m.at("a"), (std::set<std::string>{"x", "y"}));
  // A wrong element inside a list is treated more strictly than a wrong value for a whole profile:
  // the 1 makes the entire decode throw.
  EXPECT_THROW(decodeNodeFavorites(QStringLiteral(R"({"a":["x",1]})")), std::exception);
}

TEST_F(Favorites, LoadMergesAndBadTextLoadsNothing) {
  put(R"({"p1":["n1"],"p2":["n2"]})");
  NodeFavoritesStore favs(store);
  // What is in memory wins over the stored text for the same profile: p2 stays "mine", while p1,
  // absent here, is filled in by the load.
  favs.favorites["p2"] = {"mine"};  // changed before the load ends
  int notified = 0;
  favs.addListener([&] { ++notified; });
  awaitTask(favs.ensureFavoritesLoaded());
  awaitTask(favs.ensureFavoritesLoaded());
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(favs.favorites.at("p1"), std::set<std::string>{"n1"});
  EXPECT_EQ(favs.favorites.at("p2"), std::set<std::string>{"mine"});

  // The 3 spoils the whole text, so the valid "n1" is not loaded either. The load ends without
  // throwing. A new store is needed because favs has already loaded.
  put(R"({"p1":["n1", 3]})");
  NodeFavoritesStore bad(store);
  awaitTask(bad.ensureFavoritesLoaded());
  EXPECT_TRUE(bad.favorites.empty());
}

TEST_F(Favorites, RemoveAndCopy) {
  put(R"({"old":["n1","n2"],"keep":["k"]})");
  NodeFavoritesStore favs(store);
  // No load is awaited first: the copy has to bring in the stored favourites itself, or "old"
  // would have nothing to copy.
  awaitTask(favs.copyProfileFavorites("old", "new"));
  EXPECT_EQ(favs.favorites.at("new"), (std::set<std::string>{"n1", "n2"}));
  EXPECT_TRUE(favs.favorites.count("old"));
  favs.favorites["keep2"] = {"x"};
  awaitTask(favs.copyProfileFavorites("old", "keep2"));  // has its own: nothing copied
  EXPECT_EQ(favs.favorites.at("keep2"), std::set<std::string>{"x"});
  awaitTask(favs.removeProfileFavorites("old"));
  EXPECT_EQ(decodeNodeFavorites(*stored()).count("old"), 0u);
  const auto before = stored();
  awaitTask(favs.removeProfileFavorites("none"));  // nothing to drop: nothing written
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

// The global state belongs to the whole process, so without the reset a run time or port set by
// one test would reach the next. The container is new for each test, as GoogleTest builds a
// fixture object per test.
class StateBacked : public ::testing::Test {
 protected:
  void SetUp() override { globalAppState() = GlobalAppState{}; }
  state::Container container;
};

TEST_F(StateBacked, UpsertAndCurrentProfileThroughTheSettingsDocument) {
  upsertProfile(container, withLabel("1", "Sub"));
  upsertProfile(container, withLabel("2", "Sub"));
  setCurrentProfileId(container, "2");
  const auto& profiles = container.read(holders::profilesProvider);
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[1].label, "Sub(1)");
  EXPECT_EQ(container.read(holders::currentProfileIdProvider), "2");
  setCurrentProfileId(container, std::nullopt);
  EXPECT_FALSE(container.read(holders::currentProfileIdProvider));
  EXPECT_EQ(container.read(holders::profilesProvider).size(), 2u);
}

TEST(StoredProfile, SubscriptionUrlIsSealedAtRestAndReadBack) {
  const StoredValueProtection protection(std::string(16, 'k'), "build-key");
  Profile p = withLabel("1", "Sub");
  p.url = "https://sub.example/api/v1/client/subscribe?token=secret-token";
  // The options hold only a pointer to the protection, which must outlive each toJson and fromJson
  // call that uses them.
  const JsonOptions options{.cipher = &protection};
  const Json stored = toJson(p, options);
  const std::string text = stored.dump();
  // The search covers the whole document, so the token may not turn up under another field either.
  EXPECT_EQ(text.find("secret-token"), std::string::npos);
  EXPECT_EQ(stored["url"].get<std::string>().rfind("gcm1:", 0), 0u);
  EXPECT_EQ(fromJson<Profile>(stored, options).url, p.url);
  // A value in the older build-key form still reads back.
  Json legacy = stored;
  legacy["url"] = protection.legacyScramble(p.url);
  EXPECT_EQ(fromJson<Profile>(legacy, options).url, p.url);
}

TEST_F(StateBacked, LocalCorePortOnlyWhileConnected) {
  EXPECT_FALSE(localCoreMixedPortFrom(container));
  // A set run time is what counts as connected here. The port is then 7890 until an override
  // replaces it.
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(1));
  EXPECT_EQ(localCoreMixedPortFrom(container), 7890);
  setMixedPortOverride(container, 7891);
  EXPECT_EQ(localCoreMixedPortFrom(container), 7891);
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.patchClashConfig.globalUa = "Custom\tUA";
    return n;
  });
  // The tab is not printable ASCII and becomes one "?", while the rest of the custom agent is
  // kept.
  EXPECT_EQ(toPrintableAscii(subscriptionUserAgentFrom(container, QStringLiteral("1"))),
            QStringLiteral("Custom?UA"));
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

TEST(SerialQueue, TasksRunInOrderAndAFailureDoesNotBlockTheNext) {
  VirtualClock clock;
  SerialTaskQueue queue;
  std::vector<int> order;
  // Returns a function rather than a started task, so the queue decides when each step begins. Run
  // side by side, waits of 300, 100 and 10 ms would finish as 3, 2, 1.
  auto step = [&](int n, Millis wait, bool fail) -> std::function<QCoro::Task<int>()> {
    // A coroutine lambda reads its captures from the closure object, so the queue must keep the
    // function alive until its task ends.
    return [&order, &clock, n, wait, fail]() -> QCoro::Task<int> {
      co_await clock.sleep(wait);
      // Recorded before the throw, so the failing step 2 still shows in the order.
      order.push_back(n);
      if (fail) throw std::runtime_error("step failed");
      co_return n;
    };
  };
  auto a = queue.run<int>(step(1, Millis(300), false));
  auto b = queue.run<int>(step(2, Millis(100), true));
  auto c = queue.run<int>(step(3, Millis(10), false));
  EXPECT_EQ(test::awaitTask(std::move(a), clock, Millis(5'000), Millis(10)), 1);
  EXPECT_THROW(test::awaitTask(std::move(b), clock, Millis(5'000), Millis(10)), std::runtime_error);
  EXPECT_EQ(test::awaitTask(std::move(c), clock, Millis(5'000), Millis(10)), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(queue.idle());
}

}  // namespace
}  // namespace vusk
