// The ticket pages load offscreen without a QML warning over their view-models on the stand-in
// panel and show what those say: the list's cards and empty view, the form with a picture, the
// conversation with its messages and reply box, and the closed bar in place of the reply box.

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "screens/support/tickets/ticket_qml_types.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ticket_fixture.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::support {
namespace {

using test::visualChild;
using test_rig::TicketRig;

// The tests share these three page addresses. They use the qrc scheme, so the pages come from
// resources linked into the test program and not from the disk.
const QUrl kList(QStringLiteral("qrc:/Vusk/Screens/Support/qml/TicketsPage.qml"));
const QUrl kDetail(QStringLiteral("qrc:/Vusk/Screens/Support/qml/TicketDetailPage.qml"));
const QUrl kSheet(QStringLiteral("qrc:/Vusk/Screens/Support/qml/NewTicketSheet.qml"));

// Adds a QML engine to the shared ticket rig. The engine is a member, so it outlives the load
// results and models that a test body keeps as locals.
class TicketPagesQml : public TicketRig {
 protected:
  void SetUp() override {
    TicketRig::SetUp();
    useTicketQmlTypes();
  }
  // Gives a page its model and a 400 by 800 size as starting properties. Only the pointer goes
  // into the variant, so the model has to outlive the result. The tests declare the model first,
  // and C++ then destroys the loaded page before it.
  test::QmlLoadResult load(const QUrl& url, QObject* model) {
    return test::loadQml(engine, url,
                         {{"model", QVariant::fromValue(model)}, {"width", 400}, {"height", 800}});
  }
  QQmlEngine engine;
};

TEST_P(TicketPagesQml, ListEmptyAndWithCards) {
  {
    // The inner block ends the empty page and its model before a ticket is added, so the second
    // half starts with a new model and a new page.
    TicketsPageModel empty(deps());
    ASSERT_TRUE(waitFor([&] { return empty.content() == QLatin1String("empty"); }));
    auto r = load(kList, &empty);
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    auto* root = qobject_cast<QQuickItem*>(r.object.get());
    EXPECT_TRUE(visualChild(root, "ticketsEmpty")->isVisible());
    EXPECT_EQ(visualChild(root, "emptyTicketsTitle")->property("text").toString(),
              QStringLiteral("No tickets yet"));
  }
  panel.addTicket(kEmail, {{"subject", "A ticket"}, {"level", 2}, {"status", 0}});
  // The container is shared by both models. Without this call the second one could be handed the
  // empty list already read for the first.
  state::invalidate(container, panel_api::getTicketsProvider);
  TicketsPageModel page(deps());
  ASSERT_TRUE(waitFor([&] { return page.content() == QLatin1String("list"); }));
  auto r = load(kList, &page);
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  test_rig::settle();
  EXPECT_EQ(visualChild(root, "ticketSubject")->property("text").toString(),
            QStringLiteral("A ticket"));
  // Level 2 is the ticket added above; the card shows the word for it, not the number.
  EXPECT_EQ(visualChild(root, "ticketPriority")->property("text").toString(),
            QStringLiteral("High"));
  // The form and a conversation open over the list.
  page.openNewTicketSheet();
  // The argument is a row in the list, not a ticket id. Row 0 is the only ticket there is.
  page.openTicketDetail(0);
  test_rig::settle(200);
  EXPECT_NE(visualChild(root, "newTicketSheet"), nullptr);
  EXPECT_NE(visualChild(root, "ticketDetailPage"), nullptr);
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

TEST_P(TicketPagesQml, FormWithAPicture) {
  NewTicketSheetModel form(deps(), {});
  // The address is put into the form directly, so neither the picker nor an upload takes part.
  // This test is about what the sheet shows.
  form.addPicture(QString::fromStdString(images.pictureUrl("http", 0)));
  auto r = load(kSheet, &form);
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  EXPECT_TRUE(visualChild(root, "newTicketPictures")->isVisible());
  EXPECT_TRUE(visualChild(root, "newTicketUploadImage")->isVisible());

  // Without an upload key there is no picture button.
  upload.key.clear();
  // A second model is built after the key is cleared, so the check does not depend on the first
  // form noticing the change. The button item still exists; only its visibility differs.
  NewTicketSheetModel keyless(deps(), {});
  auto k = load(kSheet, &keyless);
  ASSERT_TRUE(k.object) << k.problems.join('\n').toStdString();
  EXPECT_FALSE(
      visualChild(qobject_cast<QQuickItem*>(k.object.get()), "newTicketUploadImage")->isVisible());
}

// The form's sheet takes the keyboard as it opens: Escape closes it, as its close button does.
TEST_P(TicketPagesQml, EscapeClosesTheNewTicketSheet) {
  TicketsPageModel page(deps());
  // Any state but loading will do here, because the sheet is opened by the model and not from a
  // card.
  ASSERT_TRUE(waitFor([&] { return page.content() != QLatin1String("loading"); }));
  auto r = load(kList, &page);
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  QQuickWindow window;
  window.resize(400, 800);
  // Key events need a window, so the page is hung under the window's content item. This sets the
  // visual parent only; the load result still owns the object.
  root->setParentItem(window.contentItem());
  window.show();
  // Key focus goes to an item only while its window is active.
  window.requestActivate();
  test_rig::settle();
  page.openNewTicketSheet();
  test_rig::settle(200);
  ASSERT_NE(page.sheet(), nullptr);
  // The key goes to the window, which passes it to the item with focus. It closes the sheet only
  // if the sheet, not the list under it, has taken the keyboard.
  QTest::keyClick(&window, Qt::Key_Escape);
  test_rig::settle(100);
  // Both sides are checked: the model has dropped its sheet and the page has removed the item that
  // showed it.
  EXPECT_EQ(page.sheet(), nullptr);
  EXPECT_EQ(visualChild(root, "newTicketSheet"), nullptr);
  // The window is declared after the load result and is therefore destroyed first. Detaching the
  // page keeps it out of the window's teardown.
  root->setParentItem(nullptr);
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

TEST_P(TicketPagesQml, ConversationOpenAndClosed) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // Both tickets get the same two messages, so the pages can differ only through the tickets' own
  // fields. The second message holds a line of text and a picture, which gives the page a picture
  // item to build.
  const auto messages = nlohmann::json::array(
      {{{"id", 1},
        {"ticket_id", 0},
        {"is_me", true},
        {"message", "It drops every hour"},
        {"created_at", now - 3600},
        {"updated_at", now - 3600}},
       {{"id", 2},
        {"ticket_id", 0},
        {"is_me", false},
        {"message", "Please send a screenshot\n![image](http://127.0.0.1:1/none.jpg)"},
        {"created_at", now - 60},
        {"updated_at", now - 60}}});
  const int open =
      panel.addTicket(kEmail, {{"subject", "Drops"}, {"level", 1}, {"status", 0}}, messages);
  const int closed =
      panel.addTicket(kEmail, {{"subject", "Done"}, {"level", 1}, {"status", 1}}, messages);
  TicketConversationModel openPage(deps(), open);
  TicketConversationModel closedPage(deps(), closed);
  // One wait covers both conversations, since each model reads its ticket on its own.
  ASSERT_TRUE(waitFor([&] {
    return openPage.content() == QLatin1String("ticket") &&
           closedPage.content() == QLatin1String("ticket");
  }));
  auto r = load(kDetail, &openPage);
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  test_rig::settle(200);
  EXPECT_TRUE(visualChild(root, "ticketReplyBox")->isVisible());
  EXPECT_FALSE(visualChild(root, "ticketClosedBar")->isVisible());
  // The lookup yields one item although there are two messages; the text expected is that of the
  // first.
  EXPECT_EQ(visualChild(root, "ticketMessageText")->property("text").toString(),
            QStringLiteral("It drops every hour"));
  // Only the item's presence is checked, not that its picture has loaded.
  EXPECT_NE(visualChild(root, "ticketMessagePicture"), nullptr);
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();

  auto c = load(kDetail, &closedPage);
  ASSERT_TRUE(c.object) << c.problems.join('\n').toStdString();
  auto* closedRoot = qobject_cast<QQuickItem*>(c.object.get());
  // The box and the bar exist on both pages and swap visibility with the status: 0 shows the box
  // and hides the bar, 1 does the reverse.
  EXPECT_FALSE(visualChild(closedRoot, "ticketReplyBox")->isVisible());
  EXPECT_TRUE(visualChild(closedRoot, "ticketClosedBar")->isVisible());
  EXPECT_EQ(visualChild(closedRoot, "ticketClosedText")->property("text").toString(),
            QStringLiteral("Ticket closed"));
  EXPECT_TRUE(c.problems.isEmpty()) << c.problems.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Flavours, TicketPagesQml, ::testing::Values(testbed::Flavour::XBoard));

}  // namespace
}  // namespace vusk::screens::support
