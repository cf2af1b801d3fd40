#pragma once

// The "Remove TUN component" tile of the TUN group: shown only while the helper service
// answers (asked when the tile is made and after each removal, never polled). A tap asks for
// confirmation and runs the removal of the TUN flows; while it runs the tile shows a small
// progress ring and ignores taps. The flow shows the outcome's toast.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vusk {
class HelperClient;
class TunHelperFlow;
}  // namespace vusk

namespace vusk::screens::settings {

class TunRemovalTile : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the network settings page")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString kind READ kind CONSTANT)
  // The helper answered that it runs (false while the answer is pending).
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  // Asks the helper at once. Both references outlive the tile.
  TunRemovalTile(TunHelperFlow& flow, HelperClient& helper, QObject* parent = nullptr);

  QString title() const;
  QString subtitle() const;
  QString kind() const { return QStringLiteral("plain"); }
  bool shown() const { return helperRunning_.value_or(false); }
  bool busy() const { return busy_; }
  // The pending answer has come (true or false).
  bool answered() const { return helperRunning_.has_value(); }

  // Ignored while busy; otherwise the confirmation and the removal.
  Q_INVOKABLE void tap();
  QCoro::Task<void> remove();
  // Asks the helper again; the tile shows or hides by the answer.
  QCoro::Task<void> recheck();
  Q_INVOKABLE void refreshTexts() { emit changed(); }

 signals:
  void changed();

 private:
  void setBusy(bool busy);

  TunHelperFlow* flow_;
  HelperClient* helper_;
  std::optional<bool> helperRunning_;
  bool busy_ = false;
};

}  // namespace vusk::screens::settings
