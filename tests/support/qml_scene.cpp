#include "support/qml_scene.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace vusk::test {

QUrl kitControlUrl(const QString& file) {
  return QUrl(QStringLiteral("qrc:/Vusk/UiKit/controls/%1.qml").arg(file));
}

QUrl kitViewUrl(const QString& file) {
  return QUrl(QStringLiteral("qrc:/Vusk/UiKit/views/%1.qml").arg(file));
}

QQuickItem* visualChild(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* c : item->childItems())
    if (QQuickItem* found = visualChild(c, name)) return found;
  return nullptr;
}

namespace {

void collectNamed(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
  if (!item) return;
  if (item->objectName() == name) out << item;
  for (QQuickItem* c : item->childItems()) collectNamed(c, name, out);
}

bool onScreen(QQuickItem* item) {
  for (QQuickItem* p = item; p; p = p->parentItem())
    if (!p->isVisible()) return false;
  return true;
}

}  // namespace

QList<QQuickItem*> itemsNamed(QObject* root, const QString& name) {
  QList<QQuickItem*> out;
  auto* window = qobject_cast<QQuickWindow*>(root);
  collectNamed(window ? window->contentItem() : qobject_cast<QQuickItem*>(root), name, out);
  return out;
}

QQuickItem* shown(QObject* root, const QString& name) {
  for (QQuickItem* item : itemsNamed(root, name))
    if (onScreen(item)) return item;
  return nullptr;
}

int shownCount(QObject* root, const QString& name) {
  int n = 0;
  for (QQuickItem* item : itemsNamed(root, name)) n += onScreen(item) ? 1 : 0;
  return n;
}

namespace {
// The sanitiser build runs every frame several times slower: a transition that takes its
// duration in the other builds needs that much more real time to reach its end there.
#ifdef VUSK_TEST_SLOW_BUILD
constexpr int kRealTimeScale = 4;
#else
constexpr int kRealTimeScale = 1;
#endif
}  // namespace

// Each pass sleeps in the event loop until an event comes, woken every few milliseconds to look
// at the condition and the time: a wait takes no processor while nothing happens (the tests run
// side by side).
void waitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  QTimer wake;
  wake.start(5);
  while (!done() && t.elapsed() < ms * kRealTimeScale)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void settle(int ms) {
  waitUntil([] { return false; }, ms);
}

QUrl writeQmlScene(const QByteArray& qml) {
  static QTemporaryDir dir;
  static int written = 0;
  const QString path = dir.filePath(QStringLiteral("Scene%1.qml").arg(++written));
  QFile file(path);
  if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(qml) != qml.size())
    return {};
  return QUrl::fromLocalFile(path);
}

QmlLoadResult loadQmlText(QQmlEngine& engine, const QByteArray& qml, const QVariantMap& initial) {
  const QUrl url = writeQmlScene(qml);
  if (url.isEmpty()) {
    QmlLoadResult failed;
    failed.problems << QStringLiteral("could not write the scene to a temporary file");
    return failed;
  }
  return loadQml(engine, url, initial);
}

QImage grabAtSize(QQuickWindow& window, QSize size) {
  window.resize(size);
  QCoreApplication::processEvents();
  QImage picture = window.grabWindow();
  EXPECT_EQ(picture.size(), size);
  return picture;
}

void saveViewShot(const QImage& picture, const QString& stem) {
  const QString out = qEnvironmentVariable("VUSK_VIEW_SHOTS");
  if (out.isEmpty()) return;
  picture.save(QDir(out).filePath(
      QStringLiteral("%1-%2x%3.png").arg(stem).arg(picture.width()).arg(picture.height())));
}

}  // namespace vusk::test
