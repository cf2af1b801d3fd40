#include "shell/tray/tray_manager.h"

#include <QDir>
#include <map>
#include <stdexcept>

#include "core/delay_tests.h"
#include "foundation/correlation.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/uncaught_errors.h"
#include "foundation/user_messages.h"
#include "foundation/window_control.h"
#include "models/enum_traits.h"
#include "state/app_holders.h"
#include "state/clash_patch.h"
#include "state/group_views.h"

namespace vusk::shell {

namespace {

// A fire-and-forget run; the frame frees itself when it ends.
CorrelatedTask<void> runDetached(QCoro::Task<void> job) {
  try {
    co_await std::move(job);
  } catch (...) {
  }
}

QString groupKeyOf(const std::vector<Group>& groups) {
  QString key;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i) key += QChar(u'\0');
    key += QString::fromStdString(groups[i].name);
  }
  return key;
}

}  // namespace

QString escapeMenuLabel(const QString& label) {
  QString out = label;
  out.replace(QStringLiteral("&"), QStringLiteral("&&"));
  return out;
}

QString trayMenuKey(const TrayState& state) {
  return QString::fromLatin1(state.isStart ? "true" : "false") + QStringLiteral("|") +
         (state.locale ? QString::fromStdString(*state.locale) : QStringLiteral("null"));
}

std::optional<std::string> resolveTrayNode(const std::vector<Group>& groups,
                                           const TextMap<std::string>& selectedMap, Mode mode,
                                           const std::optional<QString>& finalRuleTarget) {
  if (mode == Mode::direct) return std::nullopt;
  std::map<std::string, const Group*> byName;
  for (const auto& g : groups) byName.emplace(g.name, &g);
  std::string start = mode == Mode::global
                          ? std::string("GLOBAL")
                          : (finalRuleTarget ? finalRuleTarget->toStdString() : std::string());
  if (!byName.count(start)) start = "GLOBAL";
  auto it = byName.find(start);
  if (it == byName.end()) return std::nullopt;
  const Group* group = it->second;
  for (int step = 0; step < kTrayNodeWalkLimit; ++step) {
    const auto saved = selectedMap.find(group->name);
    const std::string chosen =
        effectiveGroupSelection(*group, saved == selectedMap.end() ? std::string() : saved->second);
    if (chosen.empty()) {
      if (group->type == GroupType::Smart) return group->name;
      return std::nullopt;
    }
    const auto next = byName.find(chosen);
    if (next == byName.end()) return chosen;
    group = next->second;
  }
  return std::nullopt;
}

QString trayConnectivityLabel(std::optional<std::int64_t> value) {
  return trayConnectivityText(value);
}

// ------------------------------------------------------------------ TrayManager

TrayManager::TrayManager(Clock& clock, state::Container& container, TrayPlatform& platform,
                         TrayActions& actions, ControllerSource core, QString assetFolder)
    : clock_(clock),
      container_(container),
      platform_(platform),
      actions_(actions),
      core_(std::move(core)),
      assetFolder_(std::move(assetFolder)) {}

TrayManager::~TrayManager() { *alive_ = false; }

void TrayManager::defer(std::function<void()> fn) {
  auto alive = alive_;
  clock_.schedule(Millis(0), [alive, fn = std::move(fn)] {
    if (*alive) fn();
  });
}

void TrayManager::updateTray(const TrayState& state) {
  try {
    TrayIcon* icon = getOrCreateTrayIcon();
    if (!icon) throw std::runtime_error("TrayIcon.create 返回 null");
    lastState_ = state;
    // An image that does not load is told like any other failure, but it does not cost the
    // menu: without the menu a user whose window is hidden could neither bring it back nor quit.
    std::exception_ptr iconFailure;
    try {
      setTrayIcon();
    } catch (...) {
      iconFailure = std::current_exception();
    }
    if (!tooltipSet_) {
      icon->setToolTip(QString::fromUtf8(kTrayTooltip));
      tooltipSet_ = true;
    }
    const QString key = trayMenuKey(state);
    if (menu_ && lastMenuKey_ == key) {
      refreshTrayChecks(state);
      updateTrayStatusLabel(state);
      refreshFinalRuleTarget(state);
    } else {
      buildTrayMenu(state);
      lastMenuKey_ = key;
      refreshFinalRuleTarget(state);
    }
    if (iconFailure) std::rethrow_exception(iconFailure);
  } catch (...) {
    reportFailure(std::current_exception());
  }
}

void TrayManager::reportFailure(std::exception_ptr error) {
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = QStringLiteral("unknown error");
  }
  appLog(QStringLiteral("[tray] 更新失败: ") + text);
  if (failureReported_) return;
  failureReported_ = true;
  reportIssue(QStringLiteral("tray_update_failed"), errorClassName(error));
}

TrayIcon* TrayManager::getOrCreateTrayIcon() {
  if (icon_) return icon_.get();
  std::unique_ptr<TrayIcon> icon = platform_.createTrayIcon();
  if (!icon) return nullptr;
  icon->setVisible(true);
  icon->onActivated = [this] { onTrayIconClick(); };
  icon->onItemTriggered = [this](const TrayMenuModel* menu, int index) {
    onTrayItemClick(menu, index);
  };
  icon_ = std::move(icon);
  return icon_.get();
}

void TrayManager::setTrayIcon() {
  const QString asset = QString::fromLatin1(kTrayIconAsset);
  if (iconPath_ == asset) return;
  const QString beside = QDir(assetFolder_).filePath(asset);
  if (!icon_->setIconFromFile(beside) && !icon_->setIconFromFile(asset))
    throw std::runtime_error("托盘图标加载失败");
  iconPath_ = asset;
}

int TrayManager::addInfoItem(TrayMenuModel& menu, const QString& label) {
  const int index = menu.addItem(escapeMenuLabel(label), TrayMenuEntry::Kind::item, false);
  registrations_.push_back(Registration{index, false, nullptr, nullptr});
  return index;
}

int TrayManager::addActionItem(TrayMenuModel& menu, const QString& label,
                               std::function<void()> action,
                               std::function<bool(const TrayState&)> check) {
  const int index = menu.addItem(
      escapeMenuLabel(label), check ? TrayMenuEntry::Kind::checkItem : TrayMenuEntry::Kind::item);
  if (check && lastState_) menu.setChecked(index, check(*lastState_));
  registrations_.push_back(Registration{index, true, std::move(action), std::move(check)});
  return index;
}

void TrayManager::buildTrayMenu(const TrayState& state) {
  std::shared_ptr<TrayMenuModel> old = menu_;
  std::vector<Registration> oldRegistrations = std::move(registrations_);
  registrations_.clear();
  auto menu = std::make_shared<TrayMenuModel>();
  if (!state.isStart || !menuLanguage_ || *menuLanguage_ != state.locale) {
    // A test still running can no longer change the label.
    ++connectivityGeneration_;
    connectivityLabel_.reset();
  }
  menuLanguage_ = state.locale;

  const bool connected = state.isStart;
  const int status = addInfoItem(*menu, trayStatusText(state));
  std::optional<int> speed, test;
  if (connected) {
    speed = addInfoItem(*menu, traySpeedText(trafficSample_));
    test = addActionItem(
        *menu,
        connectivityLabel_.value_or(userMessage("trayConnectivityTest", "Connectivity Test")),
        [this] { runTrayConnectivityTest(); });
  }
  menu->addSeparator();
  addActionItem(*menu, userMessage("show", "Show"), [this] { trayShowWindow(); });
  addActionItem(
      *menu, connected ? userMessage("stop", "Stop") : userMessage("start", "Start"),
      [this] { trayToggleConnection(); }, [](const TrayState&) { return false; });
  menu->addSeparator();
  for (Mode mode : {Mode::rule, Mode::global, Mode::direct})
    addActionItem(
        *menu, modeLabel(mode), [this, mode] { traySelectMode(mode); },
        [mode](const TrayState& s) { return s.mode == mode; });
  menu->addSeparator();
  if (connected) {
    addActionItem(
        *menu, userMessage("tun", "TUN"), [this] { trayToggleTun(); },
        [](const TrayState& s) { return s.tunEnable; });
    addActionItem(
        *menu, userMessage("systemProxy", "System proxy"), [this] { trayToggleSystemProxy(); },
        [](const TrayState& s) { return s.systemProxy; });
    menu->addSeparator();
  }
  addActionItem(
      *menu, userMessage("autoLaunch", "Auto launch"), [this] { trayToggleAutoLaunch(); },
      [](const TrayState& s) { return s.autoLaunch; });
  addActionItem(*menu, userMessage("copyEnvVar", "Copying environment variables"),
                [this] { trayCopyEnvironment(); });
  menu->addSeparator();
  addActionItem(*menu, userMessage("exit", "Exit"), [this] { trayExit(); });

  statusItem_ = status;
  if (!connected) {
    speedItem_.reset();
    testItem_.reset();
    trafficSample_.reset();
  } else {
    speedItem_ = speed;
    testItem_ = test;
  }
  icon_->setContextMenu(menu);
  menu_ = menu;
  ++menuBuilds_;
  // The old menu goes once the new one is in place, outside whatever called us.
  if (old) {
    retiring_.push_back(old);
    defer([this, old] { std::erase(retiring_, old); });
  }
}

void TrayManager::onTrayItemClick(const TrayMenuModel* menu, int index) {
  if (menu != menu_.get()) return;  // an item of a menu already replaced
  for (auto& r : registrations_) {
    if (r.index != index || !r.listens) continue;
    if (r.check && lastState_) menu_->setChecked(index, r.check(*lastState_));
    auto action = r.action;
    defer([action] {
      if (RenderPauser* pauser = renderPauser()) {
        pauser->resumeRendering();
        pauser->scheduleRenderPause();
      }
      if (action) action();
    });
    return;
  }
}

void TrayManager::onTrayIconClick() {
  defer([this] { trayShowWindow(); });
}

void TrayManager::refreshTrayChecks(const TrayState& state) {
  if (!menu_) return;
  for (const auto& r : registrations_)
    if (r.check) menu_->setChecked(r.index, r.check(state));
}

void TrayManager::updateTrayStatusLabel(const TrayState& state) {
  if (!statusItem_ || !menu_) return;
  const QString text = escapeMenuLabel(trayStatusText(state));
  if (menu_->label(*statusItem_) != text) menu_->setLabel(*statusItem_, text);
}

QString TrayManager::trayStatusText(const TrayState& state) const {
  if (!state.isStart) return userMessage("disconnected", "Disconnected");
  if (state.mode == Mode::direct)
    return userMessage("trayConnectedTo", "Connected: {1}", userMessage("direct", "Direct"));
  const auto node =
      resolveTrayNode(state.groups, state.selectedMap, state.mode, finalRule_->target);
  if (!node) return userMessage("connected", "Connected");
  return userMessage("trayConnectedTo", "Connected: {1}", QString::fromStdString(*node));
}

void TrayManager::refreshFinalRuleTarget(const TrayState& state) {
  TrayFinalRule& rule = *finalRule_;
  if (!state.isStart) {
    if (rule.target || rule.mode || !rule.groupKey.isEmpty()) ++rule.requestCounter;
    rule.target.reset();
    rule.mode.reset();
    rule.groupKey.clear();
    return;
  }
  if (state.mode != Mode::rule) return;
  const QString key = groupKeyOf(state.groups);
  if (rule.mode == Mode::rule && rule.groupKey == key) return;
  if (rule.loading) return;  // the first update after the read picks the change up
  rule.loading = true;
  CorrelatedTask<void> reading =
      runDetached(readFinalRuleTarget(finalRule_, rule.requestCounter, key, finalRuleHooks()));
}

FinalRuleHooks TrayManager::finalRuleHooks() {
  FinalRuleHooks hooks;
  ControllerSource core = core_;
  hooks.readRules = [core] { return readRunningCoreRules(core); };
  auto alive = alive_;
  hooks.trayStateExists = [this, alive] { return *alive && lastState_.has_value(); };
  hooks.updateTrayStatusLabel = [this, alive] {
    if (*alive && lastState_) updateTrayStatusLabel(*lastState_);
  };
  return hooks;
}

void TrayManager::storeTrafficSample(const std::optional<TrafficSample>& sample) {
  trafficSample_ = sample;
}

TrayUpdateHooks TrayManager::updateHooks() {
  TrayUpdateHooks hooks;
  auto alive = alive_;
  hooks.storeSample = [this, alive](const std::optional<TrafficSample>& sample) {
    if (*alive) storeTrafficSample(sample);
  };
  hooks.speedLabel = [this, alive]() -> std::optional<QString> {
    if (!*alive || !speedItem_ || !menu_) return std::nullopt;
    return menu_->label(*speedItem_);
  };
  hooks.setSpeedLabel = [this, alive](const QString& text) {
    if (*alive && speedItem_ && menu_) menu_->setLabel(*speedItem_, escapeMenuLabel(text));
  };
  return hooks;
}

// ------------------------------------------------------------------ connectivity test

void TrayManager::runTrayConnectivityTest() {
  if (testRunning_ || !lastState_ || !testItem_ || !lastState_->isStart) return;
  const TrayState& state = *lastState_;
  std::optional<std::string> node =
      state.mode == Mode::direct
          ? std::optional<std::string>("DIRECT")
          : resolveTrayNode(state.groups, state.selectedMap, state.mode, finalRule_->target);
  if (!node) return;
  std::optional<std::string> type;
  for (const auto& g : state.groups)
    for (const auto& p : g.all)
      if (p.name == *node) type = p.type;
  testRunning_ = true;
  const std::uint64_t generation = connectivityGeneration_;
  connectivityLabel_ = userMessage("trayConnectivityTesting", "Connectivity Test: testing…");
  if (menu_) menu_->setLabel(*testItem_, escapeMenuLabel(*connectivityLabel_));
  CorrelatedTask<void> measuring = runDetached(measureTrayConnectivity(*node, type, generation));
}

QCoro::Task<void> TrayManager::measureTrayConnectivity(std::string node,
                                                       std::optional<std::string> type,
                                                       std::uint64_t generation) {
  auto alive = alive_;
  QString label;
  try {
    const std::string testUrl = container_.read(holders::appSettingProvider).testUrl;
    QCoro::Task<Delay> measuring =
        fetchNodeDelay(core_, testUrl, node, singleTimeoutFor(type.value_or(std::string())));
    const Delay delay = co_await std::move(measuring);
    if (!*alive) co_return;
    setDelayBatchInMap(container_, {delay});
    label = trayConnectivityLabel(delay.value);
  } catch (...) {
    label = userMessage("trayConnectivityTimeout", "Connectivity Test: timed out");
  }
  if (!*alive) co_return;
  finishConnectivityTest(label, generation);
}

void TrayManager::finishConnectivityTest(const QString& label, std::uint64_t generation) {
  testRunning_ = false;
  if (generation != connectivityGeneration_) return;
  connectivityLabel_ = label;
  if (lastState_ && lastState_->isStart && testItem_ && menu_)
    menu_->setLabel(*testItem_, escapeMenuLabel(label));
}

// ------------------------------------------------------------------ item actions

void TrayManager::trayShowWindow() {
  actions_.showMainWindow();
  actions_.recoverTunHelperOnConnect();
}

void TrayManager::trayToggleConnection() {
  const bool connect = !container_.read(holders::runTimeProvider).has_value();
  actions_.updateStatus(connect);
  if (connect) actions_.recoverTunHelperOnConnect();
}

void TrayManager::traySelectMode(Mode mode) { actions_.changeOutboundMode(mode); }

void TrayManager::trayToggleTun() {
  const bool on = container_.read(holders::patchClashConfigProvider).tun.enable;
  if (!on) actions_.clearTunPending();
  actions_.updatePatchClashConfig([](ClashConfig& c) { c.tun.enable = !c.tun.enable; });
  actions_.scheduleSavePreferences();
}

void TrayManager::trayToggleSystemProxy() {
  actions_.updateNetworkSettings([](NetworkProps& n) { n.systemProxy = !n.systemProxy; });
}

void TrayManager::trayToggleAutoLaunch() {
  actions_.updateAppSettings([](AppSettingProps& a) { a.autoLaunch = !a.autoLaunch; });
}

void TrayManager::trayCopyEnvironment() {
  if (lastState_) actions_.copyProxyEnvironment(static_cast<int>(lastState_->port));
}

void TrayManager::trayExit() { actions_.requestQuit(QuitSource::tray); }

namespace {
TrayManager*& traySlot() {
  static TrayManager* slot = nullptr;
  return slot;
}
}  // namespace

TrayManager* trayManager() { return traySlot(); }
void setTrayManager(TrayManager* manager) { traySlot() = manager; }

}  // namespace vusk::shell
