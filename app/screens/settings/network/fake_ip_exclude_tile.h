#pragma once

// The fake-ip exclusions: the domains the core resolves to their real addresses instead of
// fake-ip ones. The tile (section "Advanced") tells whether the list matters for the running
// subscription and opens the list editor; every change is stored and re-applied by the
// settings actions' setFakeIpExclusions.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

#include "models/enums.h"
#include "models/record.h"
#include "ui_kit/controls/list_editor_model.h"

namespace vusk {
class SettingsActions;
}

namespace vusk::screens::settings {

inline constexpr int kFakeIpExcludeLimit = 200;

// Whether the exclusions take effect with this DNS section of the running configuration (none:
// no core runs): unknown without one; notFakeIp when it is disabled or not in fake-ip mode;
// otherFilterMode for a filter mode other than blacklist; else yes.
FakeIpExcludeApplies fakeIpExcludeApplies(const std::optional<Json>& dns);
// The tile's subtitle for that answer and the number of stored entries.
QString fakeIpExcludeSubtitle(FakeIpExcludeApplies applies, qsizetype count);
// A typed entry's error: not a domain pattern, or a new entry for a list already full (an entry
// the list holds may be entered again); none when acceptable.
std::optional<QString> validateFakeIpExcludeEntry(const QString& text, const QStringList& list);

// The editor page: the list editor over the stored exclusions, with the input hint above it.
class FakeIpExcludeEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("opened by the fake-ip exclusions tile")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString hint READ hint CONSTANT)
  Q_PROPERTY(QObject* editor READ editor CONSTANT)

 public:
  explicit FakeIpExcludeEditor(SettingsActions& actions, QObject* parent = nullptr);
  ~FakeIpExcludeEditor() override;

  QString title() const;
  QString hint() const;
  ui::KeyValueEditorModel* editor() const { return editor_.get(); }

 private:
  std::unique_ptr<ui::KeyValueEditorModel> editor_;
  int watch_ = 0;
};

class FakeIpExcludeTile : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the network settings page")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString kind READ kind CONSTANT)
  Q_PROPERTY(bool shown READ shown CONSTANT)

 public:
  // `runningDns`: the DNS section of the running core's configuration when the tile is built
  // (it is not followed afterwards).
  FakeIpExcludeTile(SettingsActions& actions, std::optional<Json> runningDns,
                    QObject* parent = nullptr);
  ~FakeIpExcludeTile() override;

  QString title() const;
  QString subtitle() const;
  QString kind() const { return QStringLiteral("subPage"); }
  bool shown() const { return true; }
  FakeIpExcludeApplies applies() const { return applies_; }

  // The page the tile opens; the view owns it.
  Q_INVOKABLE vusk::screens::settings::FakeIpExcludeEditor* openEditor();
  Q_INVOKABLE void refreshTexts() { emit changed(); }

 signals:
  void changed();

 private:
  SettingsActions* actions_;
  FakeIpExcludeApplies applies_;
  int watch_ = 0;
};

}  // namespace vusk::screens::settings
