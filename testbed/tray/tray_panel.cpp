/*
 * Shows the registered tray icons as a strip of slots and turns clicks on a slot into calls on the
 * item behind it. Registration changes and the items' own change signals both lead to refresh,
 * which rebuilds the item list, resizes the window and asks for a repaint. Painting, hit testing
 * and menu placement share the same padding and slot arithmetic, so they must change together.
 * Failed calls are written to standard error, and the panel carries on.
 */
#include "tray_panel.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <iostream>

namespace vusk::testbed {

namespace {
constexpr int kSlot = 28;
constexpr int kIcon = 22;
constexpr int kPadding = 4;

void complain(const QString& what, const QString& error) {
  std::cerr << "VuskTrayHost: " << what.toStdString() << ": " << error.toStdString() << "\n";
}
}  // namespace

TrayPanel::TrayPanel(QDBusConnection bus, TrayWatcher& watcher)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      bus_(std::move(bus)),
      watcher_(watcher) {
  setObjectName(QStringLiteral("trayPanel"));
  setWindowTitle(QStringLiteral("Notification area"));
  connect(&watcher_, &TrayWatcher::StatusNotifierItemRegistered, this, &TrayPanel::refresh);
  connect(&watcher_, &TrayWatcher::StatusNotifierItemUnregistered, this, &TrayPanel::refresh);
  // An application tells a changed picture, title or state by these signals of its item.
  for (const char* signal : {"NewIcon", "NewTitle", "NewStatus", "NewToolTip"})
    bus_.connect(QString(), QString(), QStringLiteral("org.kde.StatusNotifierItem"),
                 QString::fromLatin1(signal), this, SLOT(refresh()));
  // Items registered before the panel existed sent it no signal, so the first list is read here.
  refresh();
}

void TrayPanel::refresh() {
  items_.clear();
  for (const QString& entry : watcher_.registeredItems()) {
    QString error;
    if (auto item = readTrayItem(bus_, entry, &error))
      items_.push_back(*item);
    else
      complain(entry, error);
  }
  // An empty list still counts as one slot, so the strip keeps a width: no items give 28 + 2 * 4 =
  // 36 pixels, three give 92.
  const int width = int(std::max<size_t>(items_.size(), 1)) * kSlot + 2 * kPadding;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919 a 36 pixel
  // strip starts at 1884.
  setGeometry(screen.right() + 1 - width, screen.top(), width, kSlot);
  update();
}

int TrayPanel::slotAt(int x) const {
  const int slot = (x - kPadding) / kSlot;
  // Integer division rounds toward zero, so x = 2 gives slot 0; the padding test turns it away.
  return x >= kPadding && slot < int(items_.size()) ? slot : -1;
}

void TrayPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x2B, 0x2B, 0x2E));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (size_t i = 0; i < items_.size(); ++i) {
    const QRect box(kPadding + int(i) * kSlot + (kSlot - kIcon) / 2, (kSlot - kIcon) / 2, kIcon,
                    kIcon);
    if (items_[i].icon.isNull()) {
      p.setPen(QPen(QColor(0x88, 0x88, 0x88), 1, Qt::DashLine));
      p.drawRect(box.adjusted(0, 0, -1, -1));
    } else {
      p.drawImage(box, items_[i].icon);
    }
  }
}

void TrayPanel::mousePressEvent(QMouseEvent* event) {
  const int slot = slotAt(int(event->position().x()));
  if (slot < 0) return;
  // A copy, because the menu runs a nested event loop in which refresh can clear items_.
  const TrayItemView item = items_[size_t(slot)];
  const QPoint at = event->globalPosition().toPoint();
  if (event->button() == Qt::LeftButton) {
    QString error;
    if (!activateTrayItem(bus_, item, at.x(), at.y(), &error)) complain(item.entry, error);
  } else if (event->button() == Qt::RightButton) {
    openMenu(item, mapToGlobal(QPoint(kPadding + slot * kSlot, height())));
  }
}

void TrayPanel::openMenu(const TrayItemView& item, const QPoint& at) {
  QString error;
  const auto entries = openTrayMenu(bus_, item, &error);
  if (!entries) {
    complain(item.entry, error);
    return;
  }
  QMenu menu;
  menu.setObjectName(QStringLiteral("trayPanelMenu"));
  for (const TrayMenuItemView& e : *entries) {
    if (!e.visible) continue;
    if (e.separator) {
      menu.addSeparator();
      continue;
    }
    QString text = e.label;
    // QMenu takes a single & as a mnemonic mark, so it is doubled to be shown.
    text.replace(QStringLiteral("&"), QStringLiteral("&&"));
    QAction* action = menu.addAction(text);
    action->setData(e.id);
    action->setEnabled(e.enabled);
    action->setCheckable(e.checkable);
    action->setChecked(e.checked);
  }
  // The menu opens to the left of the slot where the screen's edge leaves no room.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QPoint place = at;
  place.setX(std::min(place.x(), screen.right() + 1 - menu.sizeHint().width()));
  QAction* chosen = menu.exec(place);
  // exec returns null when the menu is dismissed; the application is then told that its menu
  // closed.
  const bool ok = chosen ? clickTrayMenuEntry(bus_, item, chosen->data().toInt(), &error)
                         : closeTrayMenu(bus_, item, &error);
  if (!ok) complain(item.entry, error);
}

}  // namespace vusk::testbed
