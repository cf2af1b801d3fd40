#pragma once

// The tiles of the network settings page: each one reads the values it shows from a snapshot of
// the settings, and hands every change to one of the settings actions. The validators and the
// subtitle texts are here too, so they can be checked without a scene.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/settings_list_items.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "models/enums.h"
#include "models/settings_sections.h"
#include "ui_kit/controls/kit_looks.h"

namespace vusk {
class SettingsActions;
}

namespace vusk::screens::settings {

// What the tiles show, read in one go from the settings document and the process-wide values.
struct NetworkTileInputs {
  ClashConfig patch;
  NetworkProps network;
  AppSettingProps app;
  bool tunShown = false;  // the value every TUN switch of the app shows
  bool useLocalDns = false;
  bool ipv6UserChose = false;
  QuicBlockMode quicMode = QuicBlockMode::block;
  std::optional<QuicEffective> quicEffect;  // none until the builder ran with the current mode
  bool operator==(const NetworkTileInputs&) const = default;
};

// ---- validators ----

// The trimmed decimal number when it is 1..65535, else none.
std::optional<int> parseProxyPort(const std::optional<QString>& text);
// None when acceptable, else "Port must be a number between 1–65535".
std::optional<QString> validateProxyPort(const QString& text);
// The trimmed text when it is an http or https address with a host, else none.
std::optional<QString> parseTestUrl(const QString& text);
std::optional<QString> validateTestUrl(const QString& text);

// ---- texts ----

QString ipv6ModeLabel(Ipv6Mode mode);
// The mode's label, " · " and its description ("currently on/off" in brackets for auto).
QString ipv6Subtitle(Ipv6Mode mode, bool ipv6On);
QString quicModeLabel(QuicBlockMode mode);
// Whether and how QUIC is blocked now (first matching row of the status table).
QString quicStatusText(Mode coreMode, QuicBlockMode quicMode, std::optional<QuicEffective> effect);
QString quicSubtitle(Mode coreMode, QuicBlockMode quicMode, std::optional<QuicEffective> effect);
QString processMatchLabel(FindProcessMode mode);
QString stackLabel(TunStack stack);
// "9000（default）" for 9000, the number alone otherwise.
QString mtuSubtitle(std::int64_t mtu);
QString mtuOptionLabel(std::int64_t mtu);
inline const std::vector<std::int64_t> kMtuOptions = {9000, 1500, 1400};
// The option shown as current: the stored value when offered, else 9000.
std::int64_t mtuCurrentOption(std::int64_t stored);

// ---- tiles ----

// The tiles' writes. Every change goes to the settings actions; the tiles hold nothing.
using Tile = SettingsListItem<QString>;

Tile buildSystemProxyTile(const NetworkTileInputs& in, SettingsActions& actions);
Tile buildTunTile(const NetworkTileInputs& in, SettingsActions& actions);
Tile buildProxyPortTile(const NetworkTileInputs& in, SettingsActions& actions);
Tile buildLocalDnsTile(const NetworkTileInputs& in, SettingsActions& actions);
SettingsListItem<Ipv6Mode> buildIpv6Tile(const NetworkTileInputs& in, SettingsActions& actions);
SettingsListItem<QuicBlockMode> buildQuicTile(const NetworkTileInputs& in,
                                              SettingsActions& actions);
Tile buildLanSharingTile(const NetworkTileInputs& in, SettingsActions& actions);
Tile buildDomainSniffingTile(const NetworkTileInputs& in, SettingsActions& actions);
Tile buildTestUrlTile(const NetworkTileInputs& in, SettingsActions& actions);
SettingsListItem<FindProcessMode> buildProcessMatchTile(const NetworkTileInputs& in,
                                                        SettingsActions& actions);
SettingsListItem<TunStack> buildStackModeTile(const NetworkTileInputs& in,
                                              SettingsActions& actions);
SettingsListItem<std::int64_t> buildMtuTile(const NetworkTileInputs& in, SettingsActions& actions);

// One row as the page's list draws it, whatever the type of its choices.
struct NetworkRow {
  QString key;  // names the row for tests and the views' objectNames
  QString title;
  QString subtitle;
  QString kind;  // the settings row kind: "switch", "options", "input", "subPage", "plain"
  bool checked = false;
  bool interactive = true;                 // false: a switch shown as given, taps ignored
  int subtitleMaxLines = 0;                // 0: wrapped in full
  std::function<QCoro::Task<void>()> tap;  // opens the row's dialog or flips its switch
  // Another module's row (the list editors, the DNS and removal tiles) drawn by its own view.
  QString viewUrl;
  QObject* viewModel = nullptr;
  // The leading icon's stock name (mapped by the skin's icon set); empty: none.
  QString icon;
  // A round colour swatch at the end of the row ("#RRGGBB"); empty: none.
  QString swatch;
  // The row's action runs: a small progress ring leads in place of the icon.
  bool busy = false;
};

template <typename T>
NetworkRow rowOf(QString key, SettingsListItem<T> item, int subtitleMaxLines = 0);

// A section of the page: its title and rows; a section without rows is not shown in either
// section form.
struct NetworkSection {
  QString key;
  QString title;
  std::vector<NetworkRow> rows;
};

// Rows the page takes from other tiles, placed in their sections (empty: not shown).
struct NetworkExtraRows {
  std::vector<NetworkRow> bypassDomain;   // System, after Proxy port
  std::vector<NetworkRow> tunRemoval;     // TUN, after TUN mode
  std::vector<NetworkRow> overseasDns;    // DNS, before Use local DNS
  std::vector<NetworkRow> fakeIpExclude;  // Advanced, after Domain Sniffing
  std::vector<NetworkRow> dnsTools;       // TUN, after the removal tile
};

// The five sections in order: System, TUN, DNS, Network, Advanced.
std::vector<NetworkSection> buildNetworkSections(const NetworkTileInputs& in,
                                                 SettingsActions& actions,
                                                 const NetworkExtraRows& extra = {});

// ---- template ----

namespace detail {
template <typename T>
QCoro::Task<void> tapShared(std::shared_ptr<SettingsListItem<T>> item) {
  co_await item->tap();
}
}  // namespace detail

template <typename T>
NetworkRow rowOf(QString key, SettingsListItem<T> item, int subtitleMaxLines) {
  using Item = SettingsListItem<T>;
  NetworkRow row;
  row.key = std::move(key);
  row.title = item.title;
  row.subtitle = item.subtitle.value_or(QString());
  row.subtitleMaxLines = subtitleMaxLines;
  const auto& d = item.delegate;
  row.kind = ui::toString(ui::settingsRowKindOf(item));
  if (const auto* s = std::get_if<SwitchItemDelegate>(&d)) {
    row.checked = s->value;
    row.interactive = static_cast<bool>(s->onChanged);
  }
  auto shared = std::make_shared<Item>(std::move(item));
  if (row.interactive) row.tap = [shared] { return detail::tapShared<T>(shared); };
  return row;
}

}  // namespace vusk::screens::settings
