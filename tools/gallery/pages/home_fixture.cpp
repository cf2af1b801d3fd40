#include "pages/home_fixture.h"

#include "shell/composition/app_composition.h"
#include "shell/composition/controller_graph.h"

namespace vusk::gallery {

GalleryHome& homeOf(ShotContext& c) { return *static_cast<GalleryHome*>(c.model); }

// Runs the event loop until `done` holds, for at most `limitMs` of real time.
QCoro::Task<bool> until(std::function<bool()> done, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
  }
  co_return done();
}

bool connectedNow(state::Container& c) { return c.read(holders::runTimeProvider).has_value(); }

// The client disconnected (a connected state of an earlier skin may have left it running).
QCoro::Task<void> disconnected(GalleryHome& home) {
  if (!home.client() || !connectedNow(home.container())) co_return;
  auto stopping = home.client()->composition().controller().updateStatus(false, false);
  co_await std::move(stopping);
  auto off = until([&home] { return !connectedNow(home.container()); });
  co_await std::move(off);
}

QCoro::Task<void> connected(GalleryHome& home) {
  if (!home.client()) co_return;
  state::Container& c = home.container();
  if (!connectedNow(c)) {
    auto connecting = home.client()->connect();
    co_await std::move(connecting);
  }
  // On the Japanese node of the demo subscription's selector, as a user would pick it.
  for (const Group& g : c.read(holders::groupsProvider)) {
    if (g.type != GroupType::Selector || g.hidden.value_or(false) || g.name == "GLOBAL") continue;
    for (const Proxy& p : g.all) {
      if (p.name.find(" JP ") == std::string::npos) continue;
      const auto chosen = c.read(holders::selectedMapProvider).find(g.name);
      if (chosen == c.read(holders::selectedMapProvider).end() || chosen->second != p.name)
        home.client()->composition().controller().selectNodeInGroup(g.name, p.name, g.type);
      break;
    }
    break;
  }
  // A few seconds into the session, so that its time shows.
  auto running = until([&c] { return c.read(holders::runTimeProvider).value_or(0) >= 3000; }, 8000);
  co_await std::move(running);
}

// The hint dealt with, as after the first tap or connection.
void hintDone(GalleryHome& home) {
  if (home.screen().firstConnectHint().visible()) home.screen().firstConnectHint().tap();
}

void patch(GalleryHome& home, const std::function<void(ClashConfig&)>& change) {
  state::Container& c = home.container();
  const ClashConfig before = c.read(holders::patchClashConfigProvider);
  ClashConfig next = before;
  change(next);
  setConfigField(c, &Config::patchClashConfig, next);
  home.undo([&c, before] { setConfigField(c, &Config::patchClashConfig, before); });
}

QCoro::Task<void> tunOnItsWay(GalleryHome& home) {
  co_await connected(home);
  patch(home, [](ClashConfig& c) { c.tun.enable = true; });
  if (!home.client()) co_return;
  Debouncer& debouncer = home.client()->composition().graph().debouncer();
  debouncer.cancelTask(FunctionTag::updateClashConfig);
  debouncer.cancelTask(FunctionTag::setupClashConfig);
}

}  // namespace vusk::gallery
