/*
 * Builds the general settings list as sections of rows, from a set of inputs read once. Rows are
 * left out according to the skin, developer mode, the loopback offer and other settings, and a
 * last pass adds icons, busy marks and the colour swatch by row key. The rows hold copies of the
 * values they were built with, so a change shows when the list is built again. Their callbacks
 * write to the container, start a task of the settings actions, or call one of the page openers.
 * The language, theme and loopback helpers hold the rules those rows share.
 */
#include "screens/settings/general/general_tiles.h"

#include <map>

#include "foundation/colour_text.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "screens/settings/general/language_menu.h"
#include "settings_actions/settings_actions.h"
#include "state/app_holders.h"
#include "state/tun_switch.h"
#include "ui_kit/controls/brand_assets.h"

namespace vusk::screens::settings {

namespace {

// Row callbacks return nothing and cannot await, so the task is started and left to finish by
// itself.
void run(QCoro::Task<void> task) { startDetached(std::move(task)); }

// A string_view need not end in a null character, so the length is passed along.
QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The switch shows the value given here; the set callback is what stores a new one.
NetworkRow switchRow(QString key, QString title, QString subtitle, bool value,
                     std::function<void(bool)> set, state::Container& c) {
  Tile t;
  t.title = std::move(title);
  t.subtitle = std::move(subtitle);
  t.delegate = SwitchItemDelegate{value, std::move(set)};
  (void)c;
  return rowOf(std::move(key), std::move(t));
}

// A subtitle of nullopt makes a row with a title alone, as the row that disables developer mode
// does.
NetworkRow tapRow(QString key, QString title, std::optional<QString> subtitle,
                  std::function<void()> tap) {
  Tile t;
  t.title = std::move(title);
  t.subtitle = std::move(subtitle);
  t.onTap = std::move(tap);
  return rowOf(std::move(key), std::move(t));
}

// The key is both the row's identity and the name handed to openPage, so renaming one here also
// changes which page is asked for. The lambda copies the opener, key and title, since the row
// outlives this call; the key may be moved from only after that copy. An unset opener makes the
// tap do nothing.
NetworkRow pageRow(const SettingsPageOpeners& o, QString key, QString title, QString subtitle) {
  Tile t;
  t.title = title;
  t.subtitle = std::move(subtitle);
  t.delegate = OpenPageItemDelegate{title, [open = o.openPage, key, title] {
                                      if (open) open(key, title);
                                    }};
  return rowOf(std::move(key), std::move(t));
}

}  // namespace

// The updater sees the current theme settings and returns a changed copy, or nullopt to leave them
// as they are. The rest of the config is carried over unchanged.
void updateThemeSettings(
    state::Container& c,
    const std::function<std::optional<ThemeProps>(const ThemeProps&)>& updater) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    if (std::optional<ThemeProps> changed = updater(current.themeProps))
      next.themeProps = std::move(*changed);
    return next;
  });
}

// ---- language ----

const std::vector<std::optional<QString>>& languageOptions() {
  // The empty option stands for "Default" and comes first. The other entries are the very strings
  // applyLanguagePick stores, so changing their spelling changes what is saved.
  static const std::vector<std::optional<QString>> options = {
      std::nullopt, QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ru"),
      QStringLiteral("zh_CN")};
  return options;
}

QString languageOwnName(const QString& tag) {
  // Parsed locales are compared rather than text, so that spelling differences the parser accepts
  // do not matter.
  const std::optional<AppLocale> parsed = parseLocaleTag(tag);
  // Testing parsed first matters: two failed parses are both empty and would compare equal, giving
  // an unreadable tag the name of some other language. With no match, the tag itself is shown.
  for (const LanguageMenuEntry& e : languageMenuEntries())
    if (parsed && parseLocaleTag(e.code) == parsed) return e.name;
  return tag;
}

QString languageOptionLabel(const std::optional<QString>& option) {
  return option ? languageOwnName(*option) : userMessage("defaultText", "Default");
}

// Returns the entry from languageOptions rather than the stored text, so that the options dialog
// finds its selected value among the choices. A stored tag that matches no entry selects
// "Default".
std::optional<QString> currentLanguageOption(const std::optional<QString>& stored) {
  if (!stored) return std::nullopt;
  const std::optional<AppLocale> parsed = parseLocaleTag(*stored);
  // As in languageOwnName, a tag that failed to parse must not match another failure.
  for (const std::optional<QString>& o : languageOptions())
    if (o && parsed && parseLocaleTag(*o) == parsed) return o;
  return std::nullopt;
}

// The outer optional says whether anything was picked, the inner one what. No outer value writes
// nothing, an outer value with none inside clears the stored locale, and "ja" stores "ja".
void applyLanguagePick(state::Container& c, const std::optional<std::optional<QString>>& picked) {
  if (!picked) return;  // dismissed
  std::optional<std::string> locale;
  if (*picked) locale = (*picked)->toStdString();
  updateAppSettings(c, [&](AppSettingProps& s) { s.locale = locale; });
}

// ---- theme ----

ThemeMode shownThemeMode(ThemeMode stored) {
  // Two modes are offered, so a stored mode other than light is shown as dark. The stored value
  // itself stays until the user picks one.
  return stored == ThemeMode::light ? ThemeMode::light : ThemeMode::dark;
}

// Whatever is not light is labelled "Dark", so pass a mode that has been through shownThemeMode or
// comes from the two choices.
QString themeModeLabel(ThemeMode mode) {
  return mode == ThemeMode::light ? userMessage("light", "Light") : userMessage("dark", "Dark");
}

QString themeColorSubtitle(const std::optional<std::int64_t>& brandColor) {
  if (!brandColor) return userMessage("defaultText", "Default");
  return QStringLiteral("#") + colorToHex6(*brandColor);
}

// ---- loopback ----

void launchLoopbackTool(const SettingsPageOpeners& o) {
  // With no executableDir callback the folder is empty and the tool counts as not found.
  const std::filesystem::path dir = o.executableDir ? o.executableDir() : std::filesystem::path();
  const std::filesystem::path tool = dir / "EnableLoopback.exe";
  const QString title = userMessage("loopback", "Loopback unlock tool");
  std::error_code ec;
  // The empty folder has to be ruled out first: joined with it, the tool's path would be relative
  // and be looked up in the working directory. The error_code form reports a failed lookup as
  // false instead of throwing.
  if (dir.empty() || !std::filesystem::is_regular_file(tool, ec)) {
    if (o.showConfirm)
      o.showConfirm(title, userMessage("enableLoopbackNotFound", "EnableLoopback.exe not found"));
    return;
  }
  // A successful start says nothing. A missing launch callback is handled like a failed start,
  // with the message below.
  if (o.launch && o.launch(tool)) return;
  if (o.showConfirm)
    o.showConfirm(title, userMessage("launchFailedCheckPermissions",
                                     "Launch failed, please check system permission settings"));
}

// ---- sections ----

std::vector<NetworkSection> buildSettingsSections(const GeneralTileInputs& in,
                                                  SettingsActions& actions, state::Container& c,
                                                  const SettingsPageOpeners& o) {
  // Pointers are taken so that the lambdas can capture by value without copying the objects. The
  // rows keep them after this function returns, so the actions and the container must outlive the
  // rows.
  SettingsActions* a = &actions;
  state::Container* cp = &c;
  std::vector<NetworkSection> out;

  // General.
  NetworkSection general{QStringLiteral("general"), userMessage("general", "General"), {}};
  // When the skin forces dark, there is no mode to choose and the row is left out.
  if (!in.skinForcesDark) {
    SettingsListItem<ThemeMode> t;
    t.title = userMessage("themeMode", "Theme mode");
    // The reduced mode serves as both subtitle and selected value. The raw stored one might be
    // neither of the two choices, and nothing would then be selected.
    const ThemeMode shown = shownThemeMode(in.themeMode);
    t.subtitle = themeModeLabel(shown);
    t.delegate =
        OptionsItemDelegate<ThemeMode>{userMessage("themeMode", "Theme mode"),
                                       {ThemeMode::light, ThemeMode::dark},
                                       [](const ThemeMode& m) { return themeModeLabel(m); },
                                       shown,
                                       [cp](std::optional<ThemeMode> m) {
                                         // No value means the dialog was dismissed, so nothing is
                                         // written.
                                         if (!m) return;
                                         updateThemeSettings(*cp, [&](const ThemeProps& p) {
                                           // Starting from a copy keeps the other theme settings,
                                           // the brand colour among them if it is held there.
                                           ThemeProps next = p;
                                           next.themeMode = *m;
                                           return std::optional<ThemeProps>(next);
                                         });
                                       }};
    general.rows.push_back(rowOf(QStringLiteral("themeMode"), std::move(t)));
  }
  if (!in.classicSkin) {
    // The tap goes to the settings actions, which run the picker; no colour is written from here.
    NetworkRow r = tapRow(QStringLiteral("themeColor"), userMessage("themeColor", "Theme color"),
                          themeColorSubtitle(in.brandColor), [a] { run(a->pickThemeColor()); });
    general.rows.push_back(std::move(r));
  }
  {
    SettingsListItem<std::optional<QString>> t;
    t.title = userMessage("language", "Language");
    // The subtitle and the selected option are worked out separately. A stored tag outside
    // languageOptions still shows here under its own name, or as the bare tag, while the dialog
    // selects "Default".
    t.subtitle = in.app.locale ? languageOwnName(QString::fromStdString(*in.app.locale))
                               : userMessage("defaultText", "Default");
    std::optional<QString> stored;
    if (in.app.locale) stored = QString::fromStdString(*in.app.locale);
    // The option type is itself optional, so the callback receives an optional of an optional:
    // dismissed, "Default" or a tag, as applyLanguagePick expects.
    t.delegate = OptionsItemDelegate<std::optional<QString>>{
        userMessage("language", "Language"), languageOptions(),
        [](const std::optional<QString>& l) { return languageOptionLabel(l); },
        currentLanguageOption(stored),
        [cp](std::optional<std::optional<QString>> picked) { applyLanguagePick(*cp, picked); }};
    general.rows.push_back(rowOf(QStringLiteral("language"), std::move(t)));
  }
  general.rows.push_back(switchRow(
      QStringLiteral("autoLaunch"), userMessage("autoLaunch", "Auto launch"),
      userMessage("autoLaunchDesc", "Start when you log in"), in.app.autoLaunch,
      [cp](bool v) { updateAppSettings(*cp, [v](AppSettingProps& s) { s.autoLaunch = v; }); }, c));
  // Silent launch applies to starting at login, so its row appears only with auto launch on. The
  // auto launch switch changes its own field alone, so the silent launch choice is still there
  // when the row returns.
  if (in.app.autoLaunch)
    general.rows.push_back(switchRow(
        QStringLiteral("silentLaunch"), userMessage("silentLaunch", "SilentLaunch"),
        userMessage("silentLaunchDesc",
                    "When starting at login, stay in the menu bar / tray without opening a window"),
        in.app.silentLaunch,
        [cp](bool v) { updateAppSettings(*cp, [v](AppSettingProps& s) { s.silentLaunch = v; }); },
        c));
  general.rows.push_back(switchRow(
      QStringLiteral("autoRun"), userMessage("autoRun", "Auto-connect on open"),
      userMessage("autoRunDesc", "Connects automatically when the app opens"), in.app.autoRun,
      [cp](bool v) { updateAppSettings(*cp, [v](AppSettingProps& s) { s.autoRun = v; }); }, c));
  out.push_back(std::move(general));

  // Network.
  NetworkSection network{QStringLiteral("network"), userMessage("network", "Network"), {}};
  // These rows are opened by key through openPage; no page is built here.
  network.rows.push_back(pageRow(o, QStringLiteral("basicConfig"),
                                 userMessage("basicConfig", "Network settings"),
                                 userMessage("basicConfigDesc", "System proxy, TUN, DNS, IPv6")));
  network.rows.push_back(
      pageRow(o, QStringLiteral("proxyChain"), userMessage("proxyChain", "Proxy Chain"),
              userMessage("proxyChainDesc", "Entry→Exit two-hop relay · Add your own nodes")));
  network.rows.push_back(pageRow(
      o, QStringLiteral("appRouting"), userMessage("appRouting", "Per-app route"),
      userMessage("appRoutingDesc", "Send a specific app direct or through a chosen proxy group")));
  // The openers and the profile id are copied into the tap, so it acts on the profile that was
  // current when the list was built.
  network.rows.push_back(
      tapRow(QStringLiteral("customRules"), userMessage("customRules", "Custom Rules"),
             userMessage("customRulesDesc",
                         "Add/override your own routing rules on top of subscription rules"),
             [o, id = in.profileId] {
               // Rules belong to a profile, so a missing or an empty id leads to the message below
               // instead of the editor.
               if (id && !id->empty()) {
                 if (o.openOverrideEditor) o.openOverrideEditor(*id);
                 return;
               }
               const QString text = userMessage(
                   "importSubscriptionFirst", "Please import a subscription before setting rules");
               // The toast is the fallback when no showInfo is given, so the tap is answered
               // either way.
               if (o.showInfo)
                 o.showInfo(text);
               else
                 showToast(text);
             }));
  // The caller decides whether the tool is offered; launchLoopbackTool still checks that it exists
  // when tapped.
  if (o.offersLoopbackTool)
    network.rows.push_back(tapRow(
        QStringLiteral("loopback"), userMessage("loopback", "Loopback unlock tool"),
        userMessage("loopbackDesc", "Lets built-in Windows apps (Mail, Store, etc.) use the proxy"),
        [o] { launchLoopbackTool(o); }));
  out.push_back(std::move(network));

  // Core / Diagnostics.
  NetworkSection core{QStringLiteral("coreAndDiagnostics"),
                      userMessage("coreAndDiagnostics", "Core / Diagnostics"),
                      {}};
  core.rows.push_back(pageRow(
      o, QStringLiteral("realtimeMonitor"), userMessage("realtimeMonitor", "Real-time Monitor"),
      userMessage("realtimeMonitorDesc", "Rate curves · Memory · Connections · Total traffic")));
  core.rows.push_back(pageRow(o, QStringLiteral("connections"),
                              userMessage("connections", "Connections"),
                              userMessage("connectionsDesc", "View current connections data")));
  core.rows.push_back(
      pageRow(o, QStringLiteral("dnsQuery"), userMessage("dnsQuery", "DNS Query"),
              userMessage("dnsQueryDesc",
                          "Resolve a domain with the core DNS to see its real address, "
                          "and browse recent lookups")));
  core.rows.push_back(
      pageRow(o, QStringLiteral("ruleMatch"), userMessage("ruleMatch", "Rule Test"),
              userMessage("ruleMatchDesc", "See which rule and node a site would use")));
  core.rows.push_back(pageRow(
      o, QStringLiteral("unlockCheck"), userMessage("unlockCheck", "Streaming / AI Unlock Check"),
      userMessage("unlockCheckDesc",
                  "Check whether the current node works with Netflix, ChatGPT and more")));
  core.rows.push_back(tapRow(
      QStringLiteral("flushFakeIp"), userMessage("flushFakeIp", "Flush DNS / FakeIP Cache"),
      userMessage("flushFakeIpDesc", "Tap when sites won't open after switching network or nodes"),
      [a] { run(a->flushDnsAndFakeIp()); }));
  // The title follows the running update here, while the busy mark is set by key in the last pass.
  core.rows.push_back(tapRow(QStringLiteral("updateGeoDatabase"),
                             in.updatingRoutingData
                                 ? userMessage("updatingGeoDatabase", "Updating routing data…")
                                 : userMessage("updateGeoDatabase", "Update routing data"),
                             userMessage("updateGeoDatabaseDesc",
                                         "Refreshes the data used to tell domestic and foreign "
                                         "sites apart, no restart needed"),
                             [a] { run(a->updateRoutingData()); }));
  // Developer mode adds four rows: log capture, log level, log export and the way out of the mode.
  if (in.developerMode) {
    core.rows.push_back(switchRow(
        QStringLiteral("logCapture"), userMessage("logCapture", "Log Capture"),
        userMessage("logCaptureDesc", "Show the Logs page and capture core logs in real time"),
        in.app.logCapture,
        [cp](bool v) { updateAppSettings(*cp, [v](AppSettingProps& s) { s.logCapture = v; }); },
        c));
    SettingsListItem<LogLevel> level;
    level.title = userMessage("logLevel", "LogLevel");
    // Log levels are shown by their enum names, both here and in the choices, and are not
    // translated.
    level.subtitle = qs(enumName(in.logLevel));
    std::vector<LogLevel> levels;
    // The choices follow the order of enumValues, so a level added to the enum appears here by
    // itself.
    for (LogLevel l : enumValues<LogLevel>()) levels.push_back(l);
    level.delegate = OptionsItemDelegate<LogLevel>{
        userMessage("logLevel", "LogLevel"), levels,
        [](const LogLevel& l) { return qs(enumName(l)); }, in.logLevel,
        [a](std::optional<LogLevel> l) {
          if (!l) return;
          // Changes the log level field of the core config and leaves the others as they are.
          a->updatePatchClashConfig([&](ClashConfig& p) { p.logLevel = *l; });
        }};
    core.rows.push_back(rowOf(QStringLiteral("logLevel"), std::move(level)));
    core.rows.push_back(tapRow(
        QStringLiteral("exportLogs"), userMessage("exportLogs", "Export logs"),
        userMessage("exportLogsDesc", "Bundle recent logs + connection self-check · for support"),
        [a] { run(a->exportLogs()); }));
    core.rows.push_back(tapRow(QStringLiteral("disableDevMode"),
                               userMessage("disableDevMode", "Disable developer mode"),
                               std::nullopt, [a] { run(a->disableDeveloperMode()); }));
  }
  out.push_back(std::move(core));

  // About.
  NetworkSection about{QStringLiteral("about"), userMessage("about", "About"), {}};
  // The logs page needs capture and developer mode together, so leaving developer mode hides the
  // row even while the capture setting stays on.
  if (in.app.logCapture && in.developerMode)
    about.rows.push_back(pageRow(o, QStringLiteral("logs"), userMessage("logs", "Logs"),
                                 userMessage("logsDesc", "Log capture records")));
  // The section and this row share the key "about". That does not clash, as the last pass looks at
  // row keys alone. A version of 1.2.3 is shown as the app's name followed by " v1.2.3".
  about.rows.push_back(
      pageRow(o, QStringLiteral("about"), userMessage("about", "About"),
              QString::fromUtf8(ui::kAppDisplayName) + QStringLiteral(" v") + in.version));
  // The subtitle keeps showing the installed version while a check runs; the title is what
  // changes.
  about.rows.push_back(
      tapRow(QStringLiteral("checkForUpdate"),
             in.checkingForUpdate ? userMessage("checkingForUpdate", "Checking for updates…")
                                  : userMessage("checkForUpdate", "Check for updates"),
             QStringLiteral("v") + in.version, [a] { run(a->checkForUpdatesManually()); }));
  out.push_back(std::move(about));

  // Each tile's leading icon, passed through the skin's icon set by the row's view.
  static const std::map<QString, QString> icons = {
      {QStringLiteral("themeMode"), QStringLiteral("dark_mode_outlined")},
      {QStringLiteral("themeColor"), QStringLiteral("auto_awesome_outlined")},
      {QStringLiteral("language"), QStringLiteral("language")},
      {QStringLiteral("autoLaunch"), QStringLiteral("rocket_launch_outlined")},
      {QStringLiteral("silentLaunch"), QStringLiteral("visibility_off_outlined")},
      {QStringLiteral("autoRun"), QStringLiteral("play_circle_outline")},
      {QStringLiteral("basicConfig"), QStringLiteral("edit")},
      {QStringLiteral("proxyChain"), QStringLiteral("link_outlined")},
      {QStringLiteral("appRouting"), QStringLiteral("alt_route_rounded")},
      {QStringLiteral("customRules"), QStringLiteral("folder_outlined")},
      {QStringLiteral("loopback"), QStringLiteral("lock")},
      {QStringLiteral("realtimeMonitor"), QStringLiteral("speed_outlined")},
      {QStringLiteral("connections"), QStringLiteral("lan_outlined")},
      {QStringLiteral("dnsQuery"), QStringLiteral("dns_outlined")},
      {QStringLiteral("ruleMatch"), QStringLiteral("alt_route")},
      {QStringLiteral("unlockCheck"), QStringLiteral("lock_open_outlined")},
      {QStringLiteral("flushFakeIp"), QStringLiteral("cached_outlined")},
      {QStringLiteral("updateGeoDatabase"), QStringLiteral("public_outlined")},
      {QStringLiteral("logCapture"), QStringLiteral("article_outlined")},
      {QStringLiteral("logLevel"), QStringLiteral("tune")},
      {QStringLiteral("exportLogs"), QStringLiteral("ios_share")},
      {QStringLiteral("disableDevMode"), QStringLiteral("developer_mode_outlined")},
      {QStringLiteral("logs"), QStringLiteral("list_alt_outlined")},
      {QStringLiteral("about"), QStringLiteral("info_outline")},
      {QStringLiteral("checkForUpdate"), QStringLiteral("refresh_rounded")},
  };
  // Runs once all sections are in place, so rows are matched by key wherever they sit. A row whose
  // key is not in the map gets no icon and no error, so a renamed key must be changed in the map
  // as well.
  for (NetworkSection& s : out)
    for (NetworkRow& r : s.rows) {
      const auto it = icons.find(r.key);
      if (it != icons.end()) r.icon = it->second;
      // Assigned on each row, which leaves the flag false except on the update check and the
      // routing data row while their work runs.
      r.busy = (r.key == QLatin1String("checkForUpdate") && in.checkingForUpdate) ||
               (r.key == QLatin1String("updateGeoDatabase") && in.updatingRoutingData);
      // With no brand colour the subtitle reads "Default", yet the swatch still needs a colour to
      // draw and takes kDefaultBrandColor.
      if (r.key == QLatin1String("themeColor"))
        r.swatch = QStringLiteral("#") + colorToHex6(in.brandColor.value_or(kDefaultBrandColor));
    }
  return out;
}

}  // namespace vusk::screens::settings
