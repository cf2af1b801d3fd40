// The ticket pages over a stand-in panel and image host of their own with a signed-in demo
// user: the list without tickets, with three tickets of each status, and with the stale-data
// notice after a failed reload; the new-ticket form over the list with a picture uploaded to the
// image host; a conversation open with pictures, and a closed one.

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include <qcoro/qcorotimer.h>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel/app_http.h"
#include "panel/board_sdk.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/user_centre/panel_holders.h"
#include "panel_content/notice_images.h"
#include "platform/credential_store.h"
#include "screens/support/tickets/ticket_pages.h"
#include "screens/support/tickets/ticket_qml_types.h"
#include "testbed/image_host/image_host_server.h"
#include "testbed/panel/panel_server.h"

namespace vusk::gallery {

namespace {

using screens::support::NewTicketSheetModel;
using screens::support::TicketConversationModel;
using screens::support::TicketPagesDeps;
using screens::support::TicketsPageModel;

// The one account all the demo data hangs on: the panel's user, the issued token and the seeded
// tickets must all use this same address, or the signed-in user would not be the owner of the
// tickets.
constexpr const char* kUser = "tickets@vusk.test";

// Suspends the coroutine while the event loop keeps running, so network answers and drawing go on
// during the wait. The timer lives in the coroutine frame until the wait is over.
QCoro::Task<void> pause(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await qCoro(timer).waitForTimeout();
}

// Checks the condition first, so it returns without a pause when it already holds, then again
// after every 20 ms pause. With the default of 8000 that is at most 400 pauses. Running out of
// time is not reported: the caller goes on as if the condition had been met. The predicate is
// copied into the coroutine frame, but whatever it captures by reference must outlive the wait.
template <class F>
QCoro::Task<void> until(F done, int ms = 8000) {
  for (int waited = 0; waited < ms && !done(); waited += 20) co_await pause(20);
}

// A picture of the image host, drawn once.
QByteArray demoPicture(QColor colour) {
  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  // The buffer must be open for writing before the image is saved into it. What ends up in the
  // byte array is JPEG data at quality 85.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return png;
}

// The panel, the image host and a signed-in SDK, made once for every shot.
class TicketPeers {
 public:
  static TicketPeers& get() {
    // Created on the first call and kept until the process ends, so all ticket shots share one
    // panel, its tickets and any fault set on it. What one shot changes on the panel is still
    // there for the next.
    static TicketPeers peers;
    return peers;
  }
  // Each step needs the one before: the SDK is initialised, then given a token, then wrapped in
  // the services; the pictures are uploaded before the tickets that link to them are seeded. After
  // the first full run it returns at once. Calls have to follow one another, because ready_ is set
  // only at the very end and an overlapping call would do everything again.
  QCoro::Task<void> ready(Clock& clock) {
    if (ready_) co_return;
    board::BoardSdkDeps deps{
        .clock = &systemClock(), .credentials = &store_, .prefs = prefs_.get()};
    QCoro::Task<void> init =
        sdk_.initializeBoardSdk(QString::fromStdString(url_), QStringLiteral("/api/v1"), {}, {}, {},
                                QStringLiteral("xboard"), deps);
    co_await std::move(init);
    // The panel issues the token directly and it is stored through the SDK's token manager, so the
    // demo user is signed in without going through a login form.
    QCoro::Task<void> saving =
        sdk_.tokenManager()->saveToken(QString::fromStdString(panel_.issueAuth(kUser)));
    co_await std::move(saving);
    services_ = std::make_unique<panel_api::PanelServices>(sdk_, systemClock());
    // The order gives the pictures their index: the blue one becomes pictures_[0], the green one
    // pictures_[1]. The seeded conversation uses both, the new-ticket form the first.
    for (QColor c : {QColor(0x29, 0x79, 0xC9), QColor(0x4C, 0xAF, 0x50)}) {
      const QByteArray jpeg = demoPicture(c);
      QCoro::Task<QString> up = screens::support::uploadImageToHost(
          systemClock(), network_, QString::fromStdString(imagesUrl_), QStringLiteral("demo-key"),
          jpeg);
      pictures_.push_back(co_await std::move(up));
    }
    // The tickets are seeded once, so their times are fixed by the clock of the first shot that
    // gets here; later shots see the same times against their own clocks.
    seed(clock.now().toSecsSinceEpoch());
    ready_ = true;
  }
  // Null until ready() has got past signing in.
  panel_api::PanelServices* services() { return services_.get(); }
  const std::vector<QString>& pictures() const { return pictures_; }
  QNetworkAccessManager& network() { return network_; }
  // Both ticket ids are 0 until ready() has seeded the panel.
  int openTicket() const { return open_; }
  int closedTicket() const { return closed_; }
  int emptyUser() const { return 0; }
  testbed::PanelServer& panel() { return panel_; }

  // The page models get a pointer to this object, so it has to live as long as they do; as a
  // member of the process-wide peers it does. The upload key must stay equal to the one given to
  // images_ in the constructor.
  struct Upload final : screens::support::TicketUploadConfig {
    QString address;
    QString uploadKey() const override { return QStringLiteral("demo-key"); }
    QString imageHostAddress() const override { return address; }
  } upload;

 private:
  // Sets up both servers on the loopback address and keeps their base addresses. Nobody is signed
  // in yet and there are no tickets; that waits for ready(), because it needs a coroutine and a
  // shot's clock.
  TicketPeers() {
    url_ = panel_.addHttp("a", "127.0.0.1").baseUrl();
    panel_.addUser({.email = kUser, .password = "vusk-demo-pass"});
    images_.setKey("demo-key");
    imagesUrl_ = images_.addHost("http", "127.0.0.1").baseUrl();
    upload.address = QString::fromStdString(imagesUrl_);
    dir_.setAutoRemove(true);
    prefs_ = std::make_unique<PreferencesStore>(
        SharedPreferences::load((dir_.path() + "/prefs.json").toStdString()));
    // Both objects are static because the fetch callback set below stays installed beyond this
    // constructor. It captures nothing and reaches the fetcher directly.
    static QNetworkAccessManager pictures;
    static board::ImageFetcher fetcher([] {
      board::ImageFetchDeps deps;
      deps.clock = &systemClock();
      deps.inner = &pictures;
      return deps;
    }());
    content::noticeImageCache().setFetch(
        [](ImageRequestSpec spec) { return fetcher.fetchImageWithFallback(std::move(spec)); });
  }

  // Ages and times as the shot's clock sees them.
  void seed(qint64 now) {
    // Subjects and ages are paired by index, and the loop below runs over exactly nine of them; to
    // add a ticket, extend both arrays and the loop bound.
    const char* subjects[] = {"Cannot connect on Wi-Fi at work",  "Refund for the second month",
                              "Streaming is slow in the evening", "How do I add a second device?",
                              "Plan shows the wrong expiry date", "App closes right after start",
                              "Payment went through but no plan", "Node list is empty",
                              "Change the e-mail of my account"};
    // In seconds before now, from 30 seconds to 90 days, so that the list shows a wide range of
    // ages.
    static constexpr qint64 kAges[] = {30,         25 * 60,    3 * 3600,   26 * 3600, 5 * 86400,
                                       12 * 86400, 40 * 86400, 60 * 86400, 90 * 86400};
    for (int i = 0; i < 9; ++i) {
      const int kind = i % 3;  // awaiting, replied, closed
      // For i = 4, kind is 1: status 0 with reply_status 1, level 0, last updated 5 days ago and
      // created one day before that. Over nine rounds each kind comes up three times.
      panel_.addTicket(kUser, {{"subject", subjects[i]},
                               {"level", i % 4},
                               {"status", kind == 2 ? 1 : 0},
                               {"reply_status", kind == 1 ? 1 : 0},
                               {"updated_at", now - kAges[i]},
                               {"created_at", now - kAges[i] - 86400}});
    }
    const auto at = [now](qint64 ago) { return now - ago; };
    // Messages run from oldest to newest: 26 hours, 3 hours and 10 minutes ago. The pictures are
    // Markdown image links to the addresses the image host returned, so pictures_ must hold two
    // entries by now.
    const auto conversation = nlohmann::json::array(
        {{{"id", 1},
          {"ticket_id", 0},
          {"is_me", true},
          {"message", "The app connects but no page loads. Screenshot below.\n![image](" +
                          pictures_[0].toStdString() + ")"},
          {"created_at", at(26 * 3600)},
          {"updated_at", at(26 * 3600)}},
         {{"id", 2},
          {"ticket_id", 0},
          {"is_me", false},
          {"message",
           "Thanks for the report. Please switch the node line and try again; here "
           "is where to find it:\n![image](" +
               pictures_[1].toStdString() + ")"},
          {"created_at", at(3 * 3600)},
          {"updated_at", at(3 * 3600)}},
         {{"id", 3},
          {"ticket_id", 0},
          {"is_me", true},
          {"message", "That fixed it, thank you!"},
          {"created_at", at(600)},
          {"updated_at", at(600)}}});
    // Its times agree with the conversation: created with the first message, updated with the
    // last. Together with the nine tickets above and the closed one below, the demo user has
    // eleven.
    open_ = panel_.addTicket(kUser,
                             {{"subject", "Pages do not load after connecting"},
                              {"level", 2},
                              {"status", 0},
                              {"reply_status", 1},
                              {"created_at", at(26 * 3600)},
                              {"updated_at", at(600)}},
                             conversation);
    // Differs from the open ticket only in status 1, so the two detail shots can be compared
    // directly.
    closed_ = panel_.addTicket(kUser,
                               {{"subject", "Pages do not load after connecting"},
                                {"level", 2},
                                {"status", 1},
                                {"reply_status", 1},
                                {"created_at", at(26 * 3600)},
                                {"updated_at", at(600)}},
                               conversation);
  }

  testbed::PanelServer panel_;
  testbed::ImageHostServer images_;
  std::string url_, imagesUrl_;
  QTemporaryDir dir_;
  // Declared after dir_, so the store is destroyed before the temporary folder that holds its file
  // is removed.
  std::unique_ptr<PreferencesStore> prefs_;
  platform::MemoryCredentialStore store_;
  board::BoardSdk sdk_;
  // The services are built on sdk_ and must be destroyed before it, which the declaration order
  // ensures.
  std::unique_ptr<panel_api::PanelServices> services_;
  QNetworkAccessManager network_;
  std::vector<QString> pictures_;
  int open_ = 0, closed_ = 0;
  bool ready_ = false;
};

// A container whose SDK is the demo user's, or one whose panel has nothing for the user.
struct TicketParts : OwnContainer {
  TicketParts(Clock& clock, bool withTickets) {
    screens::support::useTicketQmlTypes();
    // The container keeps only the pointer, so the shot's clock must outlive it. With this clock,
    // ages are worked out against the same time the tickets were seeded from.
    ownContainer.overrideValue<Clock*>(panel_api::commerceClockProvider, &clock);
    if (!withTickets) {
      // The ticket list is given as already loaded and empty, so the empty state needs neither a
      // signed-in user nor an answer from the panel.
      state::AsyncValue<std::vector<panel::TicketModel>> none;
      none.phase = state::AsyncPhase::data;
      none.data = std::vector<panel::TicketModel>{};
      ownContainer.overrideValue(panel_api::getTicketsProvider.holderDef(), none);
    }
  }
  // Calling this creates the peers if no shot has done so yet, but does not sign in; ready() is
  // still needed for that. The container pointer refers to this object, so the page model must not
  // outlive it.
  TicketPagesDeps depsOn(Clock& clock) {
    TicketPeers& peers = TicketPeers::get();
    return {.container = &ownContainer,
            .clock = &clock,
            .network = &peers.network(),
            .upload = &peers.upload,
            .picker = nullptr,
            .probe = nullptr};
  }
};

// Call only after ready() has finished: the services pointer is read here, once, and would be
// captured as null before that.
void connectSdk(state::Container& container) {
  panel_api::PanelServices* s = TicketPeers::get().services();
  container.holder(panel_api::boardSdkProvider)
      .set(panel_api::PanelSdkHandle{
          [s]() -> QCoro::Task<panel_api::PanelServices*> { co_return s; }, 2});
}

class GalleryTickets : private TicketParts, public TicketsPageModel {
 public:
  // TicketParts comes first among the bases, so the container is set up, with its overrides,
  // before depsOn() hands it to the page model.
  GalleryTickets(Clock& clock, bool withTickets)
      : TicketParts(clock, withTickets), TicketsPageModel(depsOn(clock)) {}
  state::Container& container() { return ownContainer; }
};

// Starts without a page, unlike GalleryTickets: a conversation needs a ticket id, and the ids
// exist only once ready() has seeded the panel, which happens in the prepare step.
class GalleryConversation : private TicketParts, public QObject {
 public:
  explicit GalleryConversation(Clock& clock) : TicketParts(clock, true), clock_(clock) {}
  state::Container& container() { return ownContainer; }
  TicketConversationModel* open(int id) {
    // Opening another ticket destroys the previous page model, so a pointer returned earlier is no
    // longer valid.
    page_ = std::make_unique<TicketConversationModel>(depsOn(clock_), id);
    return page_.get();
  }
  TicketConversationModel* page() const { return page_.get(); }

 private:
  Clock& clock_;
  std::unique_ptr<TicketConversationModel> page_;
};

// The page is constructed before the SDK is connected; setting the SDK in its container is what
// lets the list load. The wait may end by time-out, in which case the shot shows whatever the page
// has by then.
QCoro::Task<void> listReady(ShotContext& c) {
  auto& page = *static_cast<GalleryTickets*>(c.model);
  QCoro::Task<void> peers = TicketPeers::get().ready(c.clock);
  co_await std::move(peers);
  connectSdk(page.container());
  co_await until([&] { return page.content() == QLatin1String("list"); });
}

}  // namespace

void registerSupportTicketPages(GalleryRegistry& registry) {
  const QUrl list(QStringLiteral("qrc:/Vusk/Screens/Support/qml/TicketsPage.qml"));
  registry.add({
      .id = QStringLiteral("tickets-empty"),
      .url = list,
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        // Without tickets the state needs no prepare step, since the empty list is already in the
        // container.
        return std::make_unique<GalleryTickets>(c.clock, false);
      },
      .states = {GalleryState{.name = QStringLiteral("no-tickets")}},
  });
  GalleryState every{.name = QStringLiteral("every-status"), .prepare = listReady};
  GalleryState stale{
      .name = QStringLiteral("stale-banner"), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        QCoro::Task<void> ready = listReady(c);
        co_await std::move(ready);
        auto& page = *static_cast<GalleryTickets*>(c.model);
        // Set only after the first load has succeeded, so the page has a list to keep when the
        // reload fails. The answer has HTTP status 200 but says success false in its body. It is
        // used up by one request, which matters because later shots share this panel.
        TicketPeers::get().panel().setFault(
            "/user/ticket/fetch",
            testbed::Fault::text(200, R"({"success":false,"message":"busy"})").once());
        page.refreshTicketList();
        co_await until([&] { return page.stale(); });
      }};
  GalleryState sheet{.name = QStringLiteral("new-ticket-picture"),
                     .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                       QCoro::Task<void> ready = listReady(c);
                       co_await std::move(ready);
                       auto& page = *static_cast<GalleryTickets*>(c.model);
                       page.openNewTicketSheet();
                       // Read after openNewTicketSheet(), which is what brings the form's model
                       // into being.
                       NewTicketSheetModel* form = page.sheetModel();
                       form->setTitle(QStringLiteral("Pages do not load after connecting"));
                       form->setDescription(QStringLiteral(
                           "Since yesterday no page loads while connected. Screenshot attached."));
                       // Gives the form the address of a picture uploaded in ready(), so no file
                       // picker is involved; depsOn() passes none.
                       form->addPicture(TicketPeers::get().pictures()[0]);
                       co_await pause(300);
                     }};
  // A ticket's conversation opened from the list: it covers the list whole.
  GalleryState over{.name = QStringLiteral("conversation-over-list"),
                    .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                      QCoro::Task<void> ready = listReady(c);
                      co_await std::move(ready);
                      auto& page = *static_cast<GalleryTickets*>(c.model);
                      page.openTicketDetail(0);
                      co_await until([&] {
                        // The detail model may not exist on the first checks, so it is tested for
                        // null before its content is read.
                        return page.detailModel() &&
                               page.detailModel()->content() == QLatin1String("ticket");
                      });
                      co_await pause(800);  // the pictures
                    }};
  registry.add({
      .id = QStringLiteral("tickets"),
      .url = list,
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryTickets>(c.clock, true);
      },
      .states = {every, stale, sheet, over},
  });

  // Returns the prepare step for one of the two states; the flag is captured by value because the
  // step runs after registration has ended.
  auto conversation = [](bool closed) {
    return [closed](ShotContext& c) -> QCoro::Task<void> {
      auto& holder = *static_cast<GalleryConversation*>(c.model);
      QCoro::Task<void> ready = TicketPeers::get().ready(c.clock);
      co_await std::move(ready);
      connectSdk(holder.container());
      TicketPeers& peers = TicketPeers::get();
      // The ids are read after ready(); earlier both would still be 0.
      TicketConversationModel* page =
          holder.open(closed ? peers.closedTicket() : peers.openTicket());
      // The scene was loaded before there was a conversation, so the page is handed to its root
      // item now. The holder keeps ownership; the property is a plain pointer.
      if (c.root) c.root->setProperty("conversation", QVariant::fromValue<QObject*>(page));
      co_await until([&] { return page->content() == QLatin1String("ticket"); });
      co_await pause(800);  // the pictures
    };
  };
  registry.add({
      .id = QStringLiteral("ticket-detail"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/TicketDetailScene.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryConversation>(c.clock);
      },
      .states = {GalleryState{.name = QStringLiteral("open-with-pictures"),
                              .prepare = conversation(false)},
                 GalleryState{.name = QStringLiteral("closed"), .prepare = conversation(true)}},
  });
}

}  // namespace vusk::gallery
