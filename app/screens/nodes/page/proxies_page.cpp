/*
 * Keeps the tabs, one grid per group and the current group in step with the selector state. A new
 * list of names retires the old grids, builds new ones and runs the same steps as a user's choice
 * of tab: the delay-test service gets the page, then, after the frame, the group becomes current
 * and its delays are tested. Making a group current may bring a new selector state back here; with
 * the same names it stops before the tabs are touched.
 */
#include "screens/nodes/page/proxies_page.h"

#include <QQmlEngine>
#include <algorithm>

#include "core/delay_tests.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/proxies_page_state.h"
#include "state/app_holders.h"

namespace vusk::screens::nodes {

ProxiesPageModel::ProxiesPageModel(Parts parts, QObject* parent)
    : ui::ScreenState(parent), parts_(parts) {}

// A delay test may finish after the page is gone. Its callback shares the alive flag and, finding
// it false, returns before it touches the model.
ProxiesPageModel::~ProxiesPageModel() {
  *alive_ = false;
  grids_.clear();
  retired_.clear();
}

QStringList ProxiesPageModel::groupNames() const {
  QStringList out;
  // The selector state may hold names while no tabs exist; the list then stays empty, in line with
  // hasGroups.
  if (!tabs_) return out;
  for (const std::string& n : selector_.groupNames) out << QString::fromStdString(n);
  return out;
}

QString ProxiesPageModel::currentGroupName() const {
  return QString::fromStdString(selector_.currentGroupName.value_or(std::string()));
}

void ProxiesPageModel::setTabRowOverflows(bool overflows) {
  if (overflows_ == overflows) return;
  overflows_ = overflows;
  emit tabRowOverflowsChanged();
}

QString ProxiesPageModel::overflowIcon() const {
  return mobile_ ? QStringLiteral("expand_more") : QStringLiteral("chevron_right");
}

QString ProxiesPageModel::pickerTitle() const { return userMessage("proxyGroup", "Proxy group"); }

QVariantList ProxiesPageModel::pickerChips() const {
  QVariantList out;
  for (const std::string& n : selector_.groupNames)
    out.push_back(QVariantMap{{QStringLiteral("name"), QString::fromStdString(n)},
                              {QStringLiteral("selected"), selector_.currentGroupName == n}});
  return out;
}

QObject* ProxiesPageModel::gridAt(int index) const {
  if (index < 0 || index >= static_cast<int>(grids_.size())) return nullptr;
  return grids_[static_cast<std::size_t>(index)].get();
}

void ProxiesPageModel::onSetUp() {
  state::Container& c = container();
  empty_ = std::make_unique<NodesEmptyViewModel>(c, parts_.load, parts_.actions);
  mobile_ = c.read(vusk::holders::isMobileViewProvider);
  keepSubscription(c.holder(vusk::holders::isMobileViewProvider).listen([this](bool, bool now) {
    mobile_ = now;
    emit layoutChanged();
  }));
  // Leaving the page: the delay-test service lets go of it (only while it is still this page's).
  if (AutoLatencyService* service = parts_.actions.latency())
    keepAppWide([service, page = static_cast<const void*>(this)] {
      releaseDelayServicePage(*service, page);
    });
  // Listening first: the first tab's group may become the current group before this returns.
  auto& selector = c.holder(vusk::holders::proxiesSelectorStateProvider);
  keepSubscription(
      selector.listen([this](const ProxiesSelectorState& before, const ProxiesSelectorState& now) {
        onSelector(before, now);
      }));
  // Passing no previous state makes the first call build the tabs, whatever the selector holds.
  onSelector(std::nullopt, selector.get());
}

void ProxiesPageModel::stopOutsideWork() { detachControllerListener(); }

void ProxiesPageModel::onSelector(const std::optional<ProxiesSelectorState>& previous,
                                  const ProxiesSelectorState& next) {
  if (previous && stateValuesEqual(*previous, next)) return;
  const bool namesSame = previous && previous->groupNames == next.groupNames;
  selector_ = next;
  emit selectorChanged();
  // Another page choosing a group changes the current name alone: the tabs stay.
  if (namesSame) return;
  detachControllerListener();
  const auto& names = next.groupNames;
  int index = -1;
  if (next.currentGroupName) {
    const auto it = std::find(names.begin(), names.end(), *next.currentGroupName);
    if (it != names.end()) index = static_cast<int>(it - names.begin());
  }
  if (names.empty()) {
    detachControllerListener();
    emit tabsChanged();
    emit currentIndexChanged();
    return;
  }
  // A current group that is unset or not among the names falls back to the first tab. With names
  // A, B, C a current group C starts at 2, while D leaves the index at -1 and starts at 0.
  const int start = index == -1 ? 0 : index;
  tabs_ = TabController{static_cast<int>(names.size()), start};
  ++controllersMade_;
  for (const std::string& name : names) {
    grids_.push_back(std::make_unique<NodeCardGridModel>(container(), name, parts_.favorites));
    // Handed to QML through an invokable: without this the engine would take it over.
    QQmlEngine::setObjectOwnership(grids_.back().get(), QQmlEngine::CppOwnership);
  }
  emit tabsChanged();
  emit currentIndexChanged();
  handleTabChange(start);
}

void ProxiesPageModel::detachControllerListener() {
  // A second call in a row must stop here: going on would overwrite the retired grids with an
  // empty list and destroy them while views may still hold them.
  if (!tabs_) return;
  tabs_.reset();
  // The views may still hold the old pages until they rebuild on tabsChanged: the grids stay
  // until the next change of the tabs.
  retired_ = std::move(grids_);
  grids_.clear();
}

void ProxiesPageModel::selectTab(int index) {
  if (!tabs_ || index < 0 || index >= tabs_->count) return;
  if (tabs_->index != index) {
    tabs_->index = index;
    emit currentIndexChanged();
  }
  // Runs for the tab already in force too, so choosing it again can repeat a test that failed. The
  // index was stored above because the call without an argument reads it from the tab controller.
  handleTabChange(std::nullopt);
}

void ProxiesPageModel::handleTabChange(std::optional<int> index) {
  if (index && *index == -1) return;
  if (!index) {
    if (!tabs_) return;
    index = tabs_->index;
  }
  const auto& groups = container().read(vusk::holders::currentGroupsStateProvider);
  // The names and the groups come from two holders: a name beyond the groups does nothing.
  if (*index < 0 || *index >= static_cast<int>(groups.size())) return;
  const std::string name = groups[static_cast<std::size_t>(*index)].name;
  if (AutoLatencyService* service = parts_.actions.latency())
    attachDelayServicePage(*service, this, name);
  // The name is captured by value, so the delayed step keeps the group that was chosen even if the
  // groups change before the frame ends.
  afterFrame([this, name] {
    parts_.actions.setCurrentGroupName(name);
    if (lastAutoTested_ == name) return;
    const StartedPtr<bool> run = startTask<bool>(parts_.actions.runBatchDelayTest(name));
    whenDone<bool>(run, [this, alive = alive_, run, name] {
      // A name is remembered after a successful run alone, so a failed or skipped test is asked
      // for again at the next choice of the tab.
      if (!*alive || run->error || !run->value.value_or(false)) return;
      lastAutoTested_ = name;
    });
  });
}

bool ProxiesPageModel::pickGroup(const QString& name) {
  const std::string wanted = name.toStdString();
  const auto& names = selector_.groupNames;
  const auto it = std::find(names.begin(), names.end(), wanted);
  if (it == names.end()) return false;
  const int index = static_cast<int>(it - names.begin());
  if (tabs_ && phase() == Phase::setUp) {
    emit animateToIndex(index, kGroupPickMs);
    selectTab(index);
  }
  // Set here as well as through selectTab, whose own call waits for the frame and is not reached
  // when there are no tabs or the index lies beyond the groups.
  parts_.actions.setCurrentGroupName(wanted);
  return true;
}

}  // namespace vusk::screens::nodes
