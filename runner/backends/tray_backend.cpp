#include "backends/tray_backend.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QStyle>
#include <QTimer>

namespace vusk::runner {

namespace {
// The shell's callbacks run on the next turn of the loop, never inside Qt's signal.
void later(const std::shared_ptr<bool>& alive, std::function<void()> fn) {
  QTimer::singleShot(0, [weak = std::weak_ptr<bool>(alive), fn = std::move(fn)] {
    if (weak.lock()) fn();
  });
}
}  // namespace

QtTrayIcon::QtTrayIcon()
    : menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
  // Until the client's own image is set (or when it never loads) the slot shows the desktop
  // style's computer glyph rather than nothing, so there is always an icon to click.
  icon_->setIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
  QObject::connect(
      icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
        later(alive_, [this] {
          if (onActivated) onActivated();
        });
      });
}

QtTrayIcon::~QtTrayIcon() {
  *alive_ = false;
  alive_.reset();
  if (model_) model_->changed = nullptr;
}

void QtTrayIcon::setVisible(bool visible) { icon_->setVisible(visible); }

bool QtTrayIcon::setIconFromFile(const QString& path) {
  // Every size the file holds (an .ico carries one per size), so that the desktop picks the
  // one drawn for its slot instead of scaling a single picture.
  if (!QImageReader(path).canRead()) return false;
  const QIcon icon(path);
  if (icon.availableSizes().isEmpty()) return false;
  icon_->setIcon(icon);
  return true;
}

void QtTrayIcon::setToolTip(const QString& text) { icon_->setToolTip(text); }

void QtTrayIcon::setContextMenu(std::shared_ptr<shell::TrayMenuModel> model) {
  if (model_) model_->changed = nullptr;
  // The menu's own actions go with clear(); the tray keeps the same (now empty) menu.
  menu_->clear();
  actions_.clear();
  model_ = std::move(model);
  if (!model_) return;
  const shell::TrayMenuModel* shown = model_.get();
  for (size_t i = 0; i < model_->entries().size(); ++i) {
    const shell::TrayMenuEntry& e = model_->entries()[i];
    if (e.kind == shell::TrayMenuEntry::Kind::separator) {
      actions_.push_back(menu_->addSeparator());
      continue;
    }
    QAction* action = menu_->addAction(e.label);
    action->setCheckable(e.kind == shell::TrayMenuEntry::Kind::checkItem);
    const int index = static_cast<int>(i);
    QObject::connect(action, &QAction::triggered, [this, shown, index] {
      later(alive_, [this, shown, index] {
        if (onItemTriggered) onItemTriggered(shown, index);
      });
    });
    actions_.push_back(action);
    mirror(index);
  }
  model_->changed = [this](int index) { mirror(index); };
  if (icon_->contextMenu() != menu_.get()) icon_->setContextMenu(menu_.get());
}

void QtTrayIcon::mirror(int index) {
  if (!model_ || index < 0 || static_cast<size_t>(index) >= actions_.size()) return;
  const shell::TrayMenuEntry& e = model_->entry(index);
  QAction* action = actions_[static_cast<size_t>(index)];
  if (e.kind == shell::TrayMenuEntry::Kind::separator) return;
  action->setText(e.label);
  action->setEnabled(e.enabled);
  if (action->isCheckable()) action->setChecked(e.checked);
}

bool QtTrayPlatform::systemTrayAvailable() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

std::unique_ptr<shell::TrayIcon> QtTrayPlatform::createTrayIcon() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
  return std::make_unique<QtTrayIcon>();
}

}  // namespace vusk::runner
