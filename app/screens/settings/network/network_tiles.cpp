/*
 * Turns one snapshot of the settings into the rows of the network page and routes each edit back
 * to the settings actions. The build functions read titles, subtitles and current values from the
 * snapshot, then attach callbacks that hold a plain pointer to the actions object, so that object
 * must still exist when a callback runs. Nothing here writes a setting directly or keeps state: a
 * change becomes visible once the caller builds again from a newer snapshot. The parse functions
 * decide which text is acceptable, and both the input validators and the change callbacks go
 * through them, so the two cannot disagree. At the end the tiles become rows, and rows supplied by
 * the caller are merged in at fixed places.
 */
#include "screens/settings/network/network_tiles.h"

#include <QUrl>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "settings_actions/settings_actions.h"

namespace vusk::screens::settings {

namespace {

const QString kDot = QStringLiteral(" · ");

// The size is passed along because a string_view need not end in a zero byte.
QString nameOf(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The row's change runs on its own; the tile does not wait for it.
void run(QCoro::Task<void> task) { startDetached(std::move(task)); }

}  // namespace

// ---- validators ----

std::optional<int> parseProxyPort(const std::optional<QString>& text) {
  // Absent text is treated like empty text, so both give none at the next check.
  const QString t = text.value_or(QString()).trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Checking the characters first keeps out forms the conversion below would accept, such as
  // "+80". Only the ASCII digits pass, so digits of other scripts are refused too.
  for (QChar c : t)
    if (c < u'0' || c > u'9') return std::nullopt;
  bool ok = false;
  // Base 10 is explicit, so leading zeros are harmless: " 07890 " is trimmed and gives 7890. A run
  // of digits too long for 64 bits leaves ok false and is refused rather than wrapped.
  const qlonglong n = t.toLongLong(&ok, 10);
  // The range is checked on the wide value, before it is narrowed to int: 65535 passes, 0 and
  // 65536 do not.
  if (!ok || n < 1 || n > 65535) return std::nullopt;
  return static_cast<int>(n);
}

// The sense is the reverse of the parser's: none means the text is fine, a value is the message to
// show. Empty input therefore yields the message.
std::optional<QString> validateProxyPort(const QString& text) {
  if (parseProxyPort(text)) return std::nullopt;
  return userMessage("portMustBeNumber", "Port must be a number between 1–65535");
}

std::optional<QString> parseTestUrl(const QString& text) {
  const QString t = text.trimmed();
  // Strict parsing refuses malformed text instead of repairing it, as QUrl's default tolerant mode
  // would.
  const QUrl url(t, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  // A bare host name without a scheme parses as a relative path with an empty scheme, so it ends
  // here.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  // A scheme alone is not enough: "http:/x" is a well-formed URL with a path but no host.
  if (url.host().isEmpty()) return std::nullopt;
  // The user's own spelling is returned, only trimmed; the parsed URL serves for checking and is
  // not written back in a normalised form.
  return t;
}

std::optional<QString> validateTestUrl(const QString& text) {
  if (parseTestUrl(text)) return std::nullopt;
  return userMessage("invalidUrl", "Please enter a valid http(s) URL");
}

// ---- texts ----

QString ipv6ModeLabel(Ipv6Mode mode) {
  switch (mode) {
    case Ipv6Mode::auto_:
      return userMessage("ipv6ModeAuto", "Auto (recommended)");
    case Ipv6Mode::on:
      return userMessage("ipv6ModeOn", "On");
    case Ipv6Mode::off:
      return userMessage("ipv6ModeOff", "Off");
  }
  // Reached only by a value outside the enumerators. Having no default case lets the compiler warn
  // when a new mode is added without a label.
  return {};
}

// ipv6On matters only for the automatic mode, where the label alone doesn't tell whether IPv6 is
// in use; the other two modes ignore it.
QString ipv6Subtitle(Ipv6Mode mode, bool ipv6On) {
  QString description;
  switch (mode) {
    case Ipv6Mode::auto_:
      description =
          userMessage("ipv6ModeAutoDesc",
                      "Turns on when the subscription has IPv6 nodes; otherwise IPv4 only") +
          QStringLiteral("(") +
          (ipv6On ? userMessage("ipv6NowOn", "currently on")
                  : userMessage("ipv6NowOff", "currently off")) +
          QStringLiteral(")");
      break;
    case Ipv6Mode::on:
      description = userMessage(
          "ipv6ModeOnDesc", "Always handle IPv6; falls back to IPv4 when the network has no IPv6");
      break;
    case Ipv6Mode::off:
      description = userMessage("ipv6ModeOffDesc", "IPv4 only");
      break;
  }
  return ipv6ModeLabel(mode) + kDot + description;
}

QString quicModeLabel(QuicBlockMode mode) {
  switch (mode) {
    case QuicBlockMode::block:
      return userMessage("quicModeBlock", "Intercept");
    case QuicBlockMode::allow:
      return userMessage("quicModeAllow", "Pass through");
    case QuicBlockMode::followProfile:
      return userMessage("quicModeFollow", "Follow subscription");
  }
  return {};
}

// The order of the checks matters. The core mode decides first, because in direct and global mode
// the builder's result is not consulted at all; only in the remaining mode does effect choose the
// text.
QString quicStatusText(Mode coreMode, QuicBlockMode quicMode, std::optional<QuicEffective> effect) {
  const auto notBlocked = [] { return userMessage("quicStatusOff", "Currently not blocked"); };
  const auto blocked = [] { return userMessage("quicStatusBlocked", "Currently blocked"); };
  // Direct mode reports not blocked even when the chosen QUIC mode is block.
  if (coreMode == Mode::direct) return notBlocked();
  // In global mode only an explicit block counts. With followProfile the text is "Currently not
  // blocked", even if effect holds blockedByProfile.
  if (coreMode == Mode::global) return quicMode == QuicBlockMode::block ? blocked() : notBlocked();
  // Without a builder result no claim is made about the current state; a general description of
  // the setting stands in for it.
  if (!effect)
    return userMessage("blockQuicDesc",
                       "Makes YouTube and others use regular connections, steadier on most routes");
  switch (*effect) {
    case QuicEffective::blockedByClient:
      return blocked();
    case QuicEffective::blockedByProfile:
      return userMessage("quicStatusProfile", "Blocked by a rule in the subscription");
    case QuicEffective::blockedByUserRule:
      return userMessage("quicStatusUserRule", "Blocked by your custom rule");
    case QuicEffective::blockedExceptUserRules:
      return userMessage("quicStatusUserFirst",
                         "Blocked, except traffic matched by your own rules");
    case QuicEffective::partlyByProfile:
      return userMessage("quicStatusPartial", "Blocked for some sites by the subscription");
    case QuicEffective::notBlocked:
      return notBlocked();
  }
  return notBlocked();
}

// Joins the choice and its outcome, which can differ: block in global mode gives "Intercept ·
// Currently blocked", block in direct mode gives "Intercept · Currently not blocked".
// followProfile adds an explanation on a second line.
QString quicSubtitle(Mode coreMode, QuicBlockMode quicMode, std::optional<QuicEffective> effect) {
  QString text = quicModeLabel(quicMode) + kDot + quicStatusText(coreMode, quicMode, effect);
  if (quicMode == QuicBlockMode::followProfile)
    text += QStringLiteral("\n") +
            userMessage("quicModeFollowDesc",
                        "Follow subscription: the app adds and removes nothing; QUIC is blocked "
                        "only if the subscription template says so. Neither official panel "
                        "template (Xboard / v2board) includes such a rule, so on most providers "
                        "this means not blocked");
  return text;
}

QString processMatchLabel(FindProcessMode mode) {
  switch (mode) {
    case FindProcessMode::strict:
      return userMessage("processMatchStrict", "On demand (recommended)");
    case FindProcessMode::always:
      return userMessage("processMatchAlways", "Always (higher cost)");
    case FindProcessMode::off:
      return userMessage("off", "Off");
  }
  return {};
}

// The stack names are shown as the enum spells them, without going through the translated
// messages.
QString stackLabel(TunStack stack) { return nameOf(enumName(stack)); }

// Shows the stored number even when it is not among the offered options, so 1420 reads "1420" here
// while the dialog marks 9000.
QString mtuSubtitle(std::int64_t mtu) {
  if (mtu == 9000)
    return QStringLiteral("9000（") + userMessage("mtuDefault", "default") + QStringLiteral("）");
  return QString::number(mtu);
}

// Every value other than 9000 gets the "more stable" wording, so a larger number added to the
// options would need its own text.
QString mtuOptionLabel(std::int64_t mtu) {
  if (mtu == 9000)
    return QStringLiteral("9000（") + userMessage("mtuDefaultFastest", "default, fastest") +
           QStringLiteral("）");
  return QString::number(mtu) + QStringLiteral("（") +
         userMessage("mtuStabler", "more stable, slightly slower") + QStringLiteral("）");
}

// Gives the options dialog a value that is in its list: 1500 stays 1500, while 1420 becomes 9000.
// This affects only what is marked as current; the stored value is not changed.
std::int64_t mtuCurrentOption(std::int64_t stored) {
  for (std::int64_t o : kMtuOptions)
    if (o == stored) return o;
  return 9000;
}

// ---- tiles ----

Tile buildSystemProxyTile(const NetworkTileInputs& in, SettingsActions& actions) {
  Tile t;
  t.title = userMessage("systemProxy", "System proxy");
  t.subtitle = userMessage("systemProxyDesc",
                           "Routes browsers and other apps through the proxy while connected. "
                           "Keep it on unless you use TUN.");
  // The callback runs long after this function has returned, so it captures a pointer to the
  // actions and nothing from the snapshot by reference.
  SettingsActions* a = &actions;
  t.delegate = SwitchItemDelegate{in.network.systemProxy, [a](bool v) { a->setSystemProxy(v); }};
  return t;
}

Tile buildTunTile(const NetworkTileInputs& in, SettingsActions& actions) {
  Tile t;
  t.title = userMessage("tunSettingTitle", "TUN mode");
  t.subtitle = userMessage("tunDesc",
                           "Captures traffic from all apps, including games and command-line "
                           "tools that ignore the system proxy");
  SettingsActions* a = &actions;
  // Copied into the callback because the snapshot may be gone by the time of the tap. This is the
  // shared TUN value, not patch.tun.enable, which the local DNS tile reads.
  const bool shown = in.tunShown;
  // The switch asks for the opposite of what it showed, whatever the flip reports.
  t.delegate = SwitchItemDelegate{shown, [a, shown](bool) { a->onTunTileTapped(shown); }};
  return t;
}

Tile buildProxyPortTile(const NetworkTileInputs& in, SettingsActions& actions) {
  Tile t;
  const QString title = userMessage("proxyPort", "Proxy port");
  const QString port = QString::number(in.patch.mixedPort);
  t.title = title;
  t.subtitle = userMessage("proxyPortDesc", "Set the local proxy listening port") + kDot +
               userMessage("currentLabel", "current") + QStringLiteral(" ") + port;
  SettingsActions* a = &actions;
  InputItemDelegate d;
  d.title = title;
  d.value = port;
  d.resetText = QStringLiteral("7890");
  d.validator = validateProxyPort;
  // The text is parsed again here because the callback may receive none and because the number
  // itself is needed. Text that doesn't parse leaves the stored port as it was.
  d.onChanged = [a](std::optional<QString> text) {
    const std::optional<int> n = parseProxyPort(text);
    if (!n) return;
    const std::int64_t value = *n;
    // The edit is given as a function that touches one field, so the rest of the configuration is
    // not overwritten with values from this tile's older snapshot.
    a->updatePatchClashConfig([value](ClashConfig& c) { c.mixedPort = value; });
  };
  t.delegate = std::move(d);
  return t;
}

Tile buildLocalDnsTile(const NetworkTileInputs& in, SettingsActions& actions) {
  Tile t;
  t.title = userMessage("useLocalDns", "Use local DNS");
  if (in.patch.tun.enable) {
    t.subtitle = userMessage("useLocalDnsTunUnsupported", "Not supported while TUN is on");
    // The missing callback is what disables the row: rowOf sees it, marks the row as not
    // interactive and gives it no tap. The switch shows off whatever useLocalDns holds, and that
    // stored choice is not altered, so it shows again once TUN is off.
    t.delegate = SwitchItemDelegate{false, {}};
    return t;
  }
  t.subtitle = userMessage(
      "useLocalDnsDesc",
      "Use the DNS provided by the current Wi-Fi or carrier, for networks that block encrypted "
      "DNS (such as some campus or office networks). The network operator can see the domains "
      "you visit while this is on; turn it off when you leave such a network.");
  SettingsActions* a = &actions;
  // The action returns a task; run starts it detached, so the callback returns without waiting for
  // the change to finish.
  t.delegate = SwitchItemDelegate{in.useLocalDns, [a](bool v) { run(a->setUseLocalDns(v)); }};
  return t;
}

SettingsListItem<Ipv6Mode> buildIpv6Tile(const NetworkTileInputs& in, SettingsActions& actions) {
  SettingsListItem<Ipv6Mode> t;
  // The mode is not stored as such but derived from two values: whether the user chose, and the
  // current IPv6 flag. The same flag also feeds the "currently on/off" part of the subtitle.
  const Ipv6Mode mode = currentIpv6Mode(in.ipv6UserChose, in.patch.ipv6);
  t.title = QStringLiteral("IPv6");
  t.subtitle = ipv6Subtitle(mode, in.patch.ipv6);
  SettingsActions* a = &actions;
  OptionsItemDelegate<Ipv6Mode> d;
  d.title = QStringLiteral("IPv6");
  d.options = {Ipv6Mode::auto_, Ipv6Mode::on, Ipv6Mode::off};
  d.optionLabel = [](const Ipv6Mode& m) { return ipv6ModeLabel(m); };
  d.value = mode;
  d.onChanged = [a](std::optional<Ipv6Mode> m) {
    // An empty choice starts nothing, so the mode stays as it was.
    if (m) run(a->pickIpv6Mode(*m));
  };
  t.delegate = std::move(d);
  return t;
}

SettingsListItem<QuicBlockMode> buildQuicTile(const NetworkTileInputs& in,
                                              SettingsActions& actions) {
  SettingsListItem<QuicBlockMode> t;
  const QString title = userMessage("blockQuic", "QUIC (UDP 443)");
  t.title = title;
  // The subtitle depends on the core mode as well, so it can change although the QUIC mode stays
  // the same.
  t.subtitle = quicSubtitle(in.patch.mode, in.quicMode, in.quicEffect);
  SettingsActions* a = &actions;
  OptionsItemDelegate<QuicBlockMode> d;
  d.title = title;
  d.options = {QuicBlockMode::block, QuicBlockMode::allow, QuicBlockMode::followProfile};
  d.optionLabel = [](const QuicBlockMode& m) { return quicModeLabel(m); };
  d.value = in.quicMode;
  d.onChanged = [a](std::optional<QuicBlockMode> m) {
    if (m) run(a->pickQuicMode(*m));
  };
  t.delegate = std::move(d);
  return t;
}

Tile buildLanSharingTile(const NetworkTileInputs& in, SettingsActions& actions) {
  Tile t;
  t.title = userMessage("lanSharing", "Share with LAN devices");
  t.subtitle = userMessage("lanSharingDesc",
                           "Allow other devices on the same network to use this proxy (allow-lan)");
  SettingsActions* a = &actions;
  t.delegate = SwitchItemDelegate{in.patch.allowLan, [a](bool v) { a->setLanSharing(v); }};
  return t;
}

Tile buildDomainSniffingTile(const NetworkTileInputs& in, SettingsActions& actions) {
  Tile t;
  t.title = userMessage("domainSniffing", "Domain Sniffing");
  t.subtitle = userMessage("domainSniffingDesc",
                           "Identifies sites from connections for more accurate routing. Usually "
                           "keep it on");
  SettingsActions* a = &actions;
  t.delegate = SwitchItemDelegate{in.patch.snifferEnable, [a](bool v) { a->setDomainSniffing(v); }};
  return t;
}

Tile buildTestUrlTile(const NetworkTileInputs& in, SettingsActions& actions) {
  Tile t;
  const QString title = userMessage("testUrl", "Test url");
  const QString url = QString::fromStdString(in.app.testUrl);
  t.title = title;
  t.subtitle = url;
  InputItemDelegate d;
  d.title = title;
  d.value = url;
  // The reset text is the built-in default, converted with its explicit length as in nameOf.
  d.resetText = QString::fromUtf8(kDefaultTestUrl.data(), qsizetype(kDefaultTestUrl.size()));
  d.validator = validateTestUrl;
  SettingsActions* a = &actions;
  d.onChanged = [a](std::optional<QString> text) {
    if (!text) return;
    // Stores the parser's trimmed result, not the raw text, so surrounding spaces do not reach the
    // settings. Text that fails the check is dropped.
    if (const std::optional<QString> url = parseTestUrl(*text)) a->setTestUrl(*url);
  };
  t.delegate = std::move(d);
  return t;
}

SettingsListItem<FindProcessMode> buildProcessMatchTile(const NetworkTileInputs& in,
                                                        SettingsActions& actions) {
  SettingsListItem<FindProcessMode> t;
  const QString title = userMessage("processMatch", "Process Match");
  t.title = title;
  t.subtitle = processMatchLabel(in.patch.findProcessMode);
  SettingsActions* a = &actions;
  OptionsItemDelegate<FindProcessMode> d;
  d.title = title;
  d.options = {FindProcessMode::strict, FindProcessMode::always, FindProcessMode::off};
  d.optionLabel = [](const FindProcessMode& m) { return processMatchLabel(m); };
  d.value = in.patch.findProcessMode;
  d.onChanged = [a](std::optional<FindProcessMode> m) {
    if (!m) return;
    // The value is taken out of the optional so that the edit function captures a plain copy and
    // does not depend on this callback's argument.
    const FindProcessMode mode = *m;
    a->updatePatchClashConfig([mode](ClashConfig& c) { c.findProcessMode = mode; });
  };
  t.delegate = std::move(d);
  return t;
}

SettingsListItem<TunStack> buildStackModeTile(const NetworkTileInputs& in,
                                              SettingsActions& actions) {
  SettingsListItem<TunStack> t;
  const QString title = userMessage("stackMode", "Stack mode");
  t.title = title;
  t.subtitle = stackLabel(in.patch.tun.stack);
  SettingsActions* a = &actions;
  OptionsItemDelegate<TunStack> d;
  d.title = title;
  // The list order is the order handed to the dialog; a stack left out here could still be stored
  // and shown in the subtitle, but not picked.
  d.options = {TunStack::gvisor, TunStack::system, TunStack::mixed, TunStack::mips};
  d.optionLabel = [](const TunStack& s) { return stackLabel(s); };
  d.value = in.patch.tun.stack;
  d.onChanged = [a](std::optional<TunStack> s) {
    if (!s) return;
    const TunStack stack = *s;
    a->updatePatchClashConfig([stack](ClashConfig& c) { c.tun.stack = stack; });
  };
  t.delegate = std::move(d);
  return t;
}

SettingsListItem<std::int64_t> buildMtuTile(const NetworkTileInputs& in, SettingsActions& actions) {
  SettingsListItem<std::int64_t> t;
  t.title = QStringLiteral("TUN MTU");
  t.subtitle = mtuSubtitle(in.patch.tun.mtu);
  SettingsActions* a = &actions;
  OptionsItemDelegate<std::int64_t> d;
  d.title = QStringLiteral("TUN MTU");
  d.options = kMtuOptions;
  d.optionLabel = [](const std::int64_t& m) { return mtuOptionLabel(m); };
  // The mapped value is used instead of the stored one so that the dialog has an entry to mark.
  d.value = mtuCurrentOption(in.patch.tun.mtu);
  d.onChanged = [a](std::optional<std::int64_t> m) {
    // The optional is passed on as it is, unlike in the other pickers, once it is known to hold a
    // value.
    if (m) run(a->pickTunMtu(m));
  };
  t.delegate = std::move(d);
  return t;
}

// ---- sections ----

std::vector<NetworkSection> buildNetworkSections(const NetworkTileInputs& in,
                                                 SettingsActions& actions,
                                                 const NetworkExtraRows& extra) {
  // Copies the rows, since extra is const and the caller may use it for the next build too. An
  // empty list adds nothing, which is how an optional row stays out.
  const auto append = [](std::vector<NetworkRow>& rows, const std::vector<NetworkRow>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
  };
  std::vector<NetworkSection> out;

  // Each section is filled completely and then moved into the result, so it must not be touched
  // after its push_back. The order of these blocks is the order of the sections.
  NetworkSection system{
      QStringLiteral("system"), userMessage("system", "System"), {}};
  system.rows.push_back(rowOf(QStringLiteral("systemProxy"), buildSystemProxyTile(in, actions)));
  system.rows.push_back(rowOf(QStringLiteral("proxyPort"), buildProxyPortTile(in, actions)));
  append(system.rows, extra.bypassDomain);
  out.push_back(std::move(system));

  // The caller's rows keep this order: the removal row directly under the TUN switch, then the DNS
  // tools.
  NetworkSection tun{QStringLiteral("tun"), userMessage("tun", "TUN"), {}};
  tun.rows.push_back(rowOf(QStringLiteral("tunMode"), buildTunTile(in, actions)));
  append(tun.rows, extra.tunRemoval);
  append(tun.rows, extra.dnsTools);
  out.push_back(std::move(tun));

  NetworkSection dns{QStringLiteral("dns"), QStringLiteral("DNS"), {}};
  // Unlike in the other sections, the caller's rows come first here, above the local DNS switch.
  append(dns.rows, extra.overseasDns);
  dns.rows.push_back(rowOf(QStringLiteral("useLocalDns"), buildLocalDnsTile(in, actions)));
  out.push_back(std::move(dns));

  NetworkSection network{QStringLiteral("network"), userMessage("network", "Network"), {}};
  network.rows.push_back(rowOf(QStringLiteral("ipv6"), buildIpv6Tile(in, actions)));
  network.rows.push_back(rowOf(QStringLiteral("quic"), buildQuicTile(in, actions)));
  out.push_back(std::move(network));

  NetworkSection advanced{QStringLiteral("advanced"), userMessage("advanced", "Advanced"), {}};
  advanced.rows.push_back(rowOf(QStringLiteral("lanSharing"), buildLanSharingTile(in, actions)));
  advanced.rows.push_back(
      rowOf(QStringLiteral("domainSniffing"), buildDomainSniffingTile(in, actions)));
  append(advanced.rows, extra.fakeIpExclude);
  // The last argument limits the subtitle to one line, because it is the address itself and can be
  // long. The other rows built here leave it at 0 and wrap in full.
  advanced.rows.push_back(rowOf(QStringLiteral("testUrl"), buildTestUrlTile(in, actions), 1));
  advanced.rows.push_back(
      rowOf(QStringLiteral("processMatch"), buildProcessMatchTile(in, actions)));
  advanced.rows.push_back(rowOf(QStringLiteral("stackMode"), buildStackModeTile(in, actions)));
  advanced.rows.push_back(rowOf(QStringLiteral("tunMtu"), buildMtuTile(in, actions)));
  out.push_back(std::move(advanced));
  return out;
}

}  // namespace vusk::screens::settings
