/*
 * Shows the overseas DNS choice as one settings row and lets the user change it. The row's text is
 * put together from three single-key settings, read anew at each call, and a change to one of them
 * makes the tile emit changed() so that its view reads the text again. A tap runs choose(), which
 * shows the picker and hands the chosen mode to the settings actions; the tile itself stores
 * nothing. The address check and its prompt are free functions, so they work without a tile.
 */
#include "screens/settings/network/dns_upstream_tile.h"

#include "core_config/dns_rewrites.h"
#include "foundation/single_key_settings.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "settings_actions/settings_actions.h"

namespace vusk::screens::settings {

namespace {
// The order here is the order of the choices in both item() and choose(); a new mode has to be
// added here as well as to the label switch.
constexpr DnsUpstreamMode kModes[] = {DnsUpstreamMode::auto_, DnsUpstreamMode::cloudflare,
                                      DnsUpstreamMode::google, DnsUpstreamMode::quad9,
                                      DnsUpstreamMode::custom};
}  // namespace

QString dnsUpstreamLabel(DnsUpstreamMode mode) {
  switch (mode) {
    case DnsUpstreamMode::auto_:
      return userMessage("dnsUpstreamAuto", "Auto (recommended)");
    case DnsUpstreamMode::cloudflare:
      return QStringLiteral("Cloudflare");
    case DnsUpstreamMode::google:
      return QStringLiteral("Google");
    case DnsUpstreamMode::quad9:
      return QStringLiteral("Quad9");
    case DnsUpstreamMode::custom:
      // Leaves the switch for the return below, which also covers a value outside the enumeration.
      break;
  }
  return userMessage("dnsUpstreamCustom", "Custom");
}

QString dnsUpstreamDescription(DnsUpstreamMode mode, const QString& customAddress) {
  const QString viaProxy = userMessage(
      "dnsUpstreamViaProxy",
      "Only for overseas domains, queried through the proxy; domestic resolution unchanged");
  if (mode == DnsUpstreamMode::auto_)
    return userMessage("dnsUpstreamAutoDesc", "Use the subscription's own DNS");
  if (mode == DnsUpstreamMode::custom) return customAddress + QStringLiteral(" · ") + viaProxy;
  return viaProxy;
}

QString dnsUpstreamSubtitle(DnsUpstreamMode mode, const QString& customAddress, bool useLocalDns) {
  QString text =
      dnsUpstreamLabel(mode) + QStringLiteral(" · ") + dnsUpstreamDescription(mode, customAddress);
  if (useLocalDns)
    text += u'\n' +
            userMessage("dnsUpstreamLocalOverride", "\"Use local DNS\" is on and takes precedence");
  return text;
}

std::optional<QString> customDnsUpstreamError(const QString& text) {
  // Only whether the address can be normalised counts here; the normalised form is dropped, so the
  // dialog's text stays as typed.
  if (normalizeDnsServerUrl(text.toStdString())) return std::nullopt;
  return userMessage("dnsUpstreamCustomInvalid",
                     "Enter an IP address (e.g. 8.8.8.8), an HTTPS address ending in /dns-query, "
                     "or a tls:// address. Encrypted addresses are recommended: plain IP "
                     "answers may be poisoned");
}

// `current` is taken by value because the coroutine outlives the call: a reference could dangle
// while the dialog is open.
QCoro::Task<std::optional<QString>> promptCustomDnsUpstream(QString current) {
  const QString title = userMessage("dnsUpstreamCustom", "Custom");
  QCoro::Task<std::optional<QString>> asking =
      showTextInputDialog(title, current, QString(), QString(), &customDnsUpstreamError);
  co_return co_await std::move(asking);
}

DnsUpstreamTile::DnsUpstreamTile(SettingsActions& actions, QObject* parent)
    : QObject(parent), actions_(&actions) {
  // The listeners capture the tile, so their ids are kept for the destructor; a listener left
  // behind would call into a destroyed object.
  modeWatch_ = dnsUpstreamModeSetting().listen([this](const DnsUpstreamMode&) { emit changed(); });
  customWatch_ = dnsUpstreamCustomSetting().listen([this](const QString&) { emit changed(); });
  localWatch_ = useLocalDnsSetting().listen([this](const bool&) { emit changed(); });
}

DnsUpstreamTile::~DnsUpstreamTile() {
  dnsUpstreamModeSetting().unlisten(modeWatch_);
  dnsUpstreamCustomSetting().unlisten(customWatch_);
  useLocalDnsSetting().unlisten(localWatch_);
}

QString DnsUpstreamTile::title() const { return userMessage("dnsUpstream", "Overseas DNS"); }

QString DnsUpstreamTile::subtitle() const {
  return dnsUpstreamSubtitle(dnsUpstreamModeSetting().value(), dnsUpstreamCustomSetting().value(),
                             useLocalDnsSetting().value());
}

SettingsListItem<DnsUpstreamMode> DnsUpstreamTile::item() const {
  SettingsActions* actions = actions_;
  OptionsItemDelegate<DnsUpstreamMode> options;
  options.title = title();
  options.options.assign(std::begin(kModes), std::end(kModes));
  options.optionLabel = [](const DnsUpstreamMode& m) { return dnsUpstreamLabel(m); };
  // A snapshot: after the mode changes, item() must be called again to get a row with the new
  // selection.
  options.value = dnsUpstreamModeSetting().value();
  // The actions outlive every tile: a choice made after the tile went is still applied.
  options.onChanged = [actions](std::optional<DnsUpstreamMode> mode) {
    // An empty value means no choice was made, and the stored mode stays.
    if (mode) startDetached(actions->pickDnsUpstream(*mode));
  };
  SettingsListItem<DnsUpstreamMode> row;
  row.title = title();
  row.subtitle = subtitle();
  row.delegate = std::move(options);
  return row;
}

QCoro::Task<void> DnsUpstreamTile::choose() {
  // Nothing of the tile is used once the dialog is open: it may go while the user chooses.
  SettingsActions* actions = actions_;
  // Title and current mode are read before the first wait, and the dialog lives in the coroutine's
  // own frame until the choice is applied.
  const OptionPickerDialog<DnsUpstreamMode> dialog{
      title(), std::vector<DnsUpstreamMode>(std::begin(kModes), std::end(kModes)),
      [](const DnsUpstreamMode& m) { return dnsUpstreamLabel(m); },
      dnsUpstreamModeSetting().value()};
  QCoro::Task<std::optional<DnsUpstreamMode>> picking = dialog.show();
  const std::optional<DnsUpstreamMode> mode = co_await std::move(picking);
  // Dismissed: nothing is applied.
  if (!mode) co_return;
  QCoro::Task<void> applying = actions->pickDnsUpstream(*mode);
  co_await std::move(applying);
}

void DnsUpstreamTile::tap() { startDetached(choose()); }

}  // namespace vusk::screens::settings
