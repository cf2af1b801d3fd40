#pragma once

// The notification-area icon as the tray code sees it: an icon image, a tooltip, a context menu
// given as a model, and two signals (the primary click on the icon and the activation of a menu
// item). The desktop binding maps it onto the platform's tray; tests use a recording fake.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/window_control.h"

namespace vusk::shell {

// One line of a context menu. Separators carry no label.
struct TrayMenuEntry {
  enum class Kind { item, checkItem, separator };
  Kind kind = Kind::item;
  QString label;
  bool enabled = true;
  bool checked = false;
};

// The context menu: a list of entries whose label, check and enabled state may change while it
// is shown. The binding listens to `changed` to mirror an entry onto the native item.
class TrayMenuModel {
 public:
  int addItem(const QString& label, TrayMenuEntry::Kind kind, bool enabled = true) {
    entries_.push_back(TrayMenuEntry{kind, label, enabled, false});
    return static_cast<int>(entries_.size()) - 1;
  }
  void addSeparator() { entries_.push_back(TrayMenuEntry{TrayMenuEntry::Kind::separator}); }

  const std::vector<TrayMenuEntry>& entries() const { return entries_; }
  const TrayMenuEntry& entry(int index) const { return entries_.at(static_cast<size_t>(index)); }
  QString label(int index) const { return entry(index).label; }
  void setLabel(int index, const QString& label) {
    auto& e = entries_.at(static_cast<size_t>(index));
    if (e.label == label) return;
    e.label = label;
    notify(index);
  }
  void setChecked(int index, bool checked) {
    auto& e = entries_.at(static_cast<size_t>(index));
    if (e.checked == checked) return;
    e.checked = checked;
    notify(index);
  }

  std::function<void(int index)> changed;

 private:
  void notify(int index) {
    if (changed) changed(index);
  }
  std::vector<TrayMenuEntry> entries_;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void setVisible(bool visible) = 0;
  // Loads the image at `path`; false when it cannot be loaded (the previous image stays).
  virtual bool setIconFromFile(const QString& path) = 0;
  virtual void setToolTip(const QString& text) = 0;
  // The menu opens on the secondary click; the icon keeps the model while it is set.
  virtual void setContextMenu(std::shared_ptr<TrayMenuModel> menu) = 0;

  // The primary click on the icon.
  std::function<void()> onActivated;
  // The activation of the entry at `index` of the menu that was shown.
  std::function<void(const TrayMenuModel* menu, int index)> onItemTriggered;
};

// What the desktop offers: whether it has a notification area at all, and the icon in it.
class TrayPlatform : public TrayAvailability {
 public:
  // None when no icon can be made now (a later update tries again).
  virtual std::unique_ptr<TrayIcon> createTrayIcon() = 0;
};

}  // namespace vusk::shell
