#pragma once

// The two controls that open the node line picker: the card on top of the proxies page
// (NodeLineCard.qml) and the compact chip of the home header (NodeLineChip.qml). Both show the
// current choice's name (or "Default route") and are left out while the remote configuration
// offers no lines; both follow every change of the remote configuration, so they appear as
// soon as lines arrive.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/node_line.h"

namespace vusk {
class SettingsActions;
class NodeLineNotifier;
namespace board {
class BoardConfig;
}
}  // namespace vusk

namespace vusk::screens::settings {

// The lines the remote configuration offers now: none while it is absent or not loaded.
std::vector<NodeLine> offeredNodeLines(const board::BoardConfig* config);

class NodeLineEntryModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page that places the control")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  // "Route": the card's label and the chip's tooltip.
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString choiceName READ choiceName NOTIFY changed)

 public:
  // `config`: the remote configuration whose changes rebuild the control (null: none yet, so
  // nothing is offered). `lines` reads the offered lines (default: from `config`).
  NodeLineEntryModel(SettingsActions& actions, board::BoardConfig* config,
                     std::function<std::vector<NodeLine>()> lines = {}, QObject* parent = nullptr);
  ~NodeLineEntryModel() override;

  bool shown() const { return !lines_.empty(); }
  QString title() const;
  QString choiceName() const;
  const std::vector<NodeLine>& lines() const { return lines_; }

  // Reconciles the choice with the offered lines, then opens the picker while still shown.
  Q_INVOKABLE void open();
  QCoro::Task<void> openPicker();
  // The remote configuration changed: the offered lines are read again.
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void refreshTexts() { emit changed(); }

  // The colour of icon and text: the brand colour made to read on `background` (`tint`: the
  // share of itself laid over it, as the card's own background is).
  Q_INVOKABLE QColor accentOn(const QColor& background, bool dark, double tint = 0) const;
  // The same on `layer` (with its own opacity) laid over `base`.
  Q_INVOKABLE QColor accentOver(const QColor& layer, const QColor& base, bool dark) const;
  // `colour` at `opacity` laid over `background`.
  Q_INVOKABLE QColor tintOver(const QColor& colour, const QColor& background, double opacity) const;

 signals:
  void changed();

 private:
  SettingsActions* actions_;
  QPointer<board::BoardConfig> config_;
  std::function<std::vector<NodeLine>()> read_;
  std::vector<NodeLine> lines_;
  std::shared_ptr<NodeLineNotifier> holder_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int watch_ = 0;
};

}  // namespace vusk::screens::settings
