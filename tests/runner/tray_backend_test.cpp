/*
 * Runs QtTrayIcon against its native tray icon and a live QMenu. A test builds a TrayMenuModel,
 * hands it over with setContextMenu, then checks the actions behind icon.menu() and the state
 * behind icon.native(). Labels and check marks travel from the model to the actions at once.
 * Clicks travel the other way, through onItemTriggered and onActivated, and arrive only after the
 * event loop turns. The image tests load pictures with setIconFromFile and look at what the native
 * icon then holds.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QSet>

#include "backends/tray_backend.h"
#include "shell/tray/tray_manager.h"
#include "support/temp_root.h"

namespace vusk::runner {
namespace {

using shell::TrayMenuEntry;

class TrayBackendTest : public test::TempDirFixture {};

TEST_F(TrayBackendTest, TheMenuMirrorsTheModel) {
  QtTrayIcon icon;
  auto model = std::make_shared<shell::TrayMenuModel>();
  const int show = model->addItem(QStringLiteral("Show"), TrayMenuEntry::Kind::item);
  model->addSeparator();
  const int tun = model->addItem(QStringLiteral("TUN"), TrayMenuEntry::Kind::checkItem);
  const int delay = model->addItem(QStringLiteral("-- ms"), TrayMenuEntry::Kind::item, false);
  icon.setContextMenu(model);
  ASSERT_NE(icon.menu(), nullptr);
  // Separators take an index like items do, so the values addItem returned (0, 2 and 3 here)
  // address the menu's actions directly. The list holds pointers, so the checks after the model
  // changes look at the same QAction objects.
  const QList<QAction*> actions = icon.menu()->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[show]->text(), QStringLiteral("Show"));
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_TRUE(actions[tun]->isCheckable());
  EXPECT_FALSE(actions[tun]->isChecked());
  EXPECT_FALSE(actions[delay]->isEnabled());
  // Edits made after the hand-over must reach the existing actions with no second setContextMenu
  // and no turn of the event loop.
  model->setChecked(tun, true);
  model->setLabel(delay, QStringLiteral("120 ms"));
  EXPECT_TRUE(actions[tun]->isChecked());
  EXPECT_EQ(actions[delay]->text(), QStringLiteral("120 ms"));
  EXPECT_EQ(icon.native().contextMenu(), icon.menu());
}

// The tray is handed one menu for the icon's life: a new model rebuilds its actions in place
// (a status-notifier tray keeps the first menu's platform side, which a swapped and deleted menu
// would leave dangling).
TEST_F(TrayBackendTest, ANewModelRebuildsTheSameMenu) {
  QtTrayIcon icon;
  auto first = std::make_shared<shell::TrayMenuModel>();
  first->addItem(QStringLiteral("Disconnected"), TrayMenuEntry::Kind::item, false);
  first->addItem(QStringLiteral("Exit"), TrayMenuEntry::Kind::item);
  icon.setContextMenu(first);
  // Kept to compare addresses after the swap: equal content in a different menu would not be
  // enough.
  QMenu* menu = icon.menu();
  ASSERT_EQ(icon.native().contextMenu(), menu);
  auto second = std::make_shared<shell::TrayMenuModel>();
  second->addItem(QStringLiteral("Connected"), TrayMenuEntry::Kind::item, false);
  second->addSeparator();
  const int proxy = second->addItem(QStringLiteral("System proxy"), TrayMenuEntry::Kind::checkItem);
  second->addItem(QStringLiteral("Exit"), TrayMenuEntry::Kind::item);
  icon.setContextMenu(second);
  EXPECT_EQ(icon.menu(), menu);
  EXPECT_EQ(icon.native().contextMenu(), menu);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Connected"));
  // The first model is still alive through its shared_ptr, so this is a real change to a live
  // object. Index 0 exists in both models, so a link left over from the first would overwrite
  // "Connected".
  first->setLabel(0, QStringLiteral("still the old model"));
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Connected")) << "the old model mirrors nothing";
  second->setChecked(proxy, true);
  EXPECT_TRUE(actions[proxy]->isChecked());
  // A null model empties the menu but leaves it attached to the native icon, so the same menu can
  // be filled again.
  icon.setContextMenu(nullptr);
  EXPECT_TRUE(menu->actions().isEmpty());
  EXPECT_EQ(icon.native().contextMenu(), menu);
}

// The shell hears of a click on the next turn of the loop, never inside Qt's signal.
TEST_F(TrayBackendTest, ClicksReachTheShellOnTheNextTurn) {
  QtTrayIcon icon;
  auto model = std::make_shared<shell::TrayMenuModel>();
  model->addItem(QStringLiteral("Show"), TrayMenuEntry::Kind::item);
  const int quit = model->addItem(QStringLiteral("Quit"), TrayMenuEntry::Kind::item);
  icon.setContextMenu(model);
  std::vector<int> triggered;
  const shell::TrayMenuModel* from = nullptr;
  int activated = 0;
  icon.onItemTriggered = [&](const shell::TrayMenuModel* m, int index) {
    // The model's address comes with the index, because an index means something only within the
    // menu it was taken from.
    from = m;
    triggered.push_back(index);
  };
  icon.onActivated = [&] { ++activated; };
  icon.menu()->actions()[quit]->trigger();
  // Of the two activation reasons only Trigger counts. Context asks for the menu, so the counter
  // must end at 1, not 2.
  emit icon.native().activated(QSystemTrayIcon::Trigger);
  emit icon.native().activated(QSystemTrayIcon::Context);
  // The signals above have already run their slots, so empty results here show that the callbacks
  // were queued rather than called in place.
  EXPECT_TRUE(triggered.empty());
  EXPECT_EQ(activated, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(triggered, std::vector<int>{quit});
  EXPECT_EQ(from, model.get());
  EXPECT_EQ(activated, 1);
}

// The counter outlives the icon, so a callback delivered after the icon's end would show up as 1
// here instead of touching a dead variable.
TEST_F(TrayBackendTest, AClickQueuedBeforeTheIconWentIsDropped) {
  int activated = 0;
  {
    QtTrayIcon icon;
    icon.onActivated = [&] { ++activated; };
    emit icon.native().activated(QSystemTrayIcon::Trigger);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(activated, 0);
}

TEST_F(TrayBackendTest, AnImageThatDoesNotLoadKeepsTheOldOne) {
  QtTrayIcon icon;
  const QString good = QString::fromStdString(tempPath("tray.png").string());
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::cyan);
  ASSERT_TRUE(image.save(good));
  EXPECT_TRUE(icon.setIconFromFile(good));
  // The cache key identifies the icon's content, so an unchanged key proves that the failed load
  // did not replace the icon, not even with an identical picture.
  const qint64 key = icon.native().icon().cacheKey();
  EXPECT_FALSE(icon.setIconFromFile(QString::fromStdString(tempPath("missing.png").string())));
  EXPECT_EQ(icon.native().icon().cacheKey(), key);
  icon.setToolTip(QStringLiteral("Tolvi Tolvi"));
  EXPECT_EQ(icon.native().toolTip(), QStringLiteral("Tolvi Tolvi"));
}

// The slot is never blank: before the client's image loads, and when it never does, the icon
// shows the style's glyph.
TEST_F(TrayBackendTest, TheIconIsNeverBlank) {
  QtTrayIcon icon;
  EXPECT_FALSE(icon.native().icon().isNull());
  EXPECT_FALSE(icon.setIconFromFile(QString::fromStdString(tempPath("missing.ico").string())));
  EXPECT_FALSE(icon.native().icon().isNull());
}

// The client's own icon is a resource of the build, with a picture for each size a tray asks.
TEST_F(TrayBackendTest, TheShippedIconLoadsInEverySize) {
  QtTrayIcon icon;
  const QString shipped = QDir(QString::fromLatin1(shell::kClientAssetFolder))
                              .filePath(QString::fromLatin1(shell::kTrayIconAsset));
  ASSERT_TRUE(icon.setIconFromFile(shipped)) << shipped.toStdString();
  const QList<QSize> sizes = icon.native().icon().availableSizes();
  for (const QSize want : {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(64, 64)})
    EXPECT_TRUE(sizes.contains(want)) << want.width();
  // Drawn, not blank: opaque, and more than one colour (the bolt on its tile).
  const QImage image = icon.native().icon().pixmap(QSize(24, 24)).toImage();
  QSet<QRgb> colours;
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The whole ARGB value goes into the set, so transparent and half-transparent edge pixels
      // count as colours too, while only an alpha of 255 counts as opaque.
      const QRgb p = image.pixel(x, y);
      if (qAlpha(p) == 255) ++opaque;
      colours.insert(p);
    }
  // More than 288 of the 576 pixels of a 24 by 24 picture have to be opaque.
  EXPECT_GT(opaque, 24 * 24 / 2);
  EXPECT_GT(colours.size(), 8);
}

}  // namespace
}  // namespace vusk::runner
