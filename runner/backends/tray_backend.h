#pragma once

// The shell's tray on the desktop's notification area: a QSystemTrayIcon whose context menu is
// a QMenu mirroring the shell's menu model (labels, checks and enabled states follow the
// model's changes). Native signals only queue the shell's callbacks.

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>
#include <vector>

#include "shell/tray/tray_icon.h"

namespace vusk::runner {

class QtTrayIcon final : public shell::TrayIcon {
 public:
  QtTrayIcon();
  ~QtTrayIcon() override;

  void setVisible(bool visible) override;
  bool setIconFromFile(const QString& path) override;
  void setToolTip(const QString& text) override;
  void setContextMenu(std::shared_ptr<shell::TrayMenuModel> menu) override;

  QSystemTrayIcon& native() { return *icon_; }
  QMenu* menu() const { return menu_.get(); }

 private:
  void mirror(int index);

  // One menu for the icon's whole life, its actions rebuilt in place: the desktop's tray keeps
  // the platform menu of the first menu it was handed (a status-notifier tray even parents its
  // bus adaptor to it), so a menu swapped for another and deleted leaves the tray pointing at
  // freed memory. The icon is declared after the menu, so that it goes first.
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::shared_ptr<shell::TrayMenuModel> model_;
  std::vector<QAction*> actions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class QtTrayPlatform final : public shell::TrayPlatform {
 public:
  bool systemTrayAvailable() const override;
  std::unique_ptr<shell::TrayIcon> createTrayIcon() override;
};

}  // namespace vusk::runner
