#include "screens/home/cards/fastest_panel.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "screens/home/cards/home_card_actions.h"
#include "state/app_holders.h"
#include "state/group_views.h"

namespace vusk::screens::home {

namespace {

QCoro::Task<void> testGroup(HomeCardActions& actions, std::string group) {
  QCoro::Task<bool> check = actions.ensureDataDirPrivate();
  if (!co_await std::move(check)) co_return;
  QCoro::Task<bool> run = actions.runBatchDelayTest(std::move(group), true);
  co_await std::move(run);
}

}  // namespace

FastestNodePanelModel::FastestNodePanelModel(HomeCardActions& actions, QObject* parent)
    : ui::ScreenState(parent), actions_(actions) {}

FastestNodePanelModel::~FastestNodePanelModel() = default;

void FastestNodePanelModel::onSetUp() {
  state::Container& c = container();
  keepSubscription(c.holder(vusk::holders::groupsProvider).listen([this](const auto&, const auto&) {
    rebuild();
  }));
  keepSubscription(c.holder(vusk::holders::patchClashConfigProvider)
                       .listen([this](const ClashConfig& before, const ClashConfig& now) {
                         if (before.mode != now.mode) rebuild();
                       }));
  keepSubscription(
      c.holder(vusk::holders::selectedMapProvider).listen([this](const auto&, const auto&) {
        recompute();
      }));
  // The candidates' delays are read from the delay map in one pass: a holder per candidate
  // would cost a large group tens of thousands of holders, each made again with every list.
  keepSubscription(
      c.holder(vusk::holders::delayDataSourceProvider).listen([this](const auto&, const auto&) {
        if (group_) recompute();
      }));
  keepSubscription(c.holder(vusk::holders::appSettingProvider)
                       .listen([this](const AppSettingProps& before, const AppSettingProps& now) {
                         if (before.testUrl != now.testUrl && group_) recompute();
                       }));
  rebuild();
}

void FastestNodePanelModel::rebuild() {
  state::Container& c = container();
  const auto& groups = c.read(vusk::holders::groupsProvider);
  const Mode mode = c.read(vusk::holders::patchClashConfigProvider).mode;
  group_.reset();
  candidates_.clear();
  if (mode != Mode::direct) {
    if (std::optional<Group> g = fastestPanelGroup(groups, mode)) {
      candidates_ = fastestCandidates(*g, groups);
      if (!candidates_.empty()) group_ = std::move(g);
    }
  }
  if (!group_) candidates_.clear();
  recompute();
}

void FastestNodePanelModel::recompute() {
  delays_.clear();
  current_.clear();
  if (group_) {
    state::Container& c = container();
    // As getDelayProvider shows a node's delay: the app's test URL, 30 % of the stored value.
    const std::string& url = c.read(vusk::holders::appSettingProvider).testUrl;
    const DelayIndex index = delayIndexOf(c.read(vusk::holders::delayDataSourceProvider), url);
    delays_.reserve(candidates_.size());
    for (const std::string& name : candidates_) {
      const auto it = index.find(name);
      delays_.emplace_back(name, shownDelay(it == index.end() ? std::nullopt : it->second));
    }
    if (group_->type == GroupType::URLTest || group_->type == GroupType::Smart) {
      current_ = groupCurrentNode(*group_);
    } else {
      const auto& selected = c.read(vusk::holders::selectedMapProvider);
      const auto it = selected.find(group_->name);
      current_ =
          effectiveGroupSelection(*group_, it == selected.end() ? std::string() : it->second);
    }
  }
  const bool isAuto =
      group_ && (group_->type == GroupType::URLTest || group_->type == GroupType::Smart);
  summary_ = summarizeFastestNode(isAuto, current_, delays_);
  emit changed();
}

bool FastestNodePanelModel::selectable() const {
  return group_ && (group_->type == GroupType::Selector || isAutoSelectGroupType(group_->type));
}

bool FastestNodePanelModel::canSwitch() const {
  return !summary_.testing && !summary_.isAuto && selectable() && summary_.best &&
         !summary_.alreadyFastest;
}

QString FastestNodePanelModel::title() const { return userMessage("fastestNode", "Fastest node"); }

QString FastestNodePanelModel::bodyKind() const {
  if (summary_.testing) return QStringLiteral("testing");
  if (!summary_.best) return QStringLiteral("none");
  return QStringLiteral("best");
}

QString FastestNodePanelModel::testingText() const {
  return userMessage("fastestTesting", "Testing {1}/{2}", summary_.tested, summary_.total);
}

QString FastestNodePanelModel::noneText() const {
  if (summary_.anyTested)
    return userMessage("fastestNoneAvailable", "All timed out — try another network");
  return userMessage("fastestUntestedHint", "Find the fastest node in one tap");
}

QString FastestNodePanelModel::bestName() const {
  return summary_.best ? stripProtocolPrefix(QString::fromStdString(*summary_.best)) : QString();
}

QString FastestNodePanelModel::bestDelayText() const {
  return summary_.bestDelay ? QString::number(*summary_.bestDelay) + QStringLiteral("ms")
                            : QString();
}

QColor FastestNodePanelModel::pillColor() const {
  return delayPillColor(summary_.bestDelay.value_or(0));
}

QString FastestNodePanelModel::statusText() const {
  if (summary_.isAuto)
    return userMessage("fastestAutoSelect",
                       "Auto-select lets the core pick; to pin one, change it above");
  if (!selectable())
    return userMessage("fastestGroupNotSelectable", "This group cannot be switched manually");
  if (summary_.alreadyFastest) return userMessage("fastestAlreadyCurrent", "Already the fastest");
  if (!summary_.fasterBy)
    return userMessage("fastestAvailableCount", "{1}/{2} available", summary_.ok, summary_.total);
  return userMessage("fastestFasterBy", "{1} ms faster than current", *summary_.fasterBy);
}

QString FastestNodePanelModel::retestLabel() const {
  return userMessage("fastestRetest", "Retest");
}
QString FastestNodePanelModel::switchLabel() const {
  return userMessage("fastestSwitch", "Use fastest");
}
QString FastestNodePanelModel::testAllLabel() const {
  return userMessage("fastestTestAll", "Test all");
}

void FastestNodePanelModel::runTest() {
  if (!group_ || summary_.testing) return;
  startDetached(testGroup(actions_, group_->name));
}

void FastestNodePanelModel::switchToFastest() {
  if (!canSwitch()) return;
  actions_.selectNodeInGroup(group_->name, *summary_.best, group_->type);
}

}  // namespace vusk::screens::home
