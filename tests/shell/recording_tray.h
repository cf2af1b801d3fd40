#pragma once

// A tray that records what the client does with it (CI has no notification area): the icon
// paths tried, the tooltip, the menus set, and a way to click the icon or an item.

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "shell/tray/tray_icon.h"

namespace vusk::test {

class RecordingTrayIcon : public shell::TrayIcon {
 public:
  explicit RecordingTrayIcon(QSet<QString> files) : loadable(std::move(files)) {}
  void setVisible(bool v) override { visible = v; }
  bool setIconFromFile(const QString& path) override {
    iconLoads << path;
    return loadable.contains(path);
  }
  void setToolTip(const QString& text) override {
    tooltip = text;
    ++tooltipSets;
  }
  void setContextMenu(std::shared_ptr<shell::TrayMenuModel> m) override {
    menu = std::move(m);
    ++menuSets;
  }

  // The labels of the current menu, separators as "-".
  QStringList lines() const {
    QStringList out;
    for (const auto& e : menu->entries())
      out << (e.kind == shell::TrayMenuEntry::Kind::separator ? QStringLiteral("-") : e.label);
    return out;
  }
  int indexOf(const QString& label) const {
    const auto& es = menu->entries();
    for (size_t i = 0; i < es.size(); ++i)
      if (es[i].label == label) return static_cast<int>(i);
    return -1;
  }
  void click(const QString& label) {
    if (onItemTriggered) onItemTriggered(menu.get(), indexOf(label));
  }

  bool visible = false;
  QStringList iconLoads;
  QString tooltip;
  int tooltipSets = 0;
  int menuSets = 0;
  std::shared_ptr<shell::TrayMenuModel> menu;
  // The image files that load.
  QSet<QString> loadable;
};

class RecordingTrayPlatform : public shell::TrayPlatform {
 public:
  bool systemTrayAvailable() const override { return available; }
  std::unique_ptr<shell::TrayIcon> createTrayIcon() override {
    ++creates;
    if (failCreate) return nullptr;
    auto icon = std::make_unique<RecordingTrayIcon>(loadable);
    last = icon.get();
    return icon;
  }
  bool available = true;
  bool failCreate = false;
  int creates = 0;
  QSet<QString> loadable;
  RecordingTrayIcon* last = nullptr;
};

}  // namespace vusk::test
