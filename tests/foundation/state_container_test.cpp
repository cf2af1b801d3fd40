/*
 * Checks when holders in a state container rebuild and when they notify. The definitions form a
 * chain: settingsDef is the source, portDef selects one field of it, and describeDef and keyedDef
 * watch portDef, so a settings write reaches those two only through the port. Their builders count
 * runs in gRuns, which the tests share, so a test that checks it sets it to zero first.
 */
#include "foundation/state/state_container.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>

namespace vusk::state {
namespace {

struct Settings {
  int port = 7890;
  std::string url = "http://a";
  bool operator==(const Settings&) const = default;
};

const HolderDef<Settings> settingsDef{"settings", [](Ref&) { return Settings{}; }};
const HolderDef<int> portDef{"port", [](Ref& ref) {
                               return ref.select(ref.container().holder(settingsDef),
                                                 [](const Settings& s) { return s.port; });
                             }};

int gRuns = 0;
const HolderDef<std::string> describeDef{
    "describe",
    [](Ref& ref) {
      ++gRuns;
      return "port " + std::to_string(ref.watch(ref.container().holder(portDef)));
    },
    /*computed=*/true};

const KeyedDef<int, std::string> keyedDef{
    "keyed", [](Ref& ref, const int& k) {
      ++gRuns;
      return std::to_string(k + ref.watch(ref.container().holder(portDef)));
    }};

TEST(StateContainer, EqualWriteNotifiesNobody) {
  Container c;
  auto& s = c.holder(settingsDef);
  int calls = 0;
  auto sub = s.listen([&](const Settings&, const Settings&) { ++calls; });
  // Settings{} equals the initial value under the defaulted operator==, so this write is no
  // change.
  s.set(Settings{});
  EXPECT_EQ(calls, 0);
  Settings prev, next;
  auto sub2 = s.listen([&](const Settings& p, const Settings& n) {
    prev = p;
    next = n;
  });
  s.update([](Settings v) {
    v.port = 1;
    return v;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(prev.port, 7890);
  EXPECT_EQ(next.port, 1);
}

TEST(StateContainer, SelectedPartNotifiesOnlyWhenThatPartChanges) {
  Container c;
  auto& port = c.holder(portDef);
  int calls = 0;
  auto sub = port.listen([&](const int&, const int&) { ++calls; });
  c.holder(settingsDef).update([](Settings s) {
    s.url = "http://b";
    return s;
  });
  EXPECT_EQ(calls, 0);
  c.holder(settingsDef).update([](Settings s) {
    s.port = 9;
    return s;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(port.get(), 9);
}

TEST(StateContainer, ComputedRecomputesOnlyOnWatchedChangeAndIsReleasedWhenUnwatched) {
  Container c;
  gRuns = 0;
  auto& d = c.holder(describeDef);
  {
    auto sub = d.listen([](const std::string&, const std::string&) {});
    EXPECT_EQ(d.get(), "port 7890");
    EXPECT_EQ(gRuns, 1);
    c.holder(settingsDef).update([](Settings s) {
      s.url = "x";
      return s;
    });
    EXPECT_EQ(gRuns, 1);
    c.holder(settingsDef).update([](Settings s) {
      s.port = 1;
      return s;
    });
    EXPECT_EQ(gRuns, 2);
    EXPECT_EQ(d.get(), "port 1");
  }
  // Destroying sub, the only listener, drops the computed value at once, without an event loop
  // pass. The get() below builds it a third time.
  EXPECT_FALSE(d.hasValue());
  EXPECT_EQ(d.get(), "port 1");
  EXPECT_EQ(gRuns, 3);
}

TEST(StateContainer, KeyedHolderReleasedWhenUnwatchedIsRebuiltOnNextRead) {
  Container c;
  gRuns = 0;
  {
    auto sub = c.holder(keyedDef, 1).listen([](const std::string&, const std::string&) {});
    EXPECT_EQ(c.holder(keyedDef, 1).get(), "7891");
    EXPECT_EQ(c.holder(keyedDef, 2).get(), "7892");
    // One run per key: the get() for key 1 reuses the value built for the listener, and key 2
    // gives 2 + 7890.
    EXPECT_EQ(gRuns, 2);
  }
  // Lets work queued on the event loop run before the remaining entries are counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(c.keyedCount(), 1u);  // key 2 was never watched and stays until watched/unwatched
  EXPECT_EQ(c.holder(keyedDef, 1).get(), "7891");
  EXPECT_EQ(gRuns, 3);
}

TEST(StateContainer, ListenerCalledAtOnceWhenAsked) {
  Container c;
  int seen = -1;
  // With true the listener runs inside listen() itself, so seen leaves -1 without any write.
  auto sub = c.holder(portDef).listen([&](const int&, const int& n) { seen = n; }, true);
  EXPECT_EQ(seen, 7890);
}

TEST(StateContainer, ChildScopeOverridesAndDelegates) {
  Container root;
  Container child(&root);
  child.overrideValue(settingsDef, Settings{1, "o"});
  EXPECT_EQ(child.read(settingsDef).port, 1);
  EXPECT_EQ(root.read(settingsDef).port, 7890);
  // portDef has no override in the child, so the root's holder is handed out, although the
  // settings it selects from are overridden in the child.
  EXPECT_EQ(&child.holder(portDef), &root.holder(portDef));
}

}  // namespace
}  // namespace vusk::state
