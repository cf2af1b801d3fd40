#pragma once

// The notification area VuskTrayHost puts on the screen: a dark strip at the top right edge
// with one slot per registered icon, drawn from the picture the application sent (an empty,
// dashed slot when it sent none). A primary click on a slot activates the icon; a secondary
// click opens its menu, built from the application's exported menu, and a chosen entry is
// clicked there.

#include <QDBusConnection>
#include <QWidget>
#include <vector>

#include "testbed/tray/tray_host.h"

namespace vusk::testbed {

class TrayPanel : public QWidget {
  Q_OBJECT
 public:
  TrayPanel(QDBusConnection bus, TrayWatcher& watcher);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private Q_SLOTS:
  // Reads every registered icon again and redraws.
  void refresh();

 private:
  int slotAt(int x) const;
  void openMenu(const TrayItemView& item, const QPoint& at);

  QDBusConnection bus_;
  TrayWatcher& watcher_;
  std::vector<TrayItemView> items_;
};

}  // namespace vusk::testbed
