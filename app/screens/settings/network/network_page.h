#pragma once

// The network settings page: five sections of tiles (System, TUN, DNS, Network, Advanced) over
// the settings document and the process-wide network values, and the Reset action in the page
// scaffold's title bar. The page keeps nothing of its own: it rebuilds its rows whenever a value
// they show changes, and every change goes through the settings actions it creates with its own
// dialog hooks.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/controller_seams.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "models/record.h"
#include "screens/settings/network/network_tiles.h"
#include "settings_actions/settings_actions.h"

namespace vusk {
class HelperClient;
class TunHelperFlow;
}  // namespace vusk
namespace vusk::ui {
class PageScaffoldState;
}

namespace vusk::screens::settings {

// The sections as the page's list shows them; always the five, a section without rows hidden.
class NetworkSectionList : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { KeyRole = Qt::UserRole + 1, TitleRole, ShownRole, RowsRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  // Takes the new sections; only sections whose rows changed are announced.
  void update(const std::vector<NetworkSection>& sections);

 private:
  struct Shown {
    QString key, title;
    QVariantList rows;
  };
  std::vector<Shown> shown_;
};

// What the page needs from the client. The hooks are the app's settings hooks; the page fills
// the dialog ones (reset confirm, custom DNS prompt) with its own.
struct NetworkPageParts {
  state::Container& container;
  PreferencesStore& prefs;
  Clock& clock;
  SettingsControl& controller;
  ControllerSource core;
  SettingsActionHooks hooks;
  // The configuration builder's last QUIC status (none until it ran with the current mode).
  std::function<std::optional<QuicEffective>()> quicEffect;
  // The DNS section of the running core's configuration (none: no core runs), read when the
  // page opens.
  std::function<std::optional<Json>()> runningDns;
  // The helper service's removal flow; without both there is no removal tile.
  TunHelperFlow* tunFlow = nullptr;
  HelperClient* helper = nullptr;
  // The DNS-tools view the TUN section shows after its tiles: its QML and the maker of its model
  // (one per visit of the page); either empty: the section shows none.
  QString dnsToolsView = {};
  std::function<std::unique_ptr<QObject>()> makeDnsTools = {};
};

class DnsUpstreamTile;
class BypassDomainTile;
class FakeIpExcludeTile;
class TunRemovalTile;

class NetworkSettingsPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QAbstractListModel* sections READ sections CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString resetText READ resetText CONSTANT)
  // The skin's grouped section form (the rows of a section in one card).
  Q_PROPERTY(bool grouped READ grouped NOTIFY rowsChanged)
  Q_PROPERTY(int revision READ revision NOTIFY rowsChanged)
 public:
  explicit NetworkSettingsPageModel(NetworkPageParts parts, QObject* parent = nullptr);
  ~NetworkSettingsPageModel() override;

  QAbstractListModel* sections() { return &sections_; }
  QString title() const;
  QString resetText() const;
  bool grouped() const;
  int revision() const { return revision_; }

  // The rows as built last (tests and the gallery read them).
  const std::vector<NetworkSection>& builtSections() const { return built_; }
  const NetworkRow* row(const QString& key) const;
  SettingsActions& actions() { return *actions_; }
  const NetworkTileInputs& inputs() const { return inputs_; }

  // Puts other rows in place of the tile rows the page made itself and rebuilds with them
  // (tests set stand-in views here).
  void setExtraRows(NetworkExtraRows extra);

  // A tap on a row: its dialog or its switch, started once the caller's event has been handled.
  // Unknown keys and disabled rows do nothing.
  Q_INVOKABLE void tapRow(const QString& key);
  // The title bar's Reset: asks, then resets the VPN settings and the TUN section.
  Q_INVOKABLE void reset();
  // Puts the Reset action into the enclosing page scaffold (none: nothing); the page calls it
  // after each build.
  Q_INVOKABLE void attachScaffold(QQuickItem* pageItem, const QVariantList& actions);
  // Reads every watched value again (after a change this page does not hear of, e.g. the QUIC
  // status of a new build).
  Q_INVOKABLE void refresh();

  // The tap's task, for callers that wait for it.
  QCoro::Task<void> tapRowAndWait(const QString& key);

 signals:
  void rowsChanged();

 private:
  NetworkTileInputs readInputs() const;
  void rebuild(bool force = false);

  NetworkPageParts parts_;
  // Shared with the rows' taps: a dialog still open when the page goes keeps them usable.
  std::shared_ptr<SettingsActions> actions_;
  NetworkSectionList sections_;
  std::vector<NetworkSection> built_;
  NetworkTileInputs inputs_;
  NetworkExtraRows extra_;
  bool built_once_ = false;
  int revision_ = 0;
  std::vector<state::Subscription> subs_;
  std::vector<std::function<void()>> unlisten_;
  // Shared with their rows' taps, which may outlive the page while a dialog is open.
  std::shared_ptr<DnsUpstreamTile> dnsTile_;
  std::unique_ptr<BypassDomainTile> bypassTile_;
  std::unique_ptr<FakeIpExcludeTile> fakeIpTile_;
  std::shared_ptr<TunRemovalTile> removalTile_;
  std::unique_ptr<QObject> dnsTools_;
  QPointer<ui::PageScaffoldState> scaffold_;
  QVariantList scaffoldActions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::settings
