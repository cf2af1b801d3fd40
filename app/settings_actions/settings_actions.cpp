/*
 * Carries out what the settings pages ask for. A typical action changes an in-memory holder or the
 * container first, then stores the preference, then has the controller apply the profile. Many of
 * the coroutines take a LifeWatch before their first wait and test it on waking, before they touch
 * members again. Dialogs, pickers and longer jobs come in through optional hooks; where one is
 * empty, the action uses a built-in way, does nothing or reports a failure. Picking a node line
 * also re-applies the subscription, and override rules are edited through free functions that work
 * on the container alone.
 */
#include "settings_actions/settings_actions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "core/controller_client.h"
#include "core/geo_auto_update.h"
#include "core_config/dns_rewrites.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "models/clash_sections.h"
#include "state/app_holders.h"
#include "state/network_updates.h"
#include "state/tun_switch.h"

namespace vusk {

namespace {

// Preference writes of these actions are best effort: the holders already took the value.
QCoro::Task<void> storeString(PreferencesStore& prefs, const char* keyName, QString value) {
  // The key is a local and the value a by-value parameter, so both live in the coroutine frame
  // until the write ends. A thrown error stops here, and the caller goes on to its next step as
  // after a successful write.
  const QString key = QString::fromLatin1(keyName);
  try {
    co_await prefs.prefsSetString(key, value);
  } catch (...) {
  }
}
QCoro::Task<void> storeBool(PreferencesStore& prefs, const char* keyName, bool value) {
  const QString key = QString::fromLatin1(keyName);
  try {
    co_await prefs.prefsSetBool(key, value);
  } catch (...) {
  }
}
QCoro::Task<void> storeInt(PreferencesStore& prefs, const char* keyName, qint64 value) {
  const QString key = QString::fromLatin1(keyName);
  try {
    co_await prefs.prefsSetInt(key, value);
  } catch (...) {
  }
}
QCoro::Task<void> removeKey(PreferencesStore& prefs, const char* keyName) {
  const QString key = QString::fromLatin1(keyName);
  try {
    co_await prefs.prefsRemove(key);
  } catch (...) {
  }
}

QString memberName(QuicBlockMode m) {
  return QString::fromUtf8(enumName(m).data(), enumName(m).size());
}
QString memberName(DnsUpstreamMode m) {
  return QString::fromUtf8(enumName(m).data(), enumName(m).size());
}

}  // namespace

SettingHolder<QuicBlockMode>& quicModeSetting() {
  // One holder for the whole process, made on first use. It starts with the mode that stands for
  // "nothing stored"; the stored choice is not read here.
  static SettingHolder<QuicBlockMode> holder(quicBlockModeFromStored(std::nullopt));
  return holder;
}

SettingHolder<DnsUpstreamMode>& dnsUpstreamModeSetting() {
  static SettingHolder<DnsUpstreamMode> holder(dnsUpstreamModeFromStored(std::nullopt));
  return holder;
}

// The config flag counts only once the user has chosen: (false, true) gives auto_, (true, true)
// gives on and (true, false) gives off.
Ipv6Mode currentIpv6Mode(bool userChose, bool ipv6On) {
  if (!userChose) return Ipv6Mode::auto_;
  return ipv6On ? Ipv6Mode::on : Ipv6Mode::off;
}

// Rules are matched by id. With ids 1, 2 an edited rule 2 keeps its place, while a rule 3 goes to
// the front and gives 3, 1, 2. If an id occurs twice, just the first match is replaced.
std::vector<Rule> withEditedRule(std::vector<Rule> rules, const Rule& rule) {
  auto it =
      std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == rule.id; });
  if (it != rules.end()) {
    *it = rule;
  } else {
    rules.insert(rules.begin(), rule);
  }
  return rules;
}

ProfileOverrideStateModel withEditedOverrideRule(const ProfileOverrideStateModel& state,
                                                 const Rule& rule) {
  // Works on copies, so the caller's state stays as it was and the result has to be set by the
  // caller. The override type decides which of the two lists takes the rule; the other list is
  // carried over unchanged. Without override data the edit starts from a default OverrideData.
  ProfileOverrideStateModel next = state;
  OverrideData data = next.overrideData.value_or(OverrideData{});
  if (data.rule.type == OverrideRuleType::added) {
    data.rule.addedRules = withEditedRule(data.rule.addedRules, rule);
  } else {
    data.rule.overrideRules = withEditedRule(data.rule.overrideRules, rule);
  }
  next.overrideData = data;
  return next;
}

// ---- core forwards ----

QCoro::Task<bool> CoreForwards::forward(QCoro::Task<bool> (ControllerClient::*call)()) {
  // The source is asked again at each call, so no client pointer is kept between calls. An empty
  // source counts as no client.
  return callRunningClient(source_ ? source_() : nullptr, call);
}

QCoro::Task<bool> CoreForwards::flushDnsCache() {
  return forward(&ControllerClient::flushDnsCache);
}

QCoro::Task<bool> CoreForwards::flushFakeIpCache() {
  return forward(&ControllerClient::flushFakeIpCache);
}

QCoro::Task<bool> CoreForwards::closeAllConnections() {
  return forward(&ControllerClient::closeAllConnections);
}

QCoro::Task<std::optional<QString>> CoreForwards::updateGeoDatabase() {
  ControllerClient* client = source_ ? source_() : nullptr;
  // This text doubles as a signal: updateRoutingData compares the result with it to choose its
  // message. A result without a value means success.
  if (!client) co_return QString::fromLatin1(kCoreNotRunningText);
  std::function<void(const QString&)> log = [](const QString& line) { appLog(line); };
  // The namespace has to be spelled out, because the member of the same name hides the free
  // function.
  const std::optional<QString> result = co_await vusk::updateGeoDatabase(client, log);
  co_return result;
}

// ---- actions ----

SettingsActions::SettingsActions(state::Container& container, PreferencesStore& prefs, Clock& clock,
                                 SettingsControl& controller, ControllerSource core,
                                 SettingsActionHooks hooks)
    : container_(container),
      prefs_(prefs),
      clock_(clock),
      controller_(controller),
      core_(std::move(core)),
      hooks_(std::move(hooks)) {}

void SettingsActions::applySilently() { controller_.applyProfile(true); }

QString SettingsActions::errorTextForToast(const QString& text) const {
  // The hook, when set, replaces friendlyErrorText altogether; the two are not chained.
  return hooks_.sanitizeErrorText ? hooks_.sanitizeErrorText(text) : friendlyErrorText(text);
}

void SettingsActions::updatePatchClashConfig(const std::function<void(ClashConfig&)>& patch) {
  // The patch edits a copy, which is then handed back whole. The qualified name reaches the free
  // function instead of the member overloads.
  vusk::updatePatchClashConfig(container_, [&](const ClashConfig& current) {
    ClashConfig next = current;
    patch(next);
    return std::optional<ClashConfig>(std::move(next));
  });
}

void SettingsActions::updatePatchClashConfig(const ClashConfigTransform& transform) {
  vusk::updatePatchClashConfig(container_, transform);
}

// Acts on the value the tile was showing when tapped, not on the current state: a tile shown as on
// asks for off.
void SettingsActions::onTunTileTapped(bool shownValue) { controller_.setTunEnabled(!shownValue); }

void SettingsActions::setSystemProxy(bool value) {
  updateNetworkSettings(container_, [value](const NetworkProps& current) {
    NetworkProps next = current;
    next.systemProxy = value;
    return std::optional<NetworkProps>(std::move(next));
  });
}

QCoro::Task<void> SettingsActions::pickTunMtu(std::optional<std::int64_t> mtu) {
  if (!mtu) co_return;
  const std::int64_t value = *mtu;
  updatePatchClashConfig([value](ClashConfig& c) { c.tun.mtu = value; });
  // Runs after the config has taken the new MTU, so that a save made from the container includes
  // it.
  if (hooks_.savePreferences) co_await hooks_.savePreferences();
}

// Picking the mode already in force does nothing. Otherwise the user-choice flag is settled first
// and the config second. The config's ipv6 is true for on alone, so going from on to auto_ clears
// the flag and also writes ipv6 as false, after which currentIpv6Mode gives auto_.
QCoro::Task<void> SettingsActions::pickIpv6Mode(Ipv6Mode mode) {
  const LifeWatch life = life_.watch();
  const Ipv6Mode current = currentIpv6Mode(ipv6UserChoiceSetting().value(),
                                           container_.read(holders::patchClashConfigProvider).ipv6);
  if (mode == current) co_return;
  if (mode == Ipv6Mode::auto_) {
    ipv6UserChoiceSetting().set(false);
    co_await storeBool(prefs_, prefkey::kIpv6UserChoice, false);
    co_await storeBool(prefs_, kIpv6LegacyGuideKey, true);
  } else if (hooks_.rememberIpv6UserChoice) {
    // When this hook is set, recording the choice is left to it; the branch below sets and stores
    // the flag directly.
    co_await hooks_.rememberIpv6UserChoice();
    if (!life) co_return;
  } else {
    ipv6UserChoiceSetting().set(true);
    co_await storeBool(prefs_, prefkey::kIpv6UserChoice, true);
  }
  const bool on = mode == Ipv6Mode::on;
  updatePatchClashConfig([on](ClashConfig& c) { c.ipv6 = on; });
  if (hooks_.savePreferences) co_await hooks_.savePreferences();
  if (!life) co_return;
  // Just the change to auto_ applies the profile from here; on and off end with the config patch
  // and the save.
  if (mode == Ipv6Mode::auto_) applySilently();
}

QCoro::Task<void> SettingsActions::pickQuicMode(QuicBlockMode mode) {
  if (mode == quicModeSetting().value()) co_return;
  // Set before the first wait, so a second pick of the same mode during the write already meets
  // the new value and returns at once.
  quicModeSetting().set(mode);
  if (hooks_.clearQuicStatus) hooks_.clearQuicStatus();
  const QString quicName = memberName(mode);
  co_await storeString(prefs_, prefkey::kQuicMode, quicName);
  applySilently();
}

QCoro::Task<void> SettingsActions::setUseLocalDns(bool value) {
  // There is no comparison with the current value, so setting the same value again stores and
  // applies again.
  useLocalDnsSetting().set(value);
  co_await storeBool(prefs_, prefkey::kUseLocalDns, value);
  applySilently();
}

void SettingsActions::setLanSharing(bool value) {
  updatePatchClashConfig([value](ClashConfig& c) { c.allowLan = value; });
}

void SettingsActions::setDomainSniffing(bool value) {
  updatePatchClashConfig([value](ClashConfig& c) { c.snifferEnable = value; });
  // Patching the config is not the end of it for this switch: a core setup is requested as well,
  // which setLanSharing does not do.
  controller_.scheduleCoreSetup();
}

void SettingsActions::setTestUrl(const QString& url) {
  const std::string text = url.toStdString();
  updateAppSettings(container_, [&text](AppSettingProps& s) { s.testUrl = text; });
}

QCoro::Task<bool> SettingsActions::confirmReset() {
  const LifeWatch life = life_.watch();
  // A hook takes the place of the built-in dialog entirely, and its answer is passed on as it is.
  if (hooks_.confirmReset) {
    QCoro::Task<bool> asking = hooks_.confirmReset();
    co_return co_await std::move(asking);
  }
  const DialogText body{userMessage("resetTip", "Make sure to reset")};
  const QString title = userMessage("reset", "Reset");
  const std::optional<bool> confirmed = co_await showConfirmDialog(body, title);
  if (!life) co_return false;
  // A dialog closed without an answer counts as no.
  co_return confirmed.value_or(false);
}

QCoro::Task<void> SettingsActions::resetNetwork() {
  const LifeWatch life = life_.watch();
  const bool confirmed = co_await confirmReset();
  if (!life) co_return;
  if (!confirmed) co_return;
  // The capture switches on, the access control kept; then the TUN section back to its default.
  updateVpnSettings(container_, [](const VpnProps& current) {
    VpnProps next = current;
    next.enable = true;
    next.systemProxy = true;
    next.ipv6 = true;
    next.allowBypass = true;
    return std::optional<VpnProps>(std::move(next));
  });
  // The whole section is replaced, so an MTU chosen through pickTunMtu goes back to the default
  // too.
  updatePatchClashConfig([](ClashConfig& c) { c.tun = Tun{}; });
}

// All the ways out come before the first holder is written, so a dismissed prompt or an address
// that normalizeDnsServerUrl turns down leaves both mode and address as they were. Picking custom
// while custom is in force still prompts, because the address may change; other modes return when
// they are already set.
QCoro::Task<void> SettingsActions::pickDnsUpstream(DnsUpstreamMode mode) {
  const LifeWatch life = life_.watch();
  std::optional<QString> address;
  if (mode == DnsUpstreamMode::custom) {
    if (!hooks_.promptCustomDnsUpstream) co_return;
    const QString currentText = dnsUpstreamCustomSetting().value();
    const std::optional<QString> answer = co_await hooks_.promptCustomDnsUpstream(currentText);
    if (!life) co_return;
    if (!answer) co_return;
    const std::optional<std::string> normalised = normalizeDnsServerUrl(answer->toStdString());
    if (!normalised) co_return;
    const QString text = QString::fromStdString(*normalised);
    // Compares the normalised text, so typing the current address in another spelling that
    // normalises alike changes nothing.
    if (dnsUpstreamModeSetting().value() == DnsUpstreamMode::custom &&
        text == dnsUpstreamCustomSetting().value())
      co_return;
    address = text;
  } else if (mode == dnsUpstreamModeSetting().value()) {
    co_return;
  }
  // The address goes in before the mode, so that whoever reacts to the mode becoming custom
  // already finds the new address.
  if (address) dnsUpstreamCustomSetting().set(*address);
  dnsUpstreamModeSetting().set(mode);
  const QString dnsName = memberName(mode);
  co_await storeString(prefs_, prefkey::kDnsUpstream, dnsName);
  // Written for custom alone. Changing to another mode keeps the earlier address, which is then
  // offered as the starting text of the next prompt.
  if (address) co_await storeString(prefs_, prefkey::kDnsUpstreamCustom, *address);
  applySilently();
}

QCoro::Task<void> SettingsActions::resetBypassDomain() {
  const LifeWatch life = life_.watch();
  const bool confirmed = co_await confirmReset();
  if (!life) co_return;
  if (!confirmed) co_return;
  updateAppConfig(container_, [](const Config& current) {
    Config next = current;
    // Starting from a copy keeps the other settings; the bypass list itself is replaced whole, not
    // merged with the user's entries.
    next.networkProps.bypassDomain = defaultBypassDomains();
    return next;
  });
}

QCoro::Task<void> SettingsActions::setFakeIpExclusions(std::vector<std::string> edited) {
  // Both the holder and the stored text are built from the cleaned list, so they agree. A cleaned
  // list of a.com and b.com is stored as the compact JSON array ["a.com","b.com"].
  const std::vector<std::string> cleaned = cleanDomainList(edited);
  QStringList list;
  QJsonArray array;
  for (const auto& e : cleaned) {
    list << QString::fromStdString(e);
    array.append(QString::fromStdString(e));
  }
  fakeIpExcludeSetting().set(list);
  const QString json = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
  co_await storeString(prefs_, prefkey::kFakeIpExclude, json);
  applySilently();
}

QCoro::Task<void> SettingsActions::disableDeveloperMode() {
  DeveloperModeNotifier& notifier = developerModeNotifier(prefs_);
  // The flag is written only when it was on, but log capture is turned off and the toast shown in
  // either case.
  if (notifier.value()) {
    notifier.set(false);
    co_await storeBool(prefs_, prefkey::kDeveloperMode, false);
  }
  updateAppConfig(container_, [](const Config& current) {
    Config next = current;
    next.appSetting.logCapture = false;
    return next;
  });
  showToast(userMessage("devModeDisabled", "Developer mode disabled"));
}

namespace {
// The build's brand colour, the picker's "default".
std::int64_t defaultBrandColor() {
  // A brand colour text that cannot be parsed gives way to the constant.
  return parseHexColor(QString::fromLatin1(kBuiltInBrandColorText)).value_or(kDefaultBrandColor);
}
}  // namespace

QCoro::Task<void> SettingsActions::pickThemeColor() {
  const LifeWatch life = life_.watch();
  const std::int64_t defaultColor = defaultBrandColor();
  const std::optional<std::int64_t> current = container_.read(holders::brandColorHolder);
  DialogContent content;
  content.kind = QStringLiteral("colorPicker");
  content.properties.insert(QStringLiteral("current"),
                            current ? QVariant(qint64(*current)) : QVariant(qint64(defaultColor)));
  content.properties.insert(QStringLiteral("default"), QVariant(qint64(defaultColor)));
  // Needed because "current" is filled with the default when the user has no colour, so the picker
  // could not tell the two cases apart from the values.
  content.properties.insert(QStringLiteral("hasUserColor"), current.has_value());
  // The picker yields none when dismissed, a null value for "back to default", else the colour.
  const std::optional<QVariant> picked = co_await showGlobalDialog(content);
  if (!life) co_return;
  if (!picked) co_return;
  std::optional<std::int64_t> colour;
  // A null value leaves the colour empty, which setUserBrandColor takes as "back to default". A
  // value that does not convert to a number ends the same way.
  if (picked->isValid() && !picked->isNull()) {
    bool ok = false;
    const qint64 v = picked->toLongLong(&ok);
    if (ok) colour = v;
  }
  co_await setUserBrandColor(colour);
}

QCoro::Task<void> SettingsActions::setUserBrandColor(std::optional<std::int64_t> colour) {
  // Without the hook the change is allowed; with it, a false answer drops the change before
  // anything is touched.
  if (hooks_.isNonClassicSkin && !hooks_.isNonClassicSkin()) co_return;
  const std::int64_t defaultColor = defaultBrandColor();
  // Compared in the form that gets stored, so picking the default colour by hand counts as having
  // no colour of one's own, and the key is removed further down instead of written.
  if (colour && colorToHex6(*colour) == colorToHex6(defaultColor)) colour.reset();
  if (hooks_.setGlobalAccentColor) hooks_.setGlobalAccentColor(colour);
  setAppUserBrandColor(colour);
  container_.holder(holders::brandColorHolder).set(colour);
  if (colour) {
    const QString hex = colorToHex6(*colour);
    co_await storeString(prefs_, kBrandColorKey, hex);
  } else {
    co_await removeKey(prefs_, kBrandColorKey);
  }
}

QCoro::Task<void> SettingsActions::checkForUpdatesManually() {
  const LifeWatch life = life_.watch();
  // No wait lies between this test and setting the flag, so on one thread two checks cannot both
  // pass. A second request during a check is dropped without a message.
  if (updateCheckBusy_) co_return;
  updateCheckBusy_ = true;
  const QString failedText =
      userMessage("checkUpdateFailed", "Couldn't check for updates. Please try again later.");
  UpdateCheckOutcome outcome;
  try {
    // Thrown into the handler below, so that a lacking hook ends as an ordinary failed check, with
    // the flag released and the error toast shown.
    if (!hooks_.checkForUpdate) throw std::runtime_error("no update check");
    outcome = co_await hooks_.checkForUpdate();
    if (!life) co_return;
  } catch (...) {
    if (!life) co_return;
    updateCheckBusy_ = false;
    showErrorToast(failedText);
    co_return;
  }
  updateCheckBusy_ = false;
  // The failed mark is looked at only when no update is reported; an outcome with both marks set
  // still opens the dialog.
  if (!outcome.updateAvailable) {
    if (outcome.failed) {
      showErrorToast(failedText);
    } else {
      showSuccessToast(userMessage("alreadyLatestVersion", "You're on the latest version"));
    }
    co_return;
  }
  if (hooks_.openUpdateDialog) hooks_.openUpdateDialog(outcome);
}

QCoro::Task<void> SettingsActions::flushDnsAndFakeIp() {
  const LifeWatch life = life_.watch();
  // Each flush is awaited before its result is judged, so the second runs even when the first
  // returned false. Success is reported only when both returned true.
  const bool dns = co_await core_.flushDnsCache();
  if (!life) co_return;
  const bool fakeIp = co_await core_.flushFakeIpCache();
  if (!life) co_return;
  if (dns && fakeIp) {
    showSuccessToast(userMessage("fakeIpFlushed", "DNS / FakeIP cache cleared"));
  } else {
    showErrorToast(userMessage("flushFailedCoreNotRunning", "Flush failed (core not running?)"));
  }
}

QCoro::Task<void> SettingsActions::updateRoutingData() {
  const LifeWatch life = life_.watch();
  // Shown ahead of the busy test, so a repeated tap gets the message again but starts no second
  // update.
  showToast(userMessage("updatingGeoDatabase", "Updating routing data…"));
  if (geoUpdateBusy_) co_return;
  geoUpdateBusy_ = true;
  std::optional<QString> error;
  try {
    if (hooks_.updateGeoDatabase) {
      error = co_await hooks_.updateGeoDatabase();
      if (!life) co_return;
    } else {
      error = co_await core_.updateGeoDatabase();
      if (!life) co_return;
    }
  } catch (...) {
    if (!life) co_return;
    // Released before the exception goes on to the caller; otherwise later updates would be turned
    // away at the busy test.
    geoUpdateBusy_ = false;
    throw;
  }
  geoUpdateBusy_ = false;
  if (!error) {
    // The time is stored after a success alone, so a failed attempt leaves the earlier time
    // standing.
    const qint64 nowMs = clock_.nowMs();
    co_await storeInt(prefs_, kGeoLastUpdateMsKey, nowMs);
    showSuccessToast(userMessage("geoDatabaseUpdated", "Routing data updated"));
  } else if (*error == QLatin1String(kCoreNotRunningText)) {
    showErrorToast(userMessage("updateFailedCoreNotRunning", "Update failed (core not running?)"));
  } else {
    showErrorToast(userMessage("geoUpdateFailed", "Update failed: {1}", errorTextForToast(*error)));
  }
}

QCoro::Task<void> SettingsActions::exportLogs() {
  const LifeWatch life = life_.watch();
  const QString exporting = userMessage("exportingLogs", "Exporting...");
  // Monotonic time keeps the window right even if the system clock is changed during an export.
  const qint64 now = clock_.monotonic().count();
  // The window limits how long a running export holds off a new one. Within it a second request
  // just repeats the toast; after it a new run may start although the earlier one has not ended.
  if (exportStarted_ && now - exportStarted_->second < kExportWindow.count()) {
    showToast(exporting);
    co_return;
  }
  const std::uint64_t run = ++exportRun_;
  exportStarted_ = std::make_pair(run, now);
  // Clears the mark only if it still belongs to this run. If run 1 outlasts the window and run 2
  // starts, the mark holds 2, so the end of run 1 leaves it in place and run 2 stays protected.
  auto finish = [this, run, life] {
    if (life && exportStarted_ && exportStarted_->first == run) exportStarted_.reset();
  };
  std::optional<bool> result;
  if (!hooks_.hasPageScaffold || !hooks_.hasPageScaffold()) {
    showToast(exporting);
    try {
      if (!hooks_.exportDiagnosticBundle) throw std::runtime_error("export unavailable");
      const bool ok = co_await hooks_.exportDiagnosticBundle();
      if (!life) co_return;
      result = ok;
    } catch (const std::exception& e) {
      finish();
      showErrorToast(userMessage("exportFailed", "Export failed") + QStringLiteral(": ") +
                     friendlyErrorText(QString::fromUtf8(e.what())));
      co_return;
    } catch (...) {
      finish();
      showErrorToast(userMessage("exportFailed", "Export failed") + QStringLiteral(": ") +
                     friendlyErrorText(QString()));
      co_return;
    }
  } else {
    showToast(exporting);
    const QString title = userMessage("exportLogs", "Export logs");
    std::function<QCoro::Task<bool>()> job = hooks_.exportDiagnosticBundle;
    try {
      // Without the busy-flag hook or a job the result stays empty, and the export ends below with
      // no further message.
      if (hooks_.runWithBusyFlag && job) result = co_await hooks_.runWithBusyFlag(title, job);
      if (!life) co_return;
    } catch (...) {
      // In this branch an exception becomes an empty result with no toast from here, unlike the
      // branch above, which shows the error itself.
      result.reset();
    }
  }
  if (!life) co_return;
  finish();
  if (!result || !*result) co_return;
  const DialogText body{userMessage("exportSuccess", "Export Success")};
  const QString tipTitle = userMessage("tip", "Tip");
  co_await showConfirmDialog(body, tipTitle);
}

// ---- node line ----

std::shared_ptr<NodeLineNotifier> SettingsActions::nodeLineHolder() {
  // Created on first use and then shared, so the node line actions see the same chosen line.
  if (!nodeLine_) nodeLine_ = NodeLineNotifier::create(prefs_);
  return nodeLine_;
}

QCoro::Task<void> SettingsActions::selectNodeLine(std::optional<NodeLine> line) {
  auto holder = nodeLineHolder();
  // Choosing the line already in force neither stores nor re-applies anything. No line stands for
  // the default route.
  if (sameNodeLine(holder->line(), line)) co_return;
  holder->take(line);
  const QString stored = line ? encodeNodeLine(*line) : QString();
  co_await storeString(prefs_, kNodeLineKey, stored);
  const QString name = line ? QString::fromStdString(line->name) : QStringLiteral("默认");
  appLog(QStringLiteral("[node_line] 切换线路 → ") + name + QStringLiteral(",重新套用订阅"));
  // Awaited: the picker closes only once the new line is in force, so a second choice cannot
  // overtake the first.
  QCoro::Task<void> reapplying = reapplySubscription();
  co_await std::move(reapplying);
}

QCoro::Task<void> SettingsActions::reapplySubscription() {
  const LifeWatch life = life_.watch();
  // Waits for the new profile before old connections are closed. Closed earlier, programs could
  // reconnect while the previous line was still in use.
  co_await controller_.runApplyProfile(true);
  if (!life) co_return;
  const bool connected = controller_.isVpnConnected();
  // Connections are dropped only while the VPN is connected and the user's closeConnections
  // setting is on.
  if (!connected || !container_.read(holders::appSettingProvider).closeConnections) co_return;
  try {
    const bool closed = co_await core_.closeAllConnections();
    if (!life) co_return;
    if (!closed) appLog(QStringLiteral("[node_line] 切线路后断开旧连接失败(忽略): false"));
  } catch (const std::exception& e) {
    appLog(QStringLiteral("[node_line] 切线路后断开旧连接失败(忽略): ") +
           QString::fromUtf8(e.what()));
  }
}

QCoro::Task<void> SettingsActions::reconcileNodeLines(std::vector<NodeLine> lines) {
  const LifeWatch life = life_.watch();
  std::weak_ptr<NodeLineNotifier> weak = nodeLineHolder();
  {
    auto holder = weak.lock();
    // An unloaded notifier may not yet hold the stored choice, and the checks below would then
    // take the user for one without a line.
    if (holder && !holder->loaded()) co_await NodeLineNotifier::loadNodeLine(weak);
    if (!life) co_return;
  }
  auto holder = weak.lock();
  if (!holder || !holder->line()) co_return;
  // Copied, because the holder's line is replaced further down while the old name is still needed.
  const NodeLine chosen = *holder->line();
  // The host identifies a line and the name may change. If the host is gone from the list, an
  // empty list included, the default route is selected and the subscription re-applied. If the
  // host is there under a new name, just the name is taken over and stored, with no re-apply.
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const NodeLine& l) { return l.host == chosen.host; });
  if (it == lines.end()) {
    appLog(QStringLiteral("[node_line] 选中的线路「") + QString::fromStdString(chosen.name) +
           QStringLiteral("」已不在 OSS 列表,回落默认线路"));
    const std::optional<NodeLine> defaultRoute;
    co_await selectNodeLine(defaultRoute);
    co_return;
  }
  if (it->name == chosen.name) co_return;
  const NodeLine found = *it;
  holder->take(found);
  const QString stored = encodeNodeLine(found);
  co_await storeString(prefs_, kNodeLineKey, stored);
}

QCoro::Task<void> SettingsActions::onNodeLinePicked(std::optional<NodeLine> line,
                                                    std::function<bool()> mounted,
                                                    std::function<void()> closeDialog) {
  const LifeWatch life = life_.watch();
  // Has to be worked out before selectNodeLine, which puts the new line into the holder and would
  // make the two equal.
  const bool changed = !sameNodeLine(nodeLineHolder()->line(), line);
  co_await selectNodeLine(line);
  if (!life) co_return;
  if (mounted && !mounted()) co_return;
  // The dialog closes even when the same line was picked; the toast is kept for a real change.
  if (closeDialog) closeDialog();
  if (!changed) co_return;
  const QString name =
      line ? QString::fromStdString(line->name) : userMessage("nodeLineDefault", "Default route");
  showSuccessToast(userMessage("nodeLineSwitched", "Switched to \"{1}\", re-applying nodes", name));
}

QCoro::Task<void> SettingsActions::openNodeLinePicker(
    std::function<bool()> mounted, std::function<void(std::vector<NodeLine> lines)> openPicker) {
  const LifeWatch life = life_.watch();
  std::vector<NodeLine> lines;
  if (hooks_.nodeLines) lines = hooks_.nodeLines();
  // Done before the picker opens, so that it does not start from a chosen line that has left the
  // list or been renamed.
  co_await reconcileNodeLines(lines);
  if (!life) co_return;
  if (mounted && !mounted()) co_return;
  if (openPicker) openPicker(lines);
}

// ---- per-app routing ----

QCoro::Task<void> SettingsActions::addAppRoutingRule(std::function<bool()> mounted) {
  const LifeWatch life = life_.watch();
  if (!hooks_.promptProcessName) co_return;
  QCoro::Task<std::optional<QString>> asking = hooks_.promptProcessName();
  const std::optional<QString> name = co_await std::move(asking);
  if (!life) co_return;
  if (!name) co_return;
  // Trimmed before the test, so a name of blanks is treated as no name, and " curl " becomes
  // "curl".
  const QString trimmed = name->trimmed();
  if (trimmed.isEmpty() || (mounted && !mounted())) co_return;
  QCoro::Task<void> picking = pickAppRoutingTarget(trimmed.toStdString(), std::move(mounted));
  co_await std::move(picking);
}

QCoro::Task<void> SettingsActions::pickAppRoutingTarget(std::string process,
                                                        std::function<bool()> mounted) {
  const LifeWatch life = life_.watch();
  if (!hooks_.pickRoutingTarget) co_return;
  RoutingTargets targets = routingTargets(container_.read(holders::groupsProvider));
  QCoro::Task<std::optional<std::string>> picking = hooks_.pickRoutingTarget(std::move(targets));
  const std::optional<std::string> chosen = co_await std::move(picking);
  if (!life) co_return;
  // The page may have closed while the picker was open, so its state is asked again after the
  // wait.
  if (!chosen || (mounted && !mounted())) co_return;
  setAppRoutingTarget(process, chosen);
}

void SettingsActions::setAppRoutingTarget(const std::string& process,
                                          const std::optional<std::string>& target) {
  // The callback captures the controller instead of this object, so running it does not depend on
  // the actions object still being there.
  SettingsControl* controller = &controller_;
  vusk::setAppRoutingTarget(container_, process, target,
                            [controller] { controller->scheduleCoreSetup(); });
}

// ---- override rules ----

void storeEditedOverrideRule(state::Container& container, const Rule& rule) {
  auto& holder = container.holder(holders::profileOverrideStateProvider);
  // Reads the state at the moment of storing, so changes made while the editor was open are kept.
  // The snapshot in editOverrideRule serves only to fill the dialog.
  holder.set(withEditedOverrideRule(holder.get(), rule));
}

QCoro::Task<void> editOverrideRule(state::Container& container, std::optional<Rule> rule) {
  const ProfileOverrideStateModel state = container.read(holders::profileOverrideStateProvider);
  DialogContent content;
  content.kind = QStringLiteral("overrideRuleEditor");
  if (state.snippet)
    content.properties.insert(QStringLiteral("snippet"),
                              QString::fromStdString(toJson(*state.snippet).dump()));
  if (rule)
    content.properties.insert(QStringLiteral("rule"), QString::fromStdString(toJson(*rule).dump()));
  // The editor yields the rule as its JSON text.
  const std::optional<QVariant> yielded = co_await showGlobalDialog(content);
  if (!yielded) co_return;
  Rule edited;
  try {
    edited = fromJson<Rule>(Json::parse(yielded->toString().toStdString()));
  } catch (const std::exception& e) {
    // An unreadable answer is logged and dropped, leaving the override state untouched.
    VUSK_FILE_LOGGER().warn(QStringLiteral("override rule editor gave an unreadable rule"),
                            LoggedError::fromException(e));
    co_return;
  }
  storeEditedOverrideRule(container, edited);
}

QCoro::Task<void> SettingsActions::editOverrideRule(std::optional<Rule> rule) {
  // The qualified name picks the free function; unqualified, the call would find this member
  // again.
  QCoro::Task<void> editing = vusk::editOverrideRule(container_, std::move(rule));
  co_await std::move(editing);
}

}  // namespace vusk
