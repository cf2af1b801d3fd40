#pragma once

// The settings page (the tools page): General, Network, Core / Diagnostics and About over the
// app's state. It keeps nothing of its own; it rebuilds its rows when a watched value changes
// and after each tap, and every change goes through the settings actions it creates.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "core/controller_seams.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "screens/settings/general/general_tiles.h"
#include "screens/settings/network/network_page.h"
#include "settings_actions/settings_actions.h"

namespace vusk::screens::settings {

struct SettingsPageParts {
  state::Container& container;
  PreferencesStore& prefs;
  Clock& clock;
  SettingsControl& controller;
  ControllerSource core;
  SettingsActionHooks hooks;
  SettingsPageOpeners openers;
  QString version;
  // The app's settings actions, whose busy flags (update check, routing data, log export) live
  // as long as the process; null: the page makes its own over the parts above.
  SettingsActions* sharedActions = nullptr;
};

class SettingsPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QAbstractListModel* sections READ sections CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool grouped READ grouped NOTIFY rowsChanged)
  // Space kept below the last section: the shell's bottom inset plus 20. The page opens above
  // the main shell, where no bar publishes an inset, so that is 20.
  Q_PROPERTY(int bottomSpace READ bottomSpace CONSTANT)
 public:
  explicit SettingsPageModel(SettingsPageParts parts, QObject* parent = nullptr);
  ~SettingsPageModel() override;

  QAbstractListModel* sections() { return &sections_; }
  QString title() const;
  bool grouped() const;
  int bottomSpace() const { return 20; }

  const std::vector<NetworkSection>& builtSections() const { return built_; }
  const NetworkRow* row(const QString& key) const;
  // The row keys of a section, in order.
  QStringList rowKeys(const QString& section) const;
  SettingsActions& actions() { return *actions_; }

  Q_INVOKABLE void tapRow(const QString& key);
  Q_INVOKABLE void refresh() { rebuild(); }
  QCoro::Task<void> tapRowAndWait(const QString& key);

 signals:
  void rowsChanged();

 private:
  GeneralTileInputs readInputs() const;
  void rebuild(bool force = false);

  SettingsPageParts parts_;
  std::shared_ptr<SettingsActions> actions_;
  NetworkSectionList sections_;
  std::vector<NetworkSection> built_;
  GeneralTileInputs inputs_;
  bool builtOnce_ = false;
  std::vector<state::Subscription> subs_;
  std::vector<std::function<void()>> unlisten_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::settings
