#pragma once

// The node line ("route") picker: a sheet listing the default route and every offered line
// (its name over its masked entry host), the current choice marked. A choice runs the settings
// actions' onNodeLinePicked, which stores it, re-applies the subscription and then closes the
// sheet (with a toast when the choice changed).

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/node_line.h"

namespace vusk {
class NodeLineNotifier;
class SettingsActions;
namespace ui {
class RootNavigatorState;
}
}  // namespace vusk

namespace vusk::screens::settings {

inline constexpr const char* kNodeLinePickerKind = "nodeLinePicker";

// Most of the entry address hidden: an IP literal keeps its first group and its separator
// ("a.***", "2001:***"); a host name its first two characters and everything from its first
// dot on, unless that dot comes first ("tk***.example.net", "a***").
QString maskNodeHost(const NodeLine& line);

// The brand colour adjusted until it reads against `background` (dark: lightened, else
// darkened), with `tint` the share of itself laid over that background (0: none).
QColor nodeLineAccent(const QColor& background, bool dark, double tint = 0);

class NodeLinePickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("opened by showNodeLinePicker")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString hint READ hint CONSTANT)
  // [{"title", "subtitle", "value", "selected"}]: the default route first, then the lines.
  Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
  // A choice is being applied: further taps wait for it.
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

 public:
  NodeLinePickerModel(SettingsActions& actions, std::vector<NodeLine> lines,
                      QObject* parent = nullptr);
  ~NodeLinePickerModel() override;

  QString title() const;
  QString hint() const;
  QVariantList entries() const;
  bool busy() const { return busy_; }
  const std::vector<NodeLine>& lines() const { return lines_; }
  // Whether the sheet is still shown.
  bool open() const { return *open_; }

  // Index 0 is the default route, then the lines in order.
  Q_INVOKABLE void choose(int index);
  QCoro::Task<void> pick(int index);
  Q_INVOKABLE void dismiss();
  Q_INVOKABLE QColor radioColor(const QColor& surface, bool dark) const {
    return nodeLineAccent(surface, dark);
  }
  // The sheet has closed (by a choice or otherwise).
  void markClosed();

 signals:
  void entriesChanged();
  void busyChanged();
  void closeRequested();

 private:
  SettingsActions* actions_;
  std::vector<NodeLine> lines_;
  std::shared_ptr<NodeLineNotifier> holder_;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
  bool busy_ = false;
  int watch_ = 0;
};

// Opens the picker over the root navigator and returns once it has closed.
QCoro::Task<void> showNodeLinePicker(SettingsActions& actions, std::vector<NodeLine> lines);
// The picker's view for the navigator that shows it.
void registerNodeLinePickerView(ui::RootNavigatorState& navigator);

}  // namespace vusk::screens::settings
