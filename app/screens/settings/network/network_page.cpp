/*
 * Builds the network settings page as sections of rows and keeps them in step with the stored
 * settings. Listeners on the state container and the single-key settings call rebuild(), which
 * takes a snapshot of the inputs, stops if nothing differs, and otherwise builds the rows anew and
 * passes them to the section list the view reads. Taps come back from the view as a row key, which
 * is looked up in the rows built last. The page owns the settings actions and the tiles; rows
 * point at these, so the destructor stops the listeners first, then drops the rows.
 */
#include "screens/settings/network/network_page.h"

#include "foundation/single_key_settings.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "screens/settings/network/bypass_domain_tile.h"
#include "screens/settings/network/dns_upstream_tile.h"
#include "screens/settings/network/fake_ip_exclude_tile.h"
#include "screens/settings/network/tun_removal_tile.h"
#include "state/app_holders.h"
#include "state/tun_switch.h"
#include "ui_kit/controls/page_scaffold.h"
#include "ui_kit/theme/skin.h"

namespace vusk::screens::settings {

namespace {

// The tap function is left out, as the view taps by key through tapRow(). These maps are also what
// update() compares, so a field missing here would change without the view being told.
QVariantMap rowMap(const NetworkRow& r) {
  return {{QStringLiteral("key"), r.key},
          {QStringLiteral("title"), r.title},
          {QStringLiteral("subtitle"), r.subtitle},
          {QStringLiteral("kind"), r.kind},
          {QStringLiteral("checked"), r.checked},
          {QStringLiteral("interactive"), r.interactive},
          {QStringLiteral("subtitleMaxLines"), r.subtitleMaxLines},
          {QStringLiteral("viewUrl"), r.viewUrl},
          {QStringLiteral("viewModel"), QVariant::fromValue(r.viewModel)},
          {QStringLiteral("icon"), r.icon},
          {QStringLiteral("swatch"), r.swatch},
          {QStringLiteral("busy"), r.busy}};
}

// The page's own reset question, on the root navigator.
QCoro::Task<bool> askResetNetwork() {
  const DialogText body{userMessage("resetTip", "Make sure to reset")};
  const QString title = userMessage("reset", "Reset");
  QCoro::Task<std::optional<bool>> asking = showConfirmDialog(body, title);
  const std::optional<bool> answer = co_await std::move(asking);
  // A dialog closed without an answer counts as no.
  co_return answer.value_or(false);
}

QString tileView(const char* file) {
  // "DnsUpstreamTile.qml" becomes "qrc:/Vusk/Screens/Settings/qml/DnsUpstreamTile.qml".
  return QStringLiteral("qrc:/Vusk/Screens/Settings/qml/") + QLatin1String(file);
}

// A row drawn by another tile's own view over that tile.
template <typename Tile>
NetworkRow tileRow(const char* key, const char* view, Tile* tile) {
  NetworkRow r;
  r.key = QString::fromLatin1(key);
  // The texts are copies taken now; a view that reads them from viewModel gets the tile's current
  // ones.
  r.title = tile->title();
  r.subtitle = tile->subtitle();
  r.kind = tile->kind();
  r.viewUrl = tileView(view);
  r.viewModel = tile;
  return r;
}

// Gives the plain tap() the task form a row's tap needs. The task ends as soon as tap() returns,
// and the shared pointer taken by value keeps the tile alive until then.
QCoro::Task<void> tapRemoval(std::shared_ptr<TunRemovalTile> tile) {
  tile->tap();
  co_return;
}

template <typename T>
std::function<void()> listenSetting(SettingHolder<T>& holder, std::function<void()> changed) {
  const int id = holder.listen([changed](const T&) { changed(); });
  SettingHolder<T>* h = &holder;
  // The returned function hides the value type, so listeners on settings of different types can be
  // kept in one list. The holder must still exist when it is called.
  return [h, id] { h->unlisten(id); };
}

}  // namespace

// ---- the sections' list ----

int NetworkSectionList::rowCount(const QModelIndex& parent) const {
  // A flat list: a row has no children.
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant NetworkSectionList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Shown& s = shown_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case KeyRole:
      return s.key;
    case TitleRole:
      return s.title;
    case ShownRole:
      // A section without rows keeps its place in the model and is only reported as not shown, so
      // the indexes of the others do not move.
      return !s.rows.isEmpty();
    case RowsRole:
      return s.rows;
    default:
      return {};
  }
}

QHash<int, QByteArray> NetworkSectionList::roleNames() const {
  return {{KeyRole, "sectionKey"},
          {TitleRole, "sectionTitle"},
          {ShownRole, "sectionShown"},
          {RowsRole, "sectionRows"}};
}

void NetworkSectionList::update(const std::vector<NetworkSection>& sections) {
  std::vector<Shown> next;
  next.reserve(sections.size());
  for (const NetworkSection& s : sections) {
    QVariantList rows;
    for (const NetworkRow& r : s.rows) rows << rowMap(r);
    next.push_back({s.key, s.title, rows});
  }
  // A different number of sections cannot be matched by position, so the whole model is reset.
  if (next.size() != shown_.size()) {
    beginResetModel();
    shown_ = std::move(next);
    endResetModel();
    return;
  }
  for (std::size_t i = 0; i < next.size(); ++i) {
    Shown& old = shown_[i];
    // Unchanged sections send no signal, which spares the view from drawing them again. If only
    // the second of three sections differs, a single dataChanged goes out, for index 1.
    if (old.key == next[i].key && old.title == next[i].title && old.rows == next[i].rows) continue;
    old = std::move(next[i]);
    const QModelIndex at = index(static_cast<int>(i));
    emit dataChanged(at, at);
  }
}

// ---- the page ----

NetworkSettingsPageModel::NetworkSettingsPageModel(NetworkPageParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
  // A copy, so the caller's other hooks stay in force and just the two dialogs below are replaced
  // by the page's own.
  SettingsActionHooks hooks = parts_.hooks;
  hooks.confirmReset = [] { return askResetNetwork(); };
  hooks.promptCustomDnsUpstream = [](QString current) {
    return promptCustomDnsUpstream(std::move(current));
  };
  actions_ = std::make_shared<SettingsActions>(parts_.container, parts_.prefs, parts_.clock,
                                               parts_.controller, parts_.core, std::move(hooks));

  // The tiles of the lists, the overseas DNS and the TUN component removal.
  dnsTile_ = std::make_shared<DnsUpstreamTile>(*actions_);
  bypassTile_ = std::make_unique<BypassDomainTile>(*actions_, parts_.container);
  // Asked once, here. Without a source for the running DNS section the tile gets none and treats
  // the effect as unknown.
  fakeIpTile_ = std::make_unique<FakeIpExcludeTile>(
      *actions_, parts_.runningDns ? parts_.runningDns() : std::nullopt);
  // The removal row exists only when both the flow and the helper are supplied.
  if (parts_.tunFlow && parts_.helper)
    removalTile_ = std::make_shared<TunRemovalTile>(*parts_.tunFlow, *parts_.helper);
  NetworkRow dns = tileRow("overseasDns", "DnsUpstreamTile.qml", dnsTile_.get());
  // choose() rather than tap(): its task ends after the choice has been applied, so
  // tapRowAndWait() really waits for the outcome.
  dns.tap = [tile = dnsTile_] { return tile->choose(); };
  extra_.overseasDns = {dns};
  extra_.bypassDomain = {tileRow("bypassDomain", "BypassDomainTile.qml", bypassTile_.get())};
  extra_.fakeIpExclude = {tileRow("fakeIpExclude", "FakeIpExcludeTile.qml", fakeIpTile_.get())};
  if (removalTile_) {
    NetworkRow removal = tileRow("tunRemoval", "TunRemovalTile.qml", removalTile_.get());
    removal.tap = [tile = removalTile_] { return tapRemoval(tile); };
    extra_.tunRemoval = {removal};
  }
  if (!parts_.dnsToolsView.isEmpty() && parts_.makeDnsTools) dnsTools_ = parts_.makeDnsTools();
  // Checked again because the factory may return nothing, and then there is no row.
  if (dnsTools_) {
    // Drawn by its own view over its own model; the row itself takes no tap.
    NetworkRow tools;
    tools.key = QStringLiteral("dnsTools");
    tools.title = userMessage("dnsQuery", "DNS Query");
    tools.kind = QStringLiteral("plain");
    tools.interactive = false;
    tools.viewUrl = parts_.dnsToolsView;
    tools.viewModel = dnsTools_.get();
    extra_.dnsTools = {tools};
  }

  state::Container& c = parts_.container;
  // Captures the page itself, so each listener it is given to must be stopped before the page is
  // gone.
  const auto changed = [this] { rebuild(); };
  subs_.push_back(c.holder(holders::patchClashConfigProvider)
                      .listen([changed](const ClashConfig&, const ClashConfig&) { changed(); }));
  subs_.push_back(c.holder(holders::networkSettingProvider)
                      .listen([changed](const NetworkProps&, const NetworkProps&) { changed(); }));
  subs_.push_back(
      c.holder(holders::appSettingProvider)
          .listen([changed](const AppSettingProps&, const AppSettingProps&) { changed(); }));
  subs_.push_back(
      c.holder(holders::tunSwitchValueProvider).listen([changed](const bool&, const bool&) {
        changed();
      }));
  unlisten_.push_back(listenSetting(useLocalDnsSetting(), changed));
  unlisten_.push_back(listenSetting(ipv6UserChoiceSetting(), changed));
  unlisten_.push_back(listenSetting(quicModeSetting(), changed));
  rebuild(true);
}

NetworkSettingsPageModel::~NetworkSettingsPageModel() {
  *alive_ = false;
  // These settings are not owned by the page; a listener left on them would call rebuild() on a
  // destroyed object.
  for (auto& stop : unlisten_) stop();
  subs_.clear();
  // The rows point at the tiles: they go first.
  built_.clear();
  extra_ = {};
}

QString NetworkSettingsPageModel::title() const {
  return userMessage("basicConfig", "Network settings");
}

QString NetworkSettingsPageModel::resetText() const { return userMessage("reset", "Reset"); }

bool NetworkSettingsPageModel::grouped() const {
  return ui::activeSkin().iconStyle != ui::SkinIconStyle::none;
}

NetworkTileInputs NetworkSettingsPageModel::readInputs() const {
  state::Container& c = parts_.container;
  // What the rows show must be read here: a value left out would not count as a change in
  // rebuild(), and the rows would go stale.
  NetworkTileInputs in;
  in.patch = c.read(holders::patchClashConfigProvider);
  in.network = c.read(holders::networkSettingProvider);
  in.app = c.read(holders::appSettingProvider);
  in.tunShown = c.read(holders::tunSwitchValueProvider);
  in.useLocalDns = useLocalDnsSetting().value();
  in.ipv6UserChose = ipv6UserChoiceSetting().value();
  in.quicMode = quicModeSetting().value();
  // No listener follows this value; a change in it is picked up at the next rebuild() or
  // refresh(). Without a source the field keeps its default.
  if (parts_.quicEffect) in.quicEffect = parts_.quicEffect();
  return in;
}

void NetworkSettingsPageModel::rebuild(bool force) {
  NetworkTileInputs next = readInputs();
  // Several listeners may fire for one change; after the first has rebuilt the rows, the others
  // find equal inputs and stop here.
  if (!force && built_once_ && next == inputs_) return;
  inputs_ = std::move(next);
  built_once_ = true;
  built_ = buildNetworkSections(inputs_, *actions_, extra_);
  for (NetworkSection& s : built_)
    for (NetworkRow& r : s.rows)
      if (r.tap) r.tap = [tap = std::move(r.tap), keep = actions_] { return tap(); };
  // The list is updated before the revision and the signal, so a handler of rowsChanged already
  // finds the new rows.
  sections_.update(built_);
  ++revision_;
  emit rowsChanged();
  // The title bar's action is put in place again after every build.
  if (scaffold_) ui::setPageActions(*scaffold_, scaffoldActions_);
}

void NetworkSettingsPageModel::refresh() { rebuild(); }

void NetworkSettingsPageModel::setExtraRows(NetworkExtraRows extra) {
  extra_ = std::move(extra);
  // Forced, because the extra rows are not part of the compared inputs and the change would
  // otherwise be skipped.
  rebuild(true);
}

// The pointer is valid only until the next rebuild(), which replaces built_; do not keep it across
// a wait.
const NetworkRow* NetworkSettingsPageModel::row(const QString& key) const {
  for (const NetworkSection& s : built_)
    for (const NetworkRow& r : s.rows)
      if (r.key == key) return &r;
  return nullptr;
}

QCoro::Task<void> NetworkSettingsPageModel::tapRowAndWait(const QString& key) {
  const NetworkRow* r = row(key);
  // An unknown key or a row without a tap, such as the DNS tools row made above, ends quietly.
  if (!r || !r->tap) co_return;
  // The row may be rebuilt while its dialog is open: the tap owns what it needs.
  const std::function<QCoro::Task<void>()> tap = r->tap;
  QCoro::Task<void> tapping = tap();
  co_await std::move(tapping);
}

void NetworkSettingsPageModel::tapRow(const QString& key) {
  // After the view's handler has returned: the change rebuilds the rows, the tapped one too.
  QPointer<NetworkSettingsPageModel> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, key] {
        if (self) startDetached(self->tapRowAndWait(key));
      },
      Qt::QueuedConnection);
}

void NetworkSettingsPageModel::reset() { startDetached(actions_->resetNetwork()); }

void NetworkSettingsPageModel::attachScaffold(QQuickItem* pageItem, const QVariantList& actions) {
  ui::PageScaffoldState* found = ui::findPageScaffold(pageItem);
  // Without a scaffold, one found earlier and its actions stay as they were.
  if (!found) return;
  // Remembered so that rebuild() can set the same actions again.
  scaffold_ = found;
  scaffoldActions_ = actions;
  ui::setPageActions(*found, actions);
}

}  // namespace vusk::screens::settings
