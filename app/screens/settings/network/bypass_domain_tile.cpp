/*
 * Lets the user edit the `bypassDomain` list: the tile opens an editor page, which wraps a list
 * editor model. An edit runs from the model's onChanged through the update function, which by
 * default writes to the state container; the container's listener then puts the stored list back
 * into the model. The actions and the container are held as plain pointers, so both must outlive
 * the tile and its pages.
 */
#include "screens/settings/network/bypass_domain_tile.h"

#include <QQmlEngine>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "settings_actions/settings_actions.h"
#include "state/app_holders.h"
#include "state/network_updates.h"
#include "ui_kit/controls/page_scaffold.h"

namespace vusk::screens::settings {

namespace {

QStringList texts(const std::vector<std::string>& list) {
  QStringList out;
  for (const auto& e : list) out << QString::fromStdString(e);
  return out;
}

}  // namespace

NetworkPropsUpdate networkPropsWriter(state::Container& container) {
  state::Container* c = &container;
  return [c](const NetworkProps& props) {
    // The current value handed in is ignored and `props` replaces it whole, so a caller must start
    // from a fresh read or it undoes changes to other fields.
    updateNetworkSettings(*c,
                          [&](const NetworkProps&) { return std::optional<NetworkProps>(props); });
  };
}

// ---- the editor ----

BypassDomainEditor::BypassDomainEditor(SettingsActions& actions, state::Container& container,
                                       NetworkPropsUpdate update, QObject* parent)
    : QObject(parent), actions_(&actions) {
  state::Container* c = &container;
  ListEditorTile tile;
  tile.title = title();
  tile.items = texts(container.read(holders::networkSettingProvider).bypassDomain);
  // Any text is taken: the system proxy decides what a pattern means.
  tile.onChanged = [c, update = std::move(update)](QStringList next) {
    // Read at the time of the edit, not when the page opened, so the other network fields keep
    // their latest values.
    NetworkProps props = c->read(holders::networkSettingProvider);
    props.bypassDomain.clear();
    for (const QString& e : next) props.bypassDomain.push_back(e.toStdString());
    update(props);
  };
  editor_ = std::make_unique<ui::KeyValueEditorModel>(std::move(tile));
  QQmlEngine::setObjectOwnership(editor_.get(), QQmlEngine::CppOwnership);
  // watch_ is declared after editor_ and is therefore destroyed first, before the model this
  // listener writes to.
  watch_ = container.holder(holders::networkSettingProvider)
               .listen([this](const NetworkProps&, const NetworkProps& next) {
                 editor_->setValues(texts(next.bypassDomain));
               });
}

BypassDomainEditor::~BypassDomainEditor() = default;

QString BypassDomainEditor::title() const { return userMessage("bypassDomain", "Bypass domain"); }

QString BypassDomainEditor::resetText() const { return userMessage("reset", "Reset"); }

void BypassDomainEditor::attachScaffold(QQuickItem* pageItem, const QVariantList& actions) {
  if (ui::PageScaffoldState* scaffold = ui::findPageScaffold(pageItem))
    ui::setPageActions(*scaffold, actions);
}

QCoro::Task<void> BypassDomainEditor::resetList() {
  // No member is read once the wait begins, so the reset does not depend on the page staying open.
  SettingsActions* actions = actions_;
  QCoro::Task<void> resetting = actions->resetBypassDomain();
  co_await std::move(resetting);
}

void BypassDomainEditor::reset() { startDetached(resetList()); }

// ---- the tile ----

BypassDomainTile::BypassDomainTile(SettingsActions& actions, state::Container& container,
                                   NetworkPropsUpdate update, QObject* parent)
    : QObject(parent),
      actions_(&actions),
      container_(&container),
      update_(update ? std::move(update) : networkPropsWriter(container)) {}

QString BypassDomainTile::title() const { return userMessage("bypassDomain", "Bypass domain"); }

QString BypassDomainTile::subtitle() const {
  return userMessage("bypassDomainDesc", "Only takes effect when the system proxy is enabled");
}

BypassDomainEditor* BypassDomainTile::openEditor() {
  // update_ is copied, so the tile can open the editor again. The page has no parent: JavaScript
  // ownership leaves its deletion to the QML engine.
  auto* page = new BypassDomainEditor(*actions_, *container_, update_);
  QQmlEngine::setObjectOwnership(page, QQmlEngine::JavaScriptOwnership);
  return page;
}

}  // namespace vusk::screens::settings
