#pragma once

// The bypass domains: the host patterns the system proxy sends direct (the `bypassDomain` list
// of the network settings, so it matters only while the system proxy is on). The tile (section
// "System") opens the list editor; the editor's page puts a Reset action into its title bar
// that, once confirmed, brings back the built-in list.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/settings_sections.h"
#include "ui_kit/controls/list_editor_model.h"

namespace vusk {
class SettingsActions;
}

namespace vusk::screens::settings {

// Writes a changed copy of the network settings (the page's update of NetworkProps).
using NetworkPropsUpdate = std::function<void(const NetworkProps&)>;
// The default: the copy goes into the settings document.
NetworkPropsUpdate networkPropsWriter(state::Container& container);

class BypassDomainEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("opened by the bypass domain tile")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString resetText READ resetText CONSTANT)
  Q_PROPERTY(QObject* editor READ editor CONSTANT)

 public:
  BypassDomainEditor(SettingsActions& actions, state::Container& container,
                     NetworkPropsUpdate update, QObject* parent = nullptr);
  ~BypassDomainEditor() override;

  QString title() const;
  QString resetText() const;
  ui::KeyValueEditorModel* editor() const { return editor_.get(); }

  // Once the page's frame is drawn: the Reset action goes into the enclosing page scaffold's
  // title bar (nothing without one).
  Q_INVOKABLE void attachScaffold(QQuickItem* pageItem, const QVariantList& actions);
  // The title bar's Reset: confirmed, the built-in list comes back.
  Q_INVOKABLE void reset();
  QCoro::Task<void> resetList();

 private:
  SettingsActions* actions_;
  std::unique_ptr<ui::KeyValueEditorModel> editor_;
  state::Subscription watch_;
};

class BypassDomainTile : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the network settings page")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString kind READ kind CONSTANT)
  Q_PROPERTY(bool shown READ shown CONSTANT)

 public:
  // `update` none: the settings document is written directly.
  BypassDomainTile(SettingsActions& actions, state::Container& container,
                   NetworkPropsUpdate update = {}, QObject* parent = nullptr);

  QString title() const;
  QString subtitle() const;
  QString kind() const { return QStringLiteral("subPage"); }
  bool shown() const { return true; }

  // The page the tile opens; the view owns it.
  Q_INVOKABLE vusk::screens::settings::BypassDomainEditor* openEditor();
  Q_INVOKABLE void refreshTexts() { emit changed(); }

 signals:
  void changed();

 private:
  SettingsActions* actions_;
  state::Container* container_;
  NetworkPropsUpdate update_;
};

}  // namespace vusk::screens::settings
