// The ticket pages: the shared vocabulary (status, priority, ages, message times, message
// pieces); the picture upload against the stand-in image host (the size limit, the host's
// failures, the 30 s limit on the virtual clock, the key kept out of log lines and texts); and
// the list, the new-ticket form and the conversation against the stand-in panel in both
// flavours.

#include <QBuffer>
#include <QImageReader>
#include <QUrlQuery>

#include "screens/support/tickets/ticket_texts.h"
#include "screens/support/tickets/ticket_views.h"
#include "ticket_fixture.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::screens::support {
namespace {

using test_rig::settle;
using test_rig::TicketRig;
using testbed::Fault;
using testbed::ImageHostServer;
using vusk::test::awaitTask;

// The expected texts are English, so the language is fixed for each test and reset afterwards to
// keep it from reaching later tests.
class TicketTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { vusk::test::useTestLanguage("en"); }
  void TearDown() override { vusk::test::resetTestLanguage(); }
};

TEST_F(TicketTextsTest, StatusAndPriority) {
  struct Status {
    int status, reply;
    const char* text;
    QRgb colour;
  };
  // Status 1 gives "Closed" whatever the reply flag says. The flag counts only at status 0, where
  // 1 means replied and 0 still waiting.
  for (const Status& c :
       {Status{1, 1, "Closed", 0xFF9E9E9E}, Status{1, 0, "Closed", 0xFF9E9E9E},
        Status{0, 1, "Replied", 0xFF4CAF50}, Status{0, 0, "Awaiting reply", 0xFFFF9800}}) {
    const TicketBadge b = ticketStatusText(c.status, c.reply);
    EXPECT_EQ(b.text, QString::fromUtf8(c.text)) << c.status << "/" << c.reply;
    // The colours are compared with their alpha byte, so a badge in the right shade that is partly
    // transparent fails too.
    EXPECT_EQ(b.colour.rgba(), c.colour) << c.status << "/" << c.reply;
  }
  struct Priority {
    int level;
    const char* text;
    QRgb colour;
  };
  // Only 0, 1 and 2 have words of their own. Anything else, here 3, 5 and -1, falls back to the
  // grey "Normal" and is not an error.
  for (const Priority& c :
       {Priority{0, "Low", 0xFF009688}, Priority{1, "Medium", 0xFFFF9800},
        Priority{2, "High", 0xFFF44336}, Priority{3, "Normal", 0xFF9E9E9E},
        Priority{5, "Normal", 0xFF9E9E9E}, Priority{-1, "Normal", 0xFF9E9E9E}}) {
    const TicketBadge b = ticketPriorityText(c.level);
    EXPECT_EQ(b.text, QString::fromUtf8(c.text)) << c.level;
    EXPECT_EQ(b.colour.rgba(), c.colour) << c.level;
  }
}

TEST_F(TicketTextsTest, AgesAndMessageTimes) {
  // The present is passed in as a fixed moment, so the results do not depend on when the test
  // runs.
  const QDateTime now(QDate(2026, 3, 10), QTime(12, 0, 0));
  using std::chrono::seconds;
  // Each entry is an age in seconds, mostly at the edge of a unit, and units round down: 59 * 60 +
  // 59 is one second short of an hour and gives 59 min. From 30 days on the date itself is shown:
  // 10 March less 30 days is 8 February.
  const std::pair<qint64, const char*> ages[] = {
      {59, "Just now"},
      {-300, "Just now"},  // in the future
      {61 * 60, "1 h ago"},
      {59 * 60 + 59, "59 min ago"},
      {23 * 3600 + 59 * 60, "23 h ago"},
      {29 * 86400 + 23 * 3600, "29 d ago"},
      {30 * 86400, "2026-02-08"},
  };
  // The age is subtracted, so the entry of -300 yields a time five minutes ahead of now.
  for (const auto& [ago, text] : ages)
    EXPECT_EQ(ticketAgeText(now.addSecs(-ago), now), QString::fromUtf8(text)) << ago;

  // 25 h before noon on the 10th is 11:00 on the 9th. That is a day or more, so the date is put in
  // front, its month and day without leading zeros.
  EXPECT_EQ(ticketMessageTime(now.addSecs(-25 * 3600), now), QStringLiteral("3/9 11:00"));
  // On the previous calendar day but less than a day ago: the time alone.
  const QDateTime morning(QDate(2026, 3, 10), QTime(8, 30, 0));
  // 23 h before 08:30 is 09:30 the day before. The elapsed time decides whether a date is shown,
  // not the change of calendar day.
  EXPECT_EQ(ticketMessageTime(morning.addSecs(-23 * 3600), morning), QStringLiteral("09:30"));
  EXPECT_EQ(ticketMessageTime(now.addSecs(-3600), now), QStringLiteral("11:00"));
  EXPECT_EQ(ticketMessageTime(QDateTime(QDate(2026, 1, 5), QTime(9, 7)), now),
            QStringLiteral("1/5 09:07"));
}

TEST_F(TicketTextsTest, MessagePieces) {
  using Kind = TicketMessagePart::Kind;
  // No "![": verbatim, markdown characters and a bare link included.
  const QString plain = QStringLiteral("see https://a.example/x and **this**");
  // The whole message comes back as a single text part, so the stars are not taken as emphasis.
  EXPECT_EQ(ticketMessageParts(plain), (std::vector<TicketMessagePart>{{Kind::text, plain}}));
  // The line breaks around the pictures belong to no part: "details" loses its break, and no empty
  // part stands between the two pictures. The angle brackets and the title of the second one are
  // dropped as well, leaving the bare address.
  EXPECT_EQ(
      ticketMessageParts(QStringLiteral("details\n![image](https://i.example/1.jpg)\n"
                                        "![shot](<https://i.example/2.png> \"t\")")),
      (std::vector<TicketMessagePart>{{Kind::markdown, QStringLiteral("details")},
                                      {Kind::image, QStringLiteral("https://i.example/1.jpg")},
                                      {Kind::image, QStringLiteral("https://i.example/2.png")}}));
  // A "![" that is no image stays markdown.
  EXPECT_EQ(ticketMessageParts(QStringLiteral("odd ![ text")),
            (std::vector<TicketMessagePart>{{Kind::markdown, QStringLiteral("odd ![ text")}}));
  // This is the line the forms put into a message for a picture, in the same shape that the
  // splitting above turns back into an image part.
  EXPECT_EQ(ticketImageLine(QStringLiteral("https://i.example/1.jpg")),
            QStringLiteral("![image](https://i.example/1.jpg)"));
}

// ---- upload ---------------------------------------------------------------------------------

class TicketUploadTest : public ::testing::Test {
 protected:
  // The host takes its key before it is given an address. The address comes from addHost, so it is
  // known only once that call has returned.
  void SetUp() override {
    vusk::test::useTestLanguage("en");
    images.setKey(kKey);
    address = QString::fromStdString(images.addHost("http", "127.0.0.1").baseUrl());
  }
  void TearDown() override {
    images.stop();
    vusk::test::resetTestLanguage();
  }
  // Runs a task to its end and turns its exception into text. A task that succeeds gives a marker
  // that equals none of the expected messages, so a missing failure shows up as a plain mismatch.
  QString failureOf(QCoro::Task<QString> task) {
    try {
      awaitTask(std::move(task));
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
  }
  // The right key is the default; a test passes another one to see it refused. Address, clock and
  // network manager are the fixture's own.
  QCoro::Task<QString> upload(QByteArray bytes, QString key = QString::fromLatin1(kKey)) {
    return uploadImageToHost(clock, network, address, std::move(key), std::move(bytes));
  }
  static constexpr const char* kKey = "k3y-s3cret-for-tests";
  ImageHostServer images;
  QString address;
  // Time on this clock moves only when a test advances it, so the upload's limit can be tested
  // without waiting for it.
  VirtualClock clock;
  QNetworkAccessManager network;
};

TEST_F(TicketUploadTest, SizeLimitAndTheRequestTheHostWants) {
  vusk::test::LogCapture log;
  // The length is exactly the limit, which must still be accepted. Three bytes of 7f become "f39/"
  // in base64, so the text is full of slashes that have to survive the form encoding.
  QByteArray exact(static_cast<int>(kMaxTicketImageBytes), '\x7f');
  exact[0] = '\xff';
  const QString url = awaitTask(upload(exact));
  EXPECT_EQ(url, QString::fromStdString(images.pictureUrl("http", 0)));
  ASSERT_EQ(images.uploads().size(), 1u);
  // The host keeps the picture as the base64 text it received, so the comparison is with the
  // encoded bytes.
  EXPECT_EQ(images.uploads()[0], exact.toBase64().toStdString());
  const auto sent = images.log().last(ImageHostServer::kUploadPath);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "POST");
  // The key travels in the address's query and not in the form body. That is why the log checks
  // matter: a logged address could carry it along.
  EXPECT_EQ(sent->queryValue("key"), kKey);
  EXPECT_EQ(sent->header("content-type"), "application/x-www-form-urlencoded");

  // One byte more: refused before any request.
  const size_t before = images.log().count(ImageHostServer::kUploadPath);
  // The failure text alone would not show where the refusal came from. The unchanged request count
  // shows that nothing reached the host.
  EXPECT_EQ(failureOf(upload(exact + "x")),
            QStringLiteral("Exception: Image must be 5 MB or smaller"));
  EXPECT_EQ(images.log().count(ImageHostServer::kUploadPath), before);
  EXPECT_EQ(failureOf(upload("abc", QString())),
            QStringLiteral("Exception: Image upload is not available"));
  EXPECT_EQ(images.log().count(ImageHostServer::kUploadPath), before);
  // The key is not sent in clear text to another machine.
  EXPECT_EQ(failureOf(uploadImageToHost(clock, network, QStringLiteral("http://images.example"),
                                        QString::fromLatin1(kKey), "abc")),
            QStringLiteral("Exception: Image upload failed"));
  // The capture was started first in this test, so it covers the accepted upload and each refused
  // one.
  EXPECT_FALSE(log.contains(QString::fromLatin1(kKey))) << log.joined().toStdString();
}

TEST_F(TicketUploadTest, HostFailuresGiveTheirTextsWithoutTheKey) {
  vusk::test::LogCapture log;
  images.setMode(ImageHostServer::Mode::status, 502);
  // For an error status the text carries the code and nothing from the host's answer.
  EXPECT_EQ(failureOf(upload("abc")), QStringLiteral("Exception: Upload failed (HTTP 502)"));
  // The host answers without success but with a reason, and the reason is shown as it stands. The
  // next case gives no reason and gets the general text.
  images.setMode(ImageHostServer::Mode::noSuccess, 0, "Rate limit reached");
  EXPECT_EQ(failureOf(upload("abc")), QStringLiteral("Exception: Rate limit reached"));
  images.setMode(ImageHostServer::Mode::noSuccess);
  EXPECT_EQ(failureOf(upload("abc")), QStringLiteral("Exception: Image upload failed"));
  // Back to normal operation, so that the 400 below comes from the wrong key and not from a mode
  // left over from above.
  images.setMode(ImageHostServer::Mode::success);
  EXPECT_EQ(failureOf(upload("abc", QStringLiteral("wrong-key"))),
            QStringLiteral("Exception: Upload failed (HTTP 400)"));

  // The host is still silent after 30 s of the virtual clock: the time-out, nothing of the key.
  images.setMode(ImageHostServer::Mode::slow, 0, {}, std::chrono::seconds(60));
  bool failedOnTime = false;
  QString text;
  // The exception is caught inside the task and kept in two variables, so the test can look midway
  // and see that nothing has failed yet. The coroutine reaches them through the lambda's captures,
  // so the lambda must be a named object that lives until the task is finished.
  auto run = [&]() -> QCoro::Task<void> {
    try {
      QCoro::Task<QString> uploading = upload("abc");
      co_await std::move(uploading);
    } catch (const std::exception& e) {
      text = QString::fromUtf8(e.what());
      failedOnTime = true;
    }
  };
  // A QCoro task starts at once and runs to its first suspension, so the upload is already under
  // way when the loop below begins.
  QCoro::Task<void> running = run();
  // The request crosses a real socket and needs the event loop. At most 500 rounds of 10 ms are
  // spent until the host has it; only then may the clock be moved.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 500 && images.peakConcurrent(ImageHostServer::kUploadPath) == 0; ++i)
      settle(10);
    return images.peakConcurrent(ImageHostServer::kUploadPath) > 0;
  }());
  // The limit waits on the clock: one that fell due early would have left it on the way.
  const std::size_t waiting = clock.pendingTimers();
  ASSERT_GE(waiting, 1u);
  clock.advance(Millis(29'000));
  // At 29 s the count of timers has not changed, so none has fired. The next 2 s bring the total
  // to 31 s, just past the limit of 30.
  EXPECT_EQ(clock.pendingTimers(), waiting) << "the limit is still ahead";
  EXPECT_FALSE(failedOnTime);
  clock.advance(Millis(2'000));
  // The task catches its own failure, so waiting for it here does not throw. The outcome is read
  // from the flag and the text.
  awaitTask(std::move(running));
  EXPECT_TRUE(failedOnTime);
  EXPECT_EQ(text, QStringLiteral("Exception: Request timed out, please try again later"));
  EXPECT_FALSE(log.contains(QString::fromLatin1(kKey))) << log.joined().toStdString();
  // The upload's path is in the log, so the missing key above is not simply due to an empty log.
  EXPECT_TRUE(log.contains(QStringLiteral("/1/upload")));
}

TEST_F(TicketUploadTest, PickedPicturesAreNarrowedToJpeg) {
  // Wider than the limit of 1920: the height shrinks by the same factor, 1000 * 1920 / 4000 = 480.
  QImage wide(4000, 1000, QImage::Format_ARGB32);
  // The fill is half transparent, so the input has an alpha channel, which JPEG cannot store.
  wide.fill(QColor(10, 200, 30, 128));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  wide.save(&buffer, "PNG");
  const QByteArray jpeg = reencodeTicketImage(png);
  // The buffer is not opened here; QImageReader opens a closed device for reading itself. No
  // format is named, so the reader reports what it finds in the bytes.
  QBuffer in;
  in.setData(jpeg);
  QImageReader reader(&in);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  EXPECT_EQ(reader.size(), QSize(1920, 480));
  // Bytes that are no picture give an empty array and not an exception, so a caller has to test
  // for empty.
  EXPECT_TRUE(reencodeTicketImage("not a picture").isEmpty());

  QImage small(300, 200, QImage::Format_RGB32);
  small.fill(Qt::red);
  QByteArray smallPng;
  QBuffer b2(&smallPng);
  b2.open(QIODevice::WriteOnly);
  small.save(&b2, "PNG");
  QBuffer in2;
  in2.setData(reencodeTicketImage(smallPng));
  // A width of 300 is under the limit, so the size stays as it was.
  EXPECT_EQ(QImageReader(&in2).size(), QSize(300, 200)) << "never enlarged";
}

// ---- pages ----------------------------------------------------------------------------------

using TicketPagesTest = TicketRig;

TEST_P(TicketPagesTest, ListStatesRowsAndReloads) {
  {
    TicketsPageModel empty(deps());
    // The first state is checked before any event has run, so no answer can have arrived yet.
    EXPECT_EQ(empty.content(), QStringLiteral("loading"));
    ASSERT_TRUE(waitFor([&] { return empty.content() != QLatin1String("loading"); }));
    EXPECT_EQ(empty.content(), QStringLiteral("empty"));
    EXPECT_EQ(empty.emptyTitle(), QStringLiteral("No tickets yet"));
    empty.openNewTicketSheet();
    EXPECT_NE(empty.sheet(), nullptr) << "the button still opens the form";
  }
  // The ages are set back from the real time. 61 * 60 s falls into "1 h ago", and 29 days and a
  // minute into "29 d ago".
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // Level 5 is outside the known range and must come out as "Normal" in the row.
  panel.addTicket(kEmail, {{"subject", "closed"},
                           {"level", 5},
                           {"status", 1},
                           {"reply_status", 1},
                           {"updated_at", now - 59}});
  panel.addTicket(kEmail, {{"subject", "replied"},
                           {"level", 2},
                           {"status", 0},
                           {"reply_status", 1},
                           {"updated_at", now - 61 * 60}});
  panel.addTicket(kEmail, {{"subject", "waiting"},
                           {"level", 0},
                           {"status", 0},
                           {"reply_status", 0},
                           {"updated_at", now - 29 * 86400 - 60}});
  // The container still knows the empty list read by the first model. Invalidating it makes the
  // new page read the tickets just added.
  state::invalidate(container, panel_api::getTicketsProvider);
  // The tickets carry real times, so the virtual clock is set to the real time before the page
  // works out the ages.
  clock.setNow(QDateTime::currentDateTime());
  TicketsPageModel page(deps());
  ASSERT_TRUE(waitFor([&] { return page.content() == QLatin1String("list"); }));
  // The page hands out its rows through a more general pointer. The cast is unchecked and relies
  // on the list being a TicketMapList.
  auto* rows = static_cast<TicketMapList*>(page.rows());
  ASSERT_EQ(rows->rows().size(), 3u);
  QStringList seen;
  // Each row is joined into one string, so a single comparison covers the order and four fields of
  // each ticket.
  for (const QVariantMap& r : rows->rows()) {
    seen << r.value("subject").toString() + "|" + r.value("statusText").toString() + "|" +
                r.value("priorityText").toString() + "|" + r.value("ageText").toString();
  }
  // In the panel's order.
  QStringList expected{"closed|Closed|Normal|Just now", "replied|Replied|High|1 h ago",
                       "waiting|Awaiting reply|Low|29 d ago"};
  const auto panelOrder = panel.tickets(kEmail);
  // The order is the panel's choice. The expected rows are turned round when its own list begins
  // with "waiting", so the test holds for either direction.
  if (panelOrder.at(0).at("subject") == "waiting") std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);

  // A failed reload keeps the rows under the stale notice; coming back from a ticket reloads.
  panel.setFault("/user/ticket/fetch",
                 Fault::text(200, R"({"success":false,"message":"busy"})").once());
  awaitTask(page.refreshNow(), clock, Millis(3'600'000), Millis(16));
  EXPECT_TRUE(page.stale());
  EXPECT_EQ(page.content(), QStringLiteral("list"));
  EXPECT_EQ(rows->rows().size(), 3u);
  // Counted after the failed reload, so that read is not included. At least two more have to
  // follow from opening the ticket and going back.
  const size_t reads = requests("/user/ticket/fetch");
  page.openTicketDetail(0);
  ASSERT_NE(page.detailModel(), nullptr);
  page.closeTicketDetail();
  EXPECT_TRUE(waitFor([&] { return requests("/user/ticket/fetch") >= reads + 2; }));
  // The fault was set for one answer only, so the next read succeeds and takes the notice away.
  EXPECT_TRUE(waitFor([&] { return !page.stale(); }));
}

TEST_P(TicketPagesTest, FirstLoadFailureShowsTheFailureView) {
  panel.setFault("/user/ticket/fetch",
                 Fault::text(200, R"({"success":false,"message":"维护中"})").once());
  TicketsPageModel page(deps());
  ASSERT_TRUE(waitFor([&] { return page.content() != QLatin1String("loading"); }));
  EXPECT_EQ(page.content(), QStringLiteral("failed"));
  auto* failure = qobject_cast<ui::LoadFailedViewModel*>(page.failure());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->title(), QStringLiteral("Load failed"));
  // The panel's own message is shown unchanged, although the title around it is in the app's
  // language.
  EXPECT_EQ(failure->reason(), QStringLiteral("维护中"));
  // Retried by itself after 20 s.
  clock.advance(Millis(20'000));
  // The fault has been used up by the first read, so the retry gets a real answer. This account
  // has no tickets, hence "empty" and not "list".
  EXPECT_TRUE(waitFor([&] { return page.content() == QLatin1String("empty"); }));
}

TEST_P(TicketPagesTest, NewTicketFormChecksComposesAndSubmits) {
  int created = 0;
  // The form reports success in two ways, through this callback and through the closeRequested
  // signal. They are counted apart, so each must come exactly once.
  NewTicketSheetModel form(deps(), [&] { ++created; });
  int closes = 0;
  QObject::connect(&form, &NewTicketSheetModel::closeRequested, [&] { ++closes; });
  EXPECT_TRUE(form.canUpload());
  EXPECT_EQ(form.priority(), 1);

  form.setTitle(QStringLiteral("  VPN drops  "));
  form.setDescription(QStringLiteral("   "));
  // The title is fine, but a description of blanks counts as empty. The form refuses before
  // sending anything, as the request count shows.
  awaitTask(form.submitTicketNow());
  EXPECT_EQ(toasts.texts(), QStringList{"Title and content can't be empty"});
  EXPECT_EQ(requests("/user/ticket/save"), 0u);

  // A picture through the picker and the image host, then a second; the first removed again.
  awaitTask(form.uploadTicketImageNow());
  ASSERT_EQ(form.pictures().size(), 1);
  EXPECT_FALSE(form.uploading());
  awaitTask(form.uploadTicketImageNow());
  ASSERT_EQ(form.pictures().size(), 2);
  // The address is copied before the removal, because the second picture then moves to index 0.
  const QString second = form.pictures()[1];
  form.removePicture(0);
  // The uploaded picture is the picked one, 1920 px wide at most.
  ASSERT_EQ(images.uploads().size(), 2u);
  // The host holds base64 text, so it is decoded back into an image before its size can be read.
  QImage uploaded =
      QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(images.uploads()[0])));
  EXPECT_EQ(uploaded.size(), QSize(1920, 960));

  // The description is still blank, yet this time the form is accepted: a picture is enough to
  // make the message not empty.
  awaitTask(form.submitTicketNow());
  ASSERT_TRUE(waitFor([&] { return closes == 1; }));
  EXPECT_EQ(created, 1);
  EXPECT_EQ(toasts.texts().back(), QStringLiteral("Ticket submitted"));
  const nlohmann::json saved = nlohmann::json::parse(panel.log().last("/user/ticket/save")->body);
  EXPECT_EQ(saved.at("subject"), "VPN drops");
  // With no text the message is the picture's line alone, without a line break in front.
  EXPECT_EQ(saved.at("message"), ("![image](" + second + ")").toStdString());
  // The level may arrive as a number or as text, and both are accepted here.
  EXPECT_TRUE(saved.at("level") == 1 || saved.at("level") == "1") << "the default priority";

  // Description and two pictures: the text, then one line per picture.
  NewTicketSheetModel two(deps(), {});
  two.setTitle(QStringLiteral("t"));
  // The blank and the line break around the word are trimmed, so exactly one break separates the
  // text from the first picture.
  two.setDescription(QStringLiteral(" slow \n"));
  two.addPicture(QStringLiteral("https://i.example/1.jpg"));
  two.addPicture(QStringLiteral("https://i.example/2.jpg"));
  two.setPriority(2);
  // The result is a pair, and its second half is the message that would be sent. Nothing goes to
  // the panel here.
  EXPECT_EQ(
      two.composedTicket().second,
      QStringLiteral("slow\n![image](https://i.example/1.jpg)\n![image](https://i.example/2.jpg)"));

  // A press while an upload runs does nothing; a cancelled pick uploads nothing.
  picker.file.reset();
  const int asks = picker.asks;
  awaitTask(two.uploadTicketImageNow());
  // The picker was asked once more but returned no file, so the pictures and the uploading flag
  // are as before.
  EXPECT_EQ(picker.asks, asks + 1);
  EXPECT_EQ(two.pictures().size(), 2);
  EXPECT_FALSE(two.uploading());

  // The panel refuses: the retry text; the form stays open.
  panel.setFault("/user/ticket/save",
                 Fault::text(200, R"({"success":false,"message":"too many"})").once());
  awaitTask(two.submitTicketNow());
  EXPECT_EQ(toasts.texts().back(), QStringLiteral("Submission failed: too many"));
  // The flag has to be cleared after a refusal too, or the form could not be sent again.
  EXPECT_FALSE(two.submitting());
}

TEST_P(TicketPagesTest, APictureButtonPressedWhileAnUploadRunsDoesNothing) {
  images.setMode(ImageHostServer::Mode::slow, 0, {}, std::chrono::seconds(60));
  NewTicketSheetModel form(deps(), {});
  // This is the button's call, which starts the upload and returns. The variant ending in Now
  // gives a task to wait for and would hold the test up here.
  form.uploadTicketImage();
  ASSERT_TRUE(waitFor([&] { return images.peakConcurrent(ImageHostServer::kUploadPath) > 0; }));
  EXPECT_TRUE(form.uploading());
  form.uploadTicketImage();
  settle();
  // One question to the picker for two presses: the second was dropped before a file was even
  // asked for.
  EXPECT_EQ(picker.asks, 1);
  // The host stays silent past the limit: the failure toast without the key, the flag cleared.
  clock.advance(Millis(31'000));
  ASSERT_TRUE(waitFor([&] { return !form.uploading(); }));
  // The toast has its own opening words, and the "Exception: " that the upload's error carries is
  // taken off.
  EXPECT_EQ(toasts.texts().back(),
            QStringLiteral("Image upload failed: Request timed out, please try again later"));
  EXPECT_TRUE(form.pictures().isEmpty());
}

TEST_P(TicketPagesTest, WithoutAKeyThereIsNoPictureButton) {
  upload.key.clear();
  NewTicketSheetModel form(deps(), {});
  EXPECT_FALSE(form.canUpload());
  // The call is made although the form offers no button, so the model has to check for itself. It
  // answers with a toast and never opens the picker.
  awaitTask(form.uploadTicketImageNow());
  EXPECT_EQ(toasts.texts(),
            QStringList{"Image upload is not configured, please contact the admin"});
  EXPECT_EQ(picker.asks, 0);
  const int id = panel.addTicket(kEmail, {{"subject", "s"}, {"level", 1}, {"status", 0}});
  TicketConversationModel conversation(deps(), id);
  // The conversation follows the same rule for its reply box as the form does.
  EXPECT_FALSE(conversation.canUpload());

  // A failing upload: its text after "Image upload failed: ".
  upload.key = QStringLiteral("k3y-s3cret-for-tests");
  images.setMode(ImageHostServer::Mode::status, 500);
  // A fresh form is made once the key is back and the host is set to fail, so nothing is left over
  // from the form without a key.
  NewTicketSheetModel failing(deps(), {});
  awaitTask(failing.uploadTicketImageNow());
  EXPECT_EQ(toasts.texts().back(), QStringLiteral("Image upload failed: Upload failed (HTTP 500)"));
  EXPECT_FALSE(failing.uploading());
  EXPECT_TRUE(failing.pictures().isEmpty());
}

TEST_P(TicketPagesTest, ConversationRepliesPicturesAndClose) {
  // 25 h back is more than a day, so the messages' times must be shown with their date.
  const QDateTime created = QDateTime::currentDateTime().addSecs(-25 * 3600);
  const int id = panel.addTicket(
      kEmail, {{"subject", "Cannot connect"}, {"level", 2}, {"status", 0}},
      nlohmann::json::array({{{"id", 1},
                              {"ticket_id", 0},
                              {"is_me", true},
                              {"message", "hello **there**"},
                              {"created_at", created.toSecsSinceEpoch()},
                              {"updated_at", created.toSecsSinceEpoch()}},
                             {{"id", 2},
                              {"ticket_id", 0},
                              {"is_me", false},
                              {"message", "look\n![image](https://i.example/a.jpg)"},
                              {"created_at", created.toSecsSinceEpoch()},
                              {"updated_at", created.toSecsSinceEpoch()}}}));
  clock.setNow(QDateTime::currentDateTime());
  TicketConversationModel page(deps(), id);
  int scrolls = 0;
  // The signal is connected before the first answer can arrive, so a request to scroll that comes
  // with the loading is counted as well.
  QObject::connect(&page, &TicketConversationModel::scrollToEndRequested, [&] { ++scrolls; });
  ASSERT_TRUE(waitFor([&] { return page.content() == QLatin1String("ticket"); }));
  EXPECT_EQ(page.header().value("subject").toString(), QStringLiteral("Cannot connect"));
  EXPECT_EQ(page.header().value("idText").toString(), QStringLiteral("#%1").arg(id));
  EXPECT_EQ(page.header().value("statusText").toString(), QStringLiteral("Awaiting reply"));
  auto* messages = static_cast<TicketMapList*>(page.messages());
  ASSERT_EQ(messages->rows().size(), 2u);
  const QVariantList first = messages->rows()[0].value("parts").toList();
  ASSERT_EQ(first.size(), 1);
  EXPECT_EQ(first[0].toMap().value("kind").toString(), QStringLiteral("text"));
  // A message without a picture stays plain text, and its stars are shown as typed.
  EXPECT_EQ(first[0].toMap().value("text").toString(), QStringLiteral("hello **there**"));
  // The second message splits into its text and its picture, two parts.
  EXPECT_EQ(messages->rows()[1].value("parts").toList().size(), 2);
  EXPECT_EQ(messages->rows()[0].value("timeText").toString(),
            created.toString(QStringLiteral("M/d HH:mm")));
  EXPECT_FALSE(page.closed());

  // Blanks send nothing.
  page.setReplyText(QStringLiteral("  \n "));
  page.sendTicketReply();
  // Gives a request sent by mistake time to reach the panel; otherwise a count of zero would prove
  // little.
  settle();
  EXPECT_EQ(requests("/user/ticket/reply"), 0u);
  // Blanks are ignored silently here, unlike in the new-ticket form, which answers an empty ticket
  // with a toast.
  EXPECT_TRUE(toasts.texts().isEmpty());

  // A picture into the empty field has no leading line break; the next one starts a new line.
  page.setReplyText(QString());
  // The picture is not sent by itself. Its line is written into the reply field, where it can
  // still be edited or deleted.
  awaitTask(page.uploadReplyImageNow());
  const QString line1 =
      QStringLiteral("![image](%1)").arg(QString::fromStdString(images.pictureUrl("http", 0)));
  EXPECT_EQ(page.replyText(), line1);
  awaitTask(page.uploadReplyImageNow());
  EXPECT_EQ(
      page.replyText(),
      line1 + "\n" +
          QStringLiteral("![image](%1)").arg(QString::fromStdString(images.pictureUrl("http", 1))));
  // Both pictures go out in a single reply, and the field is emptied once it has been sent.
  awaitTask(page.page().sendReplyNow());
  EXPECT_EQ(requests("/user/ticket/reply"), 1u);
  EXPECT_EQ(page.replyText(), QString());

  // Dismissed confirmation: nothing closes. Confirmed: the reply box goes at once.
  navigator.answer = std::nullopt;
  // The navigator's prepared answer stands for the confirmation. No value means that it was
  // dismissed, so neither the panel nor the page may change.
  awaitTask(page.page().closeTicketNow());
  EXPECT_EQ(requests("/user/ticket/close"), 0u);
  EXPECT_FALSE(page.closed());
  navigator.answer = QVariant(true);
  // Closed while the panel's answer still says open.
  bool closedBeforeReload = false;
  // The state looked for lasts only a moment: the page already counts as closed while its header
  // still has the old status. It is therefore caught on the change signal and kept in a flag that
  // is never set back.
  QObject::connect(&page, &TicketConversationModel::changed, [&] {
    if (page.closed() && page.header().value("statusText") != QStringLiteral("Closed"))
      closedBeforeReload = true;
  });
  awaitTask(page.page().closeTicketNow());
  EXPECT_TRUE(page.closed());
  EXPECT_TRUE(closedBeforeReload);
  EXPECT_EQ(toasts.texts().back(), QStringLiteral("Ticket closed"));
  EXPECT_GE(scrolls, 1);
  // The header's status comes from the panel's next answer, so it is waited for and not expected
  // at once.
  ASSERT_TRUE(
      waitFor([&] { return page.header().value("statusText") == QStringLiteral("Closed"); }));
}

TEST_P(TicketPagesTest, ATicketWithoutMessages) {
  const int id = panel.addTicket(kEmail, {{"subject", "empty"}, {"level", 0}, {"status", 0}});
  TicketConversationModel page(deps(), id);
  ASSERT_TRUE(waitFor([&] { return page.content() == QLatin1String("ticket"); }));
  // An empty conversation still loads as "ticket"; the missing messages are reported apart from
  // the state, with a text of their own.
  EXPECT_FALSE(page.hasMessages());
  EXPECT_EQ(page.noMessagesText(), QStringLiteral("No Messages"));
  EXPECT_FALSE(page.closed());
}

// Each test runs twice, once per panel flavour, so an expectation has to hold for both.
INSTANTIATE_TEST_SUITE_P(Flavours, TicketPagesTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board));

}  // namespace
}  // namespace vusk::screens::support
