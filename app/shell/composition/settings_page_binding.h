#pragma once

// The settings page in the app: the user centre's "Tool Settings" pushes the page titled
// "Tools" on the shell's page stack, and its tiles push the network settings page and the tool
// pages the same way, each in a scaffold with its title and a back button. The choice dialogs,
// the colour picker and the confirmations go on the root navigator.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/controller_seams.h"
#include "core/override_editor.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "models/enums.h"
#include "models/settings_sections.h"
#include "settings_actions/settings_actions.h"

namespace vusk {
class GlobalAppState;
class HelperClient;
class TunHelperFlow;
namespace panel_api {
class DiagnosticExporter;
}
namespace screens::tools {
struct DnsToolSources;
class DnsToolsViews;
}  // namespace screens::tools
namespace ui {
class RootNavigatorState;
}
}  // namespace vusk

namespace vusk::shell {

class ControllerGraph;
class ShellPageStack;

// What the DNS-tools view reads of the running core: its controller, the fake-ip range of its
// DNS block and the machine's addresses inside it (none of them without a graph), and the
// browser for the leak test.
screens::tools::DnsToolSources dnsToolSources(ControllerSource core, ControllerGraph* graph);

// One pushed page: its title bar's text and the body drawn under it with its model. The title is
// read again when the language changes.
class ToolPageEntry : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY titleChanged)
  Q_PROPERTY(QUrl bodyView READ bodyView CONSTANT)
  Q_PROPERTY(QObject* body READ body CONSTANT)
  // Set on the body as it is made (besides "model").
  Q_PROPERTY(QVariantMap bodyProperties READ bodyProperties CONSTANT)
 public:
  ToolPageEntry(std::function<QString()> title, QUrl bodyView, std::unique_ptr<QObject> body,
                QVariantMap bodyProperties = {});
  ~ToolPageEntry() override;

  QString title() const { return title_ ? title_() : QString(); }
  QUrl bodyView() const { return bodyView_; }
  QObject* body() const { return body_.get(); }
  QVariantMap bodyProperties() const { return properties_; }

 signals:
  void titleChanged();

 private:
  std::function<QString()> title_;
  QUrl bodyView_;
  std::unique_ptr<QObject> body_;
  QVariantMap properties_;
};

struct SettingsPageBindingParts {
  Clock& clock;
  state::Container& container;
  PreferencesStore& prefs;
  SettingsControl& controller;
  ControllerSource core;
  // The app's settings hooks (update check, brand colour, routing data, ...).
  const SettingsActionHooks& hooks;
  ShellPageStack& pages;
  // The root navigator the colour picker is registered on.
  ui::RootNavigatorState& dialogs;
  GlobalAppState& global;
  // The app's version as the about tile and the update tile show it; empty: the package
  // information's, read when the page opens.
  QString version = {};
  // The configuration builder's last QUIC status; none: never known.
  std::function<std::optional<QuicEffective>()> quicEffect = {};
  // The running core's parts (its DNS block, memory stream, traffic store); null: the pages
  // show none of them.
  ControllerGraph* graph = nullptr;
  // The custom rules page's reading of a profile's configuration and the core's debounced
  // set-up; either empty: the custom-rules tile opens nothing.
  std::function<QCoro::Task<Json>(std::string profileId)> readProfileConfig;
  std::function<void()> scheduleCoreSetup;
  // The helper's removal flow for the network settings page; null: no removal tile.
  TunHelperFlow* tunFlow = nullptr;
  HelperClient* helper = nullptr;
  // The logs page's diagnostic export; null: its button does nothing.
  panel_api::DiagnosticExporter* exporter = nullptr;
  // The app's settings actions, shared by every opening of the page (one update check, one
  // routing data update and one log export at a time); null: each page makes its own.
  SettingsActions* actions = nullptr;
  // The outbound mode change of the per-app route page's mode strip; none: the strip does
  // nothing.
  std::function<void(Mode)> changeOutboundMode = {};
  // The folder of the running executable (the loopback tool lives there); none: the
  // application's own folder.
  std::function<std::filesystem::path()> executableDir = {};
};

class SettingsPageBinding {
 public:
  explicit SettingsPageBinding(SettingsPageBindingParts parts);
  ~SettingsPageBinding();
  SettingsPageBinding(const SettingsPageBinding&) = delete;
  SettingsPageBinding& operator=(const SettingsPageBinding&) = delete;

  // The user centre's "Tool Settings": pushes the settings page titled "Tools".
  void openSettingsPage();
  // The custom-rules tile's page for a profile, pushed above the routes.
  void openOverrideRules(const std::string& profileId);
  // A tile's page ("basicConfig", "about", ...) under `title`; false for a page the app does
  // not have.
  bool openToolPage(const QString& page, const QString& title);
  // The DNS-tools view's models over the running core: the DNS query page, the network page's
  // TUN section and the home header's TUN panel each show one.
  screens::tools::DnsToolsViews& dnsTools() { return *dnsTools_; }

  // The views.
  static QUrl framedPageView();
  static QUrl settingsPageView();

 private:
  std::unique_ptr<QObject> makeToolPage(const QString& page, QUrl& view, QVariantMap& props);
  int push(std::function<QString()> title, QUrl view, std::unique_ptr<QObject> body,
           QVariantMap props = {});

  SettingsPageBindingParts parts_;
  SettingsActionHooks hooks_;
  std::unique_ptr<screens::tools::DnsToolsViews> dnsTools_;
};

}  // namespace vusk::shell
