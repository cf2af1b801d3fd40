// The kit's shared controls as QML: every view loads without a warning, the dialogs answer
// through the navigator and the toast card and the title bar draw at both window sizes. With
// VUSK_VIEW_SHOTS set to a folder the pictures are written there.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QDirIterator>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include "fake_title_bar_window.h"
#include "foundation/clock.h"
#include "foundation/settings_list_items.h"
#include "foundation/toasts.h"
#include "software_scene.h"
#include "support/await.h"
#include "support/opener_capture.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/controls/dialogs.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/controls/title_bar.h"
#include "ui_kit/controls/toast_host.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using namespace std::chrono_literals;

using test::kitControlUrl;
using test::settle;
using test::visualChild;

TEST(ControlsQml, EveryViewLoadsClean) {
  VirtualClock clock;
  ToastHostState host(clock);
  RootNavigatorState navigator;
  fakes::FakeTitleBarWindow window;
  DesktopTitleBarModel bar(window);
  TextValidatorObject validator(
      [](const QString&) -> std::optional<QString> { return std::nullopt; });
  const QVariantMap confirm = confirmDialogContent(DialogText{QStringLiteral("Go on?")},
                                                   QStringLiteral("Tip"), true, std::nullopt)
                                  .properties;
  const QVariantMap options =
      optionsDialogContent(QStringLiteral("Mode"),
                           {QStringLiteral("Rule"), QStringLiteral("Global")}, 1)
          .properties;
  const QVariantMap text = textInputDialogContent(QStringLiteral("Port"), QStringLiteral("7891"),
                                                  QStringLiteral("7890"), &validator)
                               .properties;
  const QVariant nav = QVariant::fromValue<QObject*>(&navigator);
  test::expectQmlLoadsClean(kitControlUrl("KitIcon"), {{"icon", QStringLiteral("close")}});
  test::expectQmlLoadsClean(kitControlUrl("ToastHost"),
                            {{"host", QVariant::fromValue<QObject*>(&host)}});
  test::expectQmlLoadsClean(kitControlUrl("ToastCard"),
                            {{"host", QVariant::fromValue<QObject*>(&host)},
                             {"serial", 1},
                             {"text", QStringLiteral("Saved")},
                             {"iconName", toastIconName(ToastKind::success)},
                             {"iconGlyph", toastIconGlyph(ToastKind::success)},
                             {"iconColor", QColor(0x34C759)}});
  test::expectQmlLoadsClean(kitControlUrl("RootNavigator"), {{"navigator", nav}});
  test::expectQmlLoadsClean(kitControlUrl("DialogFrame"), {{"title", QStringLiteral("Tip")}});
  test::expectQmlLoadsClean(kitControlUrl("ConfirmDialog"),
                            {{"navigator", nav}, {"props", confirm}});
  test::expectQmlLoadsClean(kitControlUrl("OptionsDialog"),
                            {{"navigator", nav}, {"props", options}});
  test::expectQmlLoadsClean(kitControlUrl("TextInputDialog"),
                            {{"navigator", nav}, {"props", text}});
  test::expectQmlLoadsClean(kitControlUrl("DesktopTitleBar"),
                            {{"model", QVariant::fromValue<QObject*>(&bar)}});
  test::expectQmlLoadsClean(kitControlUrl("DialogBlur"));
  test::expectQmlLoadsClean(kitControlUrl("DialogButton"), {{"text", QStringLiteral("Submit")}});
  test::expectQmlLoadsClean(kitControlUrl("KitCheckBox"), {{"text", QStringLiteral("Today")}});
  test::expectQmlLoadsClean(kitControlUrl("KitTextField"), {{"text", QStringLiteral("7890")}});
}

// The kit's check box and field draw the skin theme's looks, not the stock white ones: the
// check box is clear with an outline when off and filled in the accent with its mark when on;
// the field is filled, and its outline turns to the error colour while invalid.
TEST(ControlsQml, TheCheckBoxAndTheFieldFollowTheSkinTheme) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  for (const bool checked : {false, true}) {
    auto r = test::loadQml(engine, kitControlUrl("KitCheckBox"),
                           {{"text", QStringLiteral("Don't show today")}, {"checked", checked}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    const QVariantMap look = r.object->property("look").toMap();
    QObject* box = r.object->findChild<QObject*>(QStringLiteral("kitCheckIndicator"));
    ASSERT_TRUE(box);
    const QColor fill = box->property("color").value<QColor>();
    EXPECT_EQ(fill, checked ? look["fill"].value<QColor>() : QColor(Qt::transparent)) << checked;
    EXPECT_NE(fill, QColor(Qt::white)) << checked;
    const QObject* mark = box->findChildren<QObject*>().value(0);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->property("visible").toBool(), checked);
    EXPECT_EQ(mark->property("color").value<QColor>(), look["check"].value<QColor>());
    // On an accent surface the colours swap: the box stays apart from the surface.
    r.object->setProperty("onAccent", true);
    EXPECT_EQ(mark->property("color").value<QColor>(), look["fill"].value<QColor>());
    if (checked) {
      EXPECT_EQ(box->property("color").value<QColor>(), look["check"].value<QColor>());
    }
  }
  for (const bool invalid : {false, true}) {
    auto r = test::loadQml(engine, kitControlUrl("KitTextField"), {{"invalid", invalid}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    const QVariantMap look = r.object->property("look").toMap();
    auto* frame = qvariant_cast<QObject*>(r.object->property("background"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->property("color").value<QColor>(), look["fill"].value<QColor>());
    QObject* border = qvariant_cast<QObject*>(frame->property("border"));
    ASSERT_TRUE(border);
    EXPECT_EQ(border->property("color").value<QColor>(),
              look[invalid ? "errorBorder" : "border"].value<QColor>())
        << invalid;
  }
}

// Under a skin that draws dark in the light theme the controls take the dark look by default,
// and the stock text field of the text dialog writes in the card's text colour.
TEST(ControlsQml, ADarkSkinGivesTheControlsTheDarkLookAndTheFieldReadableText) {
  const std::string before(buildTimeSkinId());
  const bool dark = isDarkActive();
  setBuildTimeSkinId("shield");
  setDarkActive(false);
  ThemeSingleton::refreshAll();
  fakes::FakeTitleBarWindow window;
  DesktopTitleBarModel bar(window);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  struct Case {
    const char* file;
    QVariantMap initial;
  };
  for (const Case& c : {Case{"DesktopTitleBar", {{"model", QVariant::fromValue<QObject*>(&bar)}}},
                        Case{"SettingsRow", {{"title", QStringLiteral("Port")}}},
                        Case{"SectionCard", {}}, Case{"SheetPageView", {}}}) {
    auto r = test::loadQml(engine, test::kitControlUrl(c.file), c.initial);
    ASSERT_TRUE(r.object) << c.file << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.object->property("dark").toBool()) << c.file;
  }

  RootNavigatorState navigator;
  TextValidatorObject validator(
      [](const QString&) -> std::optional<QString> { return std::nullopt; });
  const QVariantMap text = textInputDialogContent(QStringLiteral("Port"), QStringLiteral("7891"),
                                                  std::nullopt, &validator)
                               .properties;
  auto r =
      test::loadQml(engine, test::kitControlUrl("TextInputDialog"),
                    {{"navigator", QVariant::fromValue<QObject*>(&navigator)}, {"props", text}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  QObject* field = r.object->findChild<QObject*>(QStringLiteral("dialogInput"));
  ASSERT_TRUE(field);
  EXPECT_GT(field->property("color").value<QColor>().lightnessF(), 0.6)
      << field->property("color").value<QColor>().name().toStdString();
  setBuildTimeSkinId(before);
  setDarkActive(dark);
  ThemeSingleton::refreshAll();
}

// The strongest contrast a pixel of the item's box reaches against the box's corner (what the
// item lies on).
double strongestInk(const QImage& picture, const QQuickItem* item) {
  const QRect box =
      item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect() &
      picture.rect();
  const QRgb ground = picture.pixel(box.topLeft());
  double best = 1;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      best = std::max(best, contrastRatio(picture.pixel(x, y) | 0xFF000000u, ground | 0xFF000000u));
  return best;
}

// Every spinner of the client is the kit's ring. Under a skin whose controls keep the stock
// palette it draws in the theme's text colour, which reads on the page in both themes (the
// stock ring's dark ink vanishes on the dark page); a ring given a fill's ink draws in that,
// and one inside a disabled control keeps its ink.
TEST(ControlsQml, TheBusyRingDrawsInTheThemesInkOnEitherPage) {
  test::useSoftwareScene();
  const std::string before(buildTimeSkinId());
  const bool dark = isDarkActive();
  setBuildTimeSkinId("classic");
  for (const bool darkTheme : {false, true}) {
    setDarkActive(darkTheme);
    ThemeSingleton::refreshAll();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto r = test::loadQmlText(engine, R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
Window {
  width: 300
  height: 100
  visible: true
  color: (Theme.revision, Theme.pageBackgroundColor)
  KitBusyIndicator { objectName: "onPage"; x: 10; y: 10; width: 60; height: 60; running: true }
  Rectangle {
    x: 110; y: 10; width: 60; height: 60; color: "#1E3A8A"
    KitBusyIndicator {
      objectName: "onFill"; anchors.fill: parent; running: true; color: "white"
    }
  }
  Item {
    enabled: false; x: 210; y: 10; width: 60; height: 60
    KitBusyIndicator { objectName: "disabled"; anchors.fill: parent; running: true }
  }
})");
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(r.object.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle(400);  // the stock ring fades in
    const QImage picture = window->grabWindow();
    const struct {
      const char* ring;
      QRgb ink;
    } rings[] = {{"onPage", skinTextPrimaryColor()},
                 {"onFill", 0xFFFFFFFFu},
                 {"disabled", skinTextPrimaryColor()}};
    for (const auto& ring : rings) {
      QQuickItem* item = visualChild(window->contentItem(), QString::fromLatin1(ring.ring));
      ASSERT_TRUE(item) << ring.ring;
      auto* palette = item->property("palette").value<QObject*>();
      ASSERT_TRUE(palette) << ring.ring;
      EXPECT_EQ(palette->property("text").value<QColor>().rgba(), ring.ink) << ring.ring;
      EXPECT_GE(strongestInk(picture, item), 3.0) << ring.ring << " dark " << darkTheme;
    }
  }
  setBuildTimeSkinId(before);
  setDarkActive(dark);
  ThemeSingleton::refreshAll();
}

// The ring's colour is set in the kit alone: no view of the client draws the stock indicator.
TEST(ControlsQml, NoViewDrawsTheStockBusyIndicator) {
  static const QRegularExpression stock(QStringLiteral("(^|[^A-Za-z.])BusyIndicator\\s*\\{"),
                                        QRegularExpression::MultilineOption);
  QStringList found;
  int views = 0;
  QDirIterator it(QStringLiteral(VUSK_APP_SOURCES), {QStringLiteral("*.qml")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(QLatin1String("/KitBusyIndicator.qml"))) continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    ++views;
    if (stock.match(QString::fromUtf8(f.readAll())).hasMatch()) found << path;
  }
  EXPECT_GT(views, 100);
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

// The navigator's layer and the toast host over a page, in a window of their own.
class OverlayScene : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useSoftwareScene();
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto r = test::loadQmlText(engine, R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
Window {
  id: win
  required property QtObject navigator
  required property QtObject host
  width: 900
  height: 680
  visible: true
  color: "#F8FAFC"
  Rectangle {
    id: page
    anchors.fill: parent
    color: "#E0E7FF"
    Text { x: 40; y: 60; text: "The page behind"; font.pixelSize: 28 }
  }
  RootNavigator { anchors.fill: parent; navigator: win.navigator; backdrop: page }
  ToastHost { anchors.fill: parent; host: win.host }
})",
                               {{"navigator", QVariant::fromValue<QObject*>(&navigator)},
                                {"host", QVariant::fromValue<QObject*>(&host)}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    root = std::move(r.object);
    window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    GlobalNavigator::instance().mount(&navigator);
    host.mount();
  }
  void TearDown() override {
    GlobalNavigator::instance().unmount(&navigator);
    host.unmount();
    navigator.dismissAll();
    root.reset();
  }
  QQuickItem* find(const char* name) {
    return visualChild(window->contentItem(), QString::fromLatin1(name));
  }
  void click(const char* name) {
    QQuickItem* item = find(name);
    ASSERT_TRUE(item) << name;
    QMetaObject::invokeMethod(item, "clicked");
  }
  void shoot(const QString& name) {
    if (qEnvironmentVariableIsEmpty("VUSK_VIEW_SHOTS")) return;
    for (const QSize size : test::kWindowSizes) {
      window->resize(size);
      settle(50);
      test::saveViewShot(window->grabWindow(), name);
    }
    window->resize(test::kWindowSizes[0]);
  }

  VirtualClock clock;
  ToastHostState host{clock};
  RootNavigatorState navigator;
  QQmlEngine engine;
  std::unique_ptr<QObject> root;
  QQuickWindow* window = nullptr;
};

TEST_F(OverlayScene, AConfirmReturnsThePressedValueAndTheBarrierDarkensThePage) {
  auto asking = showConfirmDialog(DialogText{QStringLiteral("Remove this node from the list?")},
                                  QStringLiteral("Remove"));
  settle();
  ASSERT_TRUE(find("dialogCard"));
  const QImage picture = window->grabWindow();
  // Black at 38 % over the page: the page's blue shows darkened at the corner.
  const QColor corner = picture.pixelColor(4, 4);
  EXPECT_NEAR(corner.red(), qRound(0xE0 * 0.62), 3);
  EXPECT_NEAR(corner.blue(), qRound(0xFF * 0.62), 3);
  shoot(QStringLiteral("dialog-confirm"));
  click("dialogAction0");  // Cancel
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<bool>(false));

  auto again = showConfirmDialog(DialogText{QStringLiteral("Sure?")}, QStringLiteral("Tip"));
  settle(50);
  click("dialogAction1");
  EXPECT_EQ(test::awaitTask(std::move(again)), std::optional<bool>(true));
  settle(150);
  EXPECT_FALSE(find("dialogCard"));
}

// The confirmation's text lies in an area 300 wide (the card adds its padding around it) and at
// most 200 high, scrolling beyond; in the smallest window the card keeps 24 px from each side.
TEST_F(OverlayScene, AConfirmationsTextIs300WideAndAtMost200High) {
  QString longText;
  for (int i = 0; i < 40; ++i) longText += QStringLiteral("This line repeats to fill. ");
  auto asking = showConfirmDialog(DialogText{longText}, QStringLiteral("Tip"));
  for (const QSize size : {QSize(900, 680), QSize(380, 400)}) {
    window->resize(size);
    settle(80);
    QQuickItem* card = find("dialogCard");
    QQuickItem* body = find("dialogBody");
    ASSERT_TRUE(card && body) << size.width();
    // The card's padding is 20 a side, 16 in a window lower than 480.
    const double padding = size.height() < 480 ? 16.0 : 20.0;
    EXPECT_NEAR(body->width(), std::min(300.0, size.width() - 48.0 - 2 * padding), 0.5)
        << size.width();
    EXPECT_LE(body->height(), 200.5) << size.width();
    EXPECT_TRUE(body->property("interactive").toBool()) << "the long text scrolls";
    EXPECT_LE(card->width(), size.width() - 48 + 0.5) << size.width();
  }
  window->resize(test::kWindowSizes[0]);
  settle(50);
  click("dialogAction0");
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<bool>(false));
}

// A link tapped in a styled confirm text goes to the system only through the link rule: a web
// link without a host and a script link never reach the opener; a web link does.
TEST_F(OverlayScene, AConfirmsStyledLinksReachTheOpenerOnlyThroughTheLinkRule) {
  test::OpenerCapture opener;
  const std::vector<std::string>& opened = opener.opened;
  auto asking = showConfirmDialog(
      DialogText{QStringLiteral("See <a href=\"https://vusk.example/terms\">the terms</a>"), true},
      QStringLiteral("Terms"));
  settle();
  QQuickItem* content = find("dialogContent");
  ASSERT_TRUE(content);
  for (const char* refused : {"http:///x", "javascript:alert(1)", "file:///etc/passwd"}) {
    QMetaObject::invokeMethod(content, "linkActivated", Q_ARG(QString, QString::fromLatin1(refused)));
    EXPECT_TRUE(opened.empty()) << refused;
  }
  QMetaObject::invokeMethod(content, "linkActivated",
                            Q_ARG(QString, QStringLiteral("https://vusk.example/terms")));
  EXPECT_EQ(opened, std::vector<std::string>{"https://vusk.example/terms"});
  click("dialogAction0");
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<bool>(false));
}

// The dialog frame keeps its content at most 300 wide and 500 high (the window less 40), its
// card inside the window less 24 px at the top and the bottom with the title and the actions in
// view, and a content too tall for that scrolls; it follows the window while open.
TEST_F(OverlayScene, TheDialogFrameFitsTheWindowAndScrollsItsContent) {
  QStringList options;
  for (int i = 0; i < 24; ++i) options << QStringLiteral("Option %1").arg(i);
  auto asking =
      showGlobalDialog(DialogContent{QStringLiteral("options"),
                                     {{QStringLiteral("title"), QStringLiteral("Pick one")},
                                      {QStringLiteral("options"), options},
                                      {QStringLiteral("currentIndex"), 3}}},
                       true);
  for (const QSize size : {QSize(380, 400), QSize(900, 680), QSize(1400, 1100)}) {
    window->resize(size);
    // The card has taken the new size's place once it lies inside the window's margins.
    test::waitUntil([&] {
      QQuickItem* c = find("dialogCard");
      if (!c) return false;
      const QRectF r = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
      return r.top() >= 23.5 && r.bottom() <= size.height() - 23.5;
    });
    settle(80);
    QQuickItem* card = find("dialogCard");
    QQuickItem* body = find("dialogBody");
    QQuickItem* title = find("dialogTitle");
    ASSERT_TRUE(card && body && title) << size.width() << "x" << size.height();
    const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    EXPECT_GE(box.top(), 23.5) << size.width() << "x" << size.height();
    EXPECT_LE(box.bottom(), size.height() - 23.5) << size.width() << "x" << size.height();
    EXPECT_LE(body->width(), std::min(300, size.width() - 40) + 0.5);
    EXPECT_LE(body->height(), std::min(500, size.height() - 40) + 0.5);
    EXPECT_TRUE(body->property("interactive").toBool()) << "24 options scroll";
    const QRectF head = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    EXPECT_TRUE(box.contains(head));
  }
  window->resize(test::kWindowSizes[0]);
  settle(50);
  click("dialogOption5");
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<QVariant>(QVariant(5)));
}

// Actions too long to stand side by side stand one a line, each across the card, inside it.
TEST_F(OverlayScene, LongActionsStandOneALineAcrossTheCard) {
  window->resize(380, 400);
  const QVariantList actions = {
      QVariantMap{{QStringLiteral("label"), QStringLiteral("Отменить и вернуться назад")},
                  {QStringLiteral("result"), 0}},
      QVariantMap{{QStringLiteral("label"), QStringLiteral("Всё равно выйти из приложения")},
                  {QStringLiteral("result"), 1}}};
  auto asking = showGlobalDialog(
      DialogContent{QStringLiteral("confirm"),
                    {{QStringLiteral("title"), QStringLiteral("Выход")},
                     {QStringLiteral("content"), QStringLiteral("Отключиться и выйти?")},
                     {QStringLiteral("actions"), actions}}},
      true);
  settle(80);
  QQuickItem* card = find("dialogCard");
  QQuickItem* first = find("dialogAction0");
  QQuickItem* second = find("dialogAction1");
  ASSERT_TRUE(card && first && second);
  const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
  const QRectF a = first->mapRectToScene(QRectF(0, 0, first->width(), first->height()));
  const QRectF b = second->mapRectToScene(QRectF(0, 0, second->width(), second->height()));
  EXPECT_LT(a.bottom(), b.top() + 0.5) << "one a line";
  EXPECT_DOUBLE_EQ(a.width(), b.width());
  EXPECT_NEAR(a.width(), card->property("availableWidth").toDouble(), 0.5);
  EXPECT_TRUE(box.contains(a) && box.contains(b));
  EXPECT_LE(box.right(), 380 - 23.5);
  click("dialogAction1");
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<QVariant>(QVariant(1)));
  window->resize(test::kWindowSizes[0]);
}

// The list editor's dialog is the labelled one: an empty entry is refused like any labelled
// field, a listed one by the editor's own check, and a new one is added.
TEST_F(OverlayScene, TheListEditorsDialogRefusesAnEmptyEntryAndAddsANewOne) {
  std::optional<QStringList> got;
  ListEditorTile tile{QStringLiteral("Bypass domain"),
                      {QStringLiteral("a.com")},
                      std::nullopt,
                      [&](QStringList l) { got = l; },
                      {},
                      {}};
  auto editing = editListEditorItem(tile, std::nullopt);
  settle(50);
  QQuickItem* input = find("dialogInput");
  ASSERT_TRUE(input);
  EXPECT_EQ(find("dialogFieldLabel")->property("text").toString(), QStringLiteral("Value"));
  EXPECT_EQ(find("dialogInputOk")->property("text").toString(), QStringLiteral("Confirm"));
  EXPECT_FALSE(find("dialogInputReset")->isVisible());
  click("dialogInputOk");
  EXPECT_TRUE(navigator.open()) << "an empty entry closed the dialog";
  EXPECT_EQ(find("dialogInputError")->property("text").toString(),
            QStringLiteral("Value cannot be empty"));
  EXPECT_TRUE(input->property("invalid").toBool()) << "the refused field shows the error look";
  settle(100);
  shoot(QStringLiteral("dialog-text-input-error"));
  input->setProperty("text", QStringLiteral("a.com"));
  click("dialogInputOk");
  EXPECT_TRUE(navigator.open());
  EXPECT_EQ(find("dialogInputError")->property("text").toString(),
            QStringLiteral("Current Value already exists"));
  input->setProperty("text", QStringLiteral("b.com"));
  click("dialogInputOk");
  test::awaitTask(std::move(editing));
  EXPECT_EQ(got, (QStringList{QStringLiteral("a.com"), QStringLiteral("b.com")}));
}

TEST_F(OverlayScene, ResetClosesWithTheDefaultAndTheBarrierDismissesWithNone) {
  auto asking = showTextInputDialog(QStringLiteral("Port"), QStringLiteral("7891"),
                                    QStringLiteral("7890"), {});
  // However slow the machine, the dialog's buttons are there once it has opened.
  test::waitUntil([&] {
    QQuickItem* r = find("dialogInputReset");
    return r && r->isVisible();
  });
  QQuickItem* reset = find("dialogInputReset");
  ASSERT_TRUE(reset);
  EXPECT_TRUE(reset->isVisible());
  EXPECT_EQ(reset->property("text").toString(), QStringLiteral("Reset"));
  EXPECT_EQ(find("dialogInputOk")->property("text").toString(), QStringLiteral("Submit"));
  click("dialogInputReset");
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<QString>(QStringLiteral("7890")));

  // The settings tiles' own opener: a default equal to the start text offers no Reset.
  auto dismissed = vusk::showTextInputDialog(QStringLiteral("Port"), QStringLiteral("7890"),
                                             QStringLiteral("7890"), QString(), {});
  settle(200);
  EXPECT_FALSE(find("dialogInputReset")->isVisible()) << "the start text is the default";
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(test::awaitTask(std::move(dismissed)), std::nullopt);
}

TEST_F(OverlayScene, AnOptionsDialogYieldsThePickedIndex) {
  auto picking = showGlobalDialog(optionsDialogContent(
      QStringLiteral("Mode"), {QStringLiteral("Rule"), QStringLiteral("Global")}, 0));
  settle(50);
  click("dialogOption1");
  EXPECT_EQ(test::awaitTask(std::move(picking)), std::optional<QVariant>(1));
}

TEST_F(OverlayScene, ToastCardsSwitchByTheirSerialAndATapHidesTheCurrentOne) {
  ASSERT_TRUE(showToast(QStringLiteral("Copied to the clipboard"), std::nullopt, false,
                        ToastKind::success));
  settle();
  QQuickItem* card = find("toastCard");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->property("serial").toInt(), 1);
  // 64 px below the content's top, centred, at most 420 wide.
  const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
  EXPECT_NEAR(box.top(), 64, 0.5);
  EXPECT_NEAR(box.center().x(), 450, 1);
  EXPECT_LE(box.width(), 420);
  shoot(QStringLiteral("toast-info"));

  ASSERT_TRUE(
      showErrorToast(QStringLiteral("The subscription could not be updated: the server did not "
                                    "answer in time. Try again later.")));
  settle();
  card = find("toastCard");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->property("serial").toInt(), 2) << "the first card has switched out";
  EXPECT_LE(card->width(), 420);
  shoot(QStringLiteral("toast-error"));
  QTest::mouseClick(window, Qt::LeftButton, {}, card->mapToScene(QPointF(20, 10)).toPoint());
  EXPECT_FALSE(host.hasToast());
  settle();
  EXPECT_FALSE(find("toastCard"));

  // The hide timer runs on the injected clock.
  ASSERT_TRUE(showToast(QStringLiteral("Saved")));
  clock.advance(toastDuration(ToastKind::info, QStringLiteral("Saved")));
  EXPECT_FALSE(host.hasToast());
}

// The title bar over a fake window: a double click toggles, the icons follow the answers.
TEST(TitleBarQml, DrawsAtBothWidthsAndADoubleClickToggles) {
  test::useSoftwareScene();
  fakes::FakeTitleBarWindow fake;
  fake.maximized = true;
  DesktopTitleBarModel bar(fake);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQmlText(engine, R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
Window {
  id: win
  required property QtObject bar
  width: 900
  height: 680
  visible: true
  color: "#F1F5F9"
  DesktopTitleBar { width: parent.width; model: win.bar }
})",
                             {{"bar", QVariant::fromValue<QObject*>(&bar)}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(r.object.get());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QCoreApplication::processEvents();
  EXPECT_EQ(fake.calls, QStringList{"read"}) << "the bar starts from the window's state";
  QQuickItem* glyph = visualChild(window->contentItem(), QStringLiteral("maximizeGlyph"));
  ASSERT_TRUE(glyph);
  EXPECT_EQ(glyph->property("icon").toString(), QStringLiteral("filter_none"));

  for (const QSize size : test::kWindowSizes) {
    window->resize(size);
    settle(50);
    QQuickItem* close = visualChild(window->contentItem(), QStringLiteral("closeButton"));
    ASSERT_TRUE(close);
    const QRectF box = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
    EXPECT_NEAR(box.right(), size.width() - 4, 0.5) << "a 4 px gap after close";
    EXPECT_EQ(box.size(), QSizeF(32, 32));
    if (!qEnvironmentVariableIsEmpty("VUSK_VIEW_SHOTS"))
      test::saveViewShot(window->grabWindow(), QStringLiteral("title-bar-maximised"));
  }
  window->resize(test::kWindowSizes[0]);
  settle(50);
  QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(300, 20));
  QCoreApplication::processEvents();
  EXPECT_EQ(fake.calls, (QStringList{"read", "toggleMaximize"}));
  EXPECT_EQ(glyph->property("icon").toString(), QStringLiteral("crop_square"));
  EXPECT_EQ(glyph->width(), 18);
}

}  // namespace
}  // namespace vusk::ui
