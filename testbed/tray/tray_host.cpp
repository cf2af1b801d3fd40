#include "testbed/tray/tray_host.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QSet>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <future>
#include <stdexcept>

namespace vusk::testbed {

namespace {

constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemDefaultPath = "/StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr int kCallLimitMs = 5000;

// One answer of the application, or none with the reason in `error`.
std::optional<QDBusMessage> ask(QDBusConnection& bus, const QDBusMessage& call, QString* error) {
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallLimitMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    if (error) *error = call.member() + QStringLiteral(": ") + reply.errorMessage();
    return std::nullopt;
  }
  return reply;
}

// The pictures of an IconPixmap (a(iiay): width, height, ARGB32 in network byte order), the
// largest of them as an image.
QImage largestPixmap(const QVariant& value) {
  if (!value.canConvert<QDBusArgument>()) return {};
  const QDBusArgument arg = value.value<QDBusArgument>();
  QImage best;
  arg.beginArray();
  while (!arg.atEnd()) {
    int width = 0, height = 0;
    QByteArray bytes;
    arg.beginStructure();
    arg >> width >> height >> bytes;
    arg.endStructure();
    if (width <= 0 || height <= 0 || bytes.size() != qsizetype(width) * height * 4) continue;
    if (!best.isNull() && width * height <= best.width() * best.height()) continue;
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x, p += 4) image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
    best = image;
  }
  arg.endArray();
  return best;
}

// A dbusmenu label as shown: "_" marks the mnemonic, "__" is an underscore.
QString shownLabel(const QString& label) {
  QString out;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label[i] == u'_') {
      if (i + 1 < label.size() && label[i + 1] == u'_') {
        out += u'_';
        ++i;
      }
      continue;
    }
    out += label[i];
  }
  return out;
}

// One node of a GetLayout tree (ia{sv}av): its id and properties, and its children's nodes
// when `children` is given.
void readNode(const QDBusArgument& arg, int* id, QVariantMap* props,
              std::vector<TrayMenuItemView>* children) {
  arg.beginStructure();
  arg >> *id >> *props;
  arg.beginArray();
  while (!arg.atEnd()) {
    QDBusVariant child;
    arg >> child;
    if (!children) continue;
    const QDBusArgument node = child.variant().value<QDBusArgument>();
    TrayMenuItemView view;
    QVariantMap p;
    readNode(node, &view.id, &p, nullptr);
    view.separator = p.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
    view.label = shownLabel(p.value(QStringLiteral("label")).toString());
    view.enabled = p.value(QStringLiteral("enabled"), true).toBool();
    view.visible = p.value(QStringLiteral("visible"), true).toBool();
    const QString toggle = p.value(QStringLiteral("toggle-type")).toString();
    view.checkable = toggle == QStringLiteral("checkmark") || toggle == QStringLiteral("radio");
    view.checked = view.checkable && p.value(QStringLiteral("toggle-state"), -1).toInt() == 1;
    children->push_back(view);
  }
  arg.endArray();
  arg.endStructure();
}

bool menuEvent(QDBusConnection& bus, const TrayItemView& item, int id, const QString& event,
               QString* error) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      item.service, item.menuPath, QString::fromLatin1(kMenuInterface), QStringLiteral("Event"));
  call << id << event << QVariant::fromValue(QDBusVariant(QVariant(0)))
       << uint(QDateTime::currentSecsSinceEpoch());
  return ask(bus, call, error).has_value();
}

}  // namespace

bool trayIconDrawn(const QImage& icon) {
  if (icon.isNull()) return false;
  qsizetype opaque = 0;
  QSet<QRgb> colours;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) {
      const QRgb p = icon.pixel(x, y);
      if (qAlpha(p) < 200) continue;
      ++opaque;
      colours.insert(p);
    }
  return opaque * 5 >= qsizetype(icon.width()) * icon.height() * 2 && colours.size() > 4;
}

std::optional<TrayItemView> readTrayItem(QDBusConnection& bus, const QString& entry,
                                         QString* error) {
  const qsizetype slash = entry.indexOf(u'/');
  if (slash <= 0) {
    if (error) *error = QStringLiteral("not an item entry: ") + entry;
    return std::nullopt;
  }
  TrayItemView view;
  view.entry = entry;
  view.service = entry.left(slash);
  view.path = entry.mid(slash);
  QDBusMessage call = QDBusMessage::createMethodCall(
      view.service, view.path, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("GetAll"));
  call << QString::fromLatin1(kItemInterface);
  const auto reply = ask(bus, call, error);
  if (!reply || reply->arguments().isEmpty()) return std::nullopt;
  const QVariantMap props = qdbus_cast<QVariantMap>(reply->arguments().at(0));
  view.id = props.value(QStringLiteral("Id")).toString();
  view.title = props.value(QStringLiteral("Title")).toString();
  view.status = props.value(QStringLiteral("Status")).toString();
  view.iconName = props.value(QStringLiteral("IconName")).toString();
  view.icon = largestPixmap(props.value(QStringLiteral("IconPixmap")));
  const QVariant menu = props.value(QStringLiteral("Menu"));
  if (menu.canConvert<QDBusObjectPath>()) view.menuPath = menu.value<QDBusObjectPath>().path();
  // Qt's own mark for an item without a menu.
  if (view.menuPath == QStringLiteral("/") || view.menuPath == QStringLiteral("/NO_DBUSMENU"))
    view.menuPath.clear();
  return view;
}

std::optional<std::vector<TrayMenuItemView>> openTrayMenu(QDBusConnection& bus,
                                                          const TrayItemView& item,
                                                          QString* error) {
  if (item.menuPath.isEmpty()) {
    if (error) *error = QStringLiteral("the item has no menu");
    return std::nullopt;
  }
  const QString menuInterface = QString::fromLatin1(kMenuInterface);
  QDBusMessage show = QDBusMessage::createMethodCall(item.service, item.menuPath, menuInterface,
                                                     QStringLiteral("AboutToShow"));
  show << 0;
  if (!ask(bus, show, error)) return std::nullopt;
  if (!menuEvent(bus, item, 0, QStringLiteral("opened"), error)) return std::nullopt;
  QDBusMessage layout = QDBusMessage::createMethodCall(item.service, item.menuPath, menuInterface,
                                                       QStringLiteral("GetLayout"));
  layout << 0 << -1 << QStringList();
  const auto reply = ask(bus, layout, error);
  if (!reply) return std::nullopt;
  if (reply->arguments().size() < 2) {
    if (error) *error = QStringLiteral("GetLayout: no layout in the answer");
    return std::nullopt;
  }
  std::vector<TrayMenuItemView> entries;
  int rootId = 0;
  QVariantMap rootProps;
  readNode(reply->arguments().at(1).value<QDBusArgument>(), &rootId, &rootProps, &entries);
  return entries;
}

bool clickTrayMenuEntry(QDBusConnection& bus, const TrayItemView& item, int id, QString* error) {
  return menuEvent(bus, item, id, QStringLiteral("clicked"), error) &&
         menuEvent(bus, item, 0, QStringLiteral("closed"), error);
}

bool closeTrayMenu(QDBusConnection& bus, const TrayItemView& item, QString* error) {
  return menuEvent(bus, item, 0, QStringLiteral("closed"), error);
}

bool activateTrayItem(QDBusConnection& bus, const TrayItemView& item, int x, int y,
                      QString* error) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      item.service, item.path, QString::fromLatin1(kItemInterface), QStringLiteral("Activate"));
  call << x << y;
  return ask(bus, call, error).has_value();
}

// ------------------------------------------------------------------ the watcher

TrayWatcher::TrayWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

TrayWatcher::~TrayWatcher() {
  if (!bus_.isConnected()) return;
  bus_.unregisterObject(QString::fromLatin1(kWatcherPath));
  bus_.unregisterService(QString::fromLatin1(kStatusNotifierWatcherService));
}

bool TrayWatcher::start(QString* error) {
  if (!bus_.isConnected()) {
    if (error) *error = QStringLiteral("no session bus: ") + bus_.lastError().message();
    return false;
  }
  if (!bus_.registerService(QString::fromLatin1(kStatusNotifierWatcherService))) {
    if (error) *error = QStringLiteral("another status-notifier watcher runs on the session bus");
    return false;
  }
  if (!bus_.registerObject(QString::fromLatin1(kWatcherPath), this,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                               QDBusConnection::ExportAllProperties)) {
    if (error) *error = QStringLiteral("the watcher's object could not be served");
    bus_.unregisterService(QString::fromLatin1(kStatusNotifierWatcherService));
    return false;
  }
  bus_.registerService(QStringLiteral("org.kde.StatusNotifierHost-%1").arg(::getpid()));
  owners_ = new QDBusServiceWatcher(this);
  owners_->setConnection(bus_);
  owners_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(owners_, &QDBusServiceWatcher::serviceUnregistered, this, &TrayWatcher::serviceGone);
  emit StatusNotifierHostRegistered();
  return true;
}

QStringList TrayWatcher::registeredItems() const {
  std::lock_guard lock(mutex_);
  return items_;
}

void TrayWatcher::RegisterStatusNotifierItem(const QString& serviceOrPath,
                                             const QDBusMessage& message) {
  // An application names its bus name (the item at the usual path), or only its item's path.
  QString service = serviceOrPath;
  QString path = QString::fromLatin1(kItemDefaultPath);
  if (serviceOrPath.startsWith(u'/')) {
    service = message.service();
    path = serviceOrPath;
  }
  if (service.isEmpty()) return;
  const QString entry = service + path;
  {
    std::lock_guard lock(mutex_);
    if (items_.contains(entry)) return;
    items_.append(entry);
  }
  owners_->addWatchedService(service);
  emit StatusNotifierItemRegistered(entry);
}

void TrayWatcher::RegisterStatusNotifierHost(const QString&) {}

void TrayWatcher::serviceGone(const QString& service) {
  QStringList gone;
  {
    std::lock_guard lock(mutex_);
    for (const QString& entry : std::as_const(items_))
      if (entry.startsWith(service + u'/')) gone << entry;
    for (const QString& entry : std::as_const(gone)) items_.removeAll(entry);
  }
  owners_->removeWatchedService(service);
  for (const QString& entry : std::as_const(gone)) emit StatusNotifierItemUnregistered(entry);
}

// ------------------------------------------------------------------ the threaded host

class TrayHostServer::Thread : public QThread {
 public:
  Thread(QString address, QString name) : address_(std::move(address)), name_(std::move(name)) {}

  // Waits until the watcher serves or failed; the reason when it failed.
  QString started() { return started_.get_future().get(); }
  QStringList items() const {
    std::lock_guard lock(mutex_);
    return watcher_ ? watcher_->registeredItems() : QStringList();
  }

 protected:
  void run() override {
    {
      QDBusConnection bus = QDBusConnection::connectToBus(address_, name_);
      auto watcher = std::make_unique<TrayWatcher>(bus);
      QString error;
      if (!watcher->start(&error)) {
        watcher.reset();
        QDBusConnection::disconnectFromBus(name_);
        started_.set_value(error);
        return;
      }
      {
        std::lock_guard lock(mutex_);
        watcher_ = watcher.get();
      }
      started_.set_value(QString());
      exec();
      {
        std::lock_guard lock(mutex_);
        watcher_ = nullptr;
      }
    }
    QDBusConnection::disconnectFromBus(name_);
  }

 private:
  QString address_, name_;
  std::promise<QString> started_;
  mutable std::mutex mutex_;
  TrayWatcher* watcher_ = nullptr;
};

namespace {
QString connectionName(const char* role) {
  static std::atomic<int> counter{0};
  return QStringLiteral("vusk-tray-%1-%2").arg(QString::fromLatin1(role)).arg(++counter);
}
}  // namespace

TrayHostServer::TrayHostServer(const QString& address)
    : thread_(std::make_unique<Thread>(address, connectionName("watcher"))),
      userName_(connectionName("user")) {
  thread_->start();
  if (const QString error = thread_->started(); !error.isEmpty()) {
    thread_->wait();
    throw std::runtime_error("the tray host did not start: " + error.toStdString());
  }
  user_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, userName_));
}

TrayHostServer::~TrayHostServer() {
  user_.reset();
  QDBusConnection::disconnectFromBus(userName_);
  thread_->quit();
  thread_->wait();
}

QStringList TrayHostServer::items() const { return thread_->items(); }

}  // namespace vusk::testbed
