#pragma once

// The desktop's notification area as applications meet it on the session bus: the
// status-notifier watcher (applications register their icons with it and learn from it that a
// host shows them), and what a host does with a registered icon: read its picture, title and
// state, open its menu (the exported dbusmenu tree), click a menu entry, click the icon.
//
// `TrayWatcher` serves the watcher in the thread that made it (that thread runs an event loop);
// `TrayHostServer` runs one in a thread of its own for tests, which drive the icons through it
// from their own thread. VuskTrayHost puts a small panel on the screen over the same pieces.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QDBusServiceWatcher;

namespace vusk::testbed {

inline constexpr const char* kStatusNotifierWatcherService = "org.kde.StatusNotifierWatcher";

// One registered icon as its application states it now.
struct TrayItemView {
  QString entry;    // as the watcher lists it: "<bus name><object path>"
  QString service;  // the application's bus name
  QString path;     // the item's object path
  QString id, title, status, iconName;
  // The largest picture the item sent; null when it sent none.
  QImage icon;
  // The item's menu object; empty when it has none.
  QString menuPath;
};

// One entry of an item's menu, in the order shown (top level only; a tray menu has no more).
struct TrayMenuItemView {
  int id = 0;
  QString label;  // as shown: the mnemonic marks taken out
  bool separator = false;
  bool enabled = true;
  bool visible = true;
  bool checkable = false;
  bool checked = false;
};

// Whether a picture is drawn rather than blank: mostly opaque and of more than a few colours.
bool trayIconDrawn(const QImage& icon);

// What a host reads and does, over `bus`; each call waits for the application's answer. None
// or false with `error` set when the item does not answer.
std::optional<TrayItemView> readTrayItem(QDBusConnection& bus, const QString& entry,
                                         QString* error);
// Opens the menu as a host does before showing it (AboutToShow, "opened") and reads its entries.
std::optional<std::vector<TrayMenuItemView>> openTrayMenu(QDBusConnection& bus,
                                                          const TrayItemView& item, QString* error);
// Clicks the entry and closes the menu ("clicked", then "closed").
bool clickTrayMenuEntry(QDBusConnection& bus, const TrayItemView& item, int id, QString* error);
// Closes the menu with nothing chosen.
bool closeTrayMenu(QDBusConnection& bus, const TrayItemView& item, QString* error);
// The primary click on the icon at a screen point.
bool activateTrayItem(QDBusConnection& bus, const TrayItemView& item, int x, int y, QString* error);

class TrayWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  explicit TrayWatcher(QDBusConnection bus, QObject* parent = nullptr);
  ~TrayWatcher() override;

  // Takes the watcher's name and serves it, with this process as the host that shows the
  // icons; false (and why) when another watcher holds the name.
  bool start(QString* error);

  // The registered icons, in the order they came; safe to call from any thread.
  QStringList registeredItems() const;
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }

 public Q_SLOTS:
  void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message);
  void RegisterStatusNotifierHost(const QString& service);

 Q_SIGNALS:
  void StatusNotifierItemRegistered(const QString& entry);
  void StatusNotifierItemUnregistered(const QString& entry);
  void StatusNotifierHostRegistered();
  void StatusNotifierHostUnregistered();

 private:
  void serviceGone(const QString& service);

  QDBusConnection bus_;
  QDBusServiceWatcher* owners_ = nullptr;
  mutable std::mutex mutex_;
  QStringList items_;
};

// A watcher in a thread of its own on the bus at `address`, and a connection of the caller's
// for driving the icons it lists.
class TrayHostServer {
 public:
  // Throws when the bus does not answer or another watcher holds the name.
  explicit TrayHostServer(const QString& address);
  ~TrayHostServer();
  TrayHostServer(const TrayHostServer&) = delete;
  TrayHostServer& operator=(const TrayHostServer&) = delete;

  QStringList items() const;
  // The connection the caller drives the icons over (made in the constructor's thread).
  QDBusConnection& bus() { return *user_; }

 private:
  class Thread;
  std::unique_ptr<Thread> thread_;
  QString userName_;
  std::unique_ptr<QDBusConnection> user_;
};

}  // namespace vusk::testbed
