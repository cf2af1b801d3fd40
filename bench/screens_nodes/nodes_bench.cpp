// The node screens at scale, each against a floor measured in the same run:
// - the grid of a 10,000-node group, loaded offscreen, against the same grid over a screenful of
//   nodes: it makes only the cells in view, so the two cost about the same;
// - the sections of 10,000 nodes, against one pass that copies every node into a list;
// - a batch of 999 delay results landing on that grid, against the same batch with no grid
//   watching: the grid refreshes one row per changed node (dataChanged) and never resets.
// A broken promise (too many cells, a reset, a row count off) fails the run.

#include <benchmark/benchmark.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/delay_tests.h"
#include "foundation/state/state_container.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/node_card_grid.h"
#include "screens/nodes/lists/node_sections.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "state/app_holders.h"
#include "state/group_views.h"
#include "ui_kit/text/countries.h"

#include "../bench_timing.h"

Q_IMPORT_QML_PLUGIN(Vusk_UiKitPlugin)

namespace {

using namespace vusk;
using namespace vusk::screens::nodes;
using vusk::bench::bestMillis;

constexpr int kNodes = 10000;
constexpr int kScreenful = 30;
constexpr int kBatch = 999;

bool failed = false;
void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FAILED: %s\n", what);
  failed = true;
}

std::vector<Proxy> nodes(int n) {
  const char* names[] = {"🇭🇰 Hong Kong ", "JP Tokyo ", "SG ", "Relay node "};
  std::vector<Proxy> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i)
    out.push_back(Proxy{names[i % 4] + std::to_string(i), "Shadowsocks", std::nullopt});
  return out;
}

void setGroup(state::Container& c, int n) {
  Group g;
  g.name = "Proxy";
  g.all = nodes(n);
  setAppStateField(c, &AppState::groups, std::vector<Group>{g});
  setAppStateField(c, &AppState::viewSize, ViewSize{.width = 900, .height = 680});
}

int countCells(QQuickItem* item) {
  if (!item) return 0;
  int n = item->objectName() == QLatin1String("nodeCell") ? 1 : 0;
  for (QQuickItem* child : item->childItems()) n += countCells(child);
  return n;
}

// The model of a group of `n` nodes.
struct GridState {
  state::Container container;
  FixedFavoriteNames favorites;
  std::unique_ptr<NodeCardGridModel> model;
  explicit GridState(int n) {
    setGroup(container, n);
    model = std::make_unique<NodeCardGridModel>(container, "Proxy", favorites);
  }
};

// Loads the grid over the model into a 900 x 680 window and lays it out.
struct LoadedGrid {
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
  int cells = 0;

  explicit LoadedGrid(NodeCardGridModel* model) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Nodes
Window {
  id: win
  required property QtObject gridModel
  width: 900
  height: 680
  NodeCardGrid { objectName: "grid"; anchors.fill: parent; gridModel: win.gridModel }
})",
                      QUrl(QStringLiteral("qrc:/bench/GridScene.qml")));
    QObject* made = component.createWithInitialProperties(
        {{"gridModel", QVariant::fromValue<QObject*>(model)}});
    if (!made) std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    window.reset(qobject_cast<QQuickWindow*>(made));
    if (!window) return;
    window->show();
    QCoreApplication::processEvents();
    cells = countCells(window->contentItem());
  }
};

void BM_GridTenThousand(benchmark::State& state) {
  GridState grid(kNodes);
  for (auto _ : state) {
    LoadedGrid g(grid.model.get());
    benchmark::DoNotOptimize(g.cells);
  }
}
BENCHMARK(BM_GridTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GroupingTenThousand(benchmark::State& state) {
  const std::vector<Proxy> all = nodes(kNodes);
  for (auto _ : state) benchmark::DoNotOptimize(groupNodesIntoSections(all, {}));
}
BENCHMARK(BM_GroupingTenThousand)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  useNodesQmlTypes();
  vusk::bench::runRegisteredBenchmarks(argc, argv);

  // 1. The grid: only the cells in view.
  int bigCells = 0;
  int smallCells = 0;
  GridState bigState(kNodes);
  GridState smallState(kScreenful);
  const double big = bestMillis(3, [&] { bigCells = LoadedGrid(bigState.model.get()).cells; });
  const double small =
      bestMillis(3, [&] { smallCells = LoadedGrid(smallState.model.get()).cells; });
  check(bigCells > 0 && bigCells <= smallCells + 12, "the 10,000-node grid made cells out of view");
  std::printf(
      "grid of a 10000-node group: %d cells made, load %.2f ms; a screenful (%d nodes): %d cells, "
      "%.2f ms; ratio %.2f\n",
      bigCells, big, kScreenful, smallCells, small, big / small);

  // 2. Sections of 10,000 nodes against one copying pass.
  const std::vector<Proxy> all = nodes(kNodes);
  std::size_t sections = 0;
  const double grouping = bestMillis(7, [&] { sections = groupNodesIntoSections(all, {}).size(); });
  // The least any sectioning does: read each node's country and copy the node once.
  const double copyFloor = bestMillis(7, [&] {
    std::vector<std::pair<std::optional<QString>, Proxy>> copy;
    copy.reserve(all.size());
    for (const Proxy& p : all)
      copy.emplace_back(ui::countryCodeOfName(QString::fromStdString(p.name)), p);
    benchmark::DoNotOptimize(copy);
  });
  std::printf(
      "sections of 10000 nodes (%zu sections): %.2f ms, floor (a country lookup and a copy "
      "per node) %.2f ms, ratio %.2f\n",
      sections, grouping, copyFloor, grouping / copyFloor);

  // 3. 999 delay results: one row refresh per changed node, no reset.
  double withGrid = 1e300;
  double bare = 1e300;
  int refreshes = 0;
  int resets = 0;
  // The runtime state is mirrored process-wide, so every run writes values no run wrote before.
  for (int run = 0; run < 5; ++run) {
    state::Container watched;
    setGroup(watched, kNodes);
    FixedFavoriteNames favorites;
    NodeCardGridModel grid(watched, "Proxy", favorites);
    const std::string url = watched.read(vusk::holders::appSettingProvider).testUrl;
    std::vector<Delay> batch;
    for (int i = 0; i < kBatch; ++i)
      batch.push_back({grid.rows()[i].node.name, url, 100 + 2000 * run + i});
    std::vector<Delay> floorBatch = batch;
    for (Delay& d : floorBatch) *d.value += 1000;
    int changed = 0;
    int reset = 0;
    QObject::connect(&grid, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    QObject::connect(&grid, &QAbstractItemModel::modelReset, [&reset] { ++reset; });
    withGrid = std::min(withGrid, bestMillis(1, [&] { setDelayBatchInMap(watched, batch); }));
    refreshes = changed;
    resets = reset;

    // The floor: the same state watched as any view of the group watches it (its node list
    // and the changed entries), with nothing refreshed.
    state::Container alone;
    setGroup(alone, kNodes);
    state::Subscription list =
        alone.holder(vusk::holders::proxyGroupSelectorStateProvider, std::string("Proxy"))
            .listen([](const auto&, const auto&) {});
    state::Subscription keys =
        alone.holder(vusk::holders::delayMapChangesProvider).listen([](const auto&, const auto&) {
        });
    bare = std::min(bare, bestMillis(1, [&] { setDelayBatchInMap(alone, floorBatch); }));
  }
  check(refreshes == kBatch, "the batch did not refresh exactly one row per result");
  check(resets == 0, "the batch reset the grid");
  std::printf(
      "999 delay results on the 10000-node grid: %d row refreshes, %d resets, %.2f ms; floor (the "
      "group's list watched, no grid) %.2f ms, ratio %.2f\n",
      refreshes, resets, withGrid, bare, withGrid / bare);
  return failed ? 1 : 0;
}
