// The notice screens with the notices the stand-in panel serves (one in HTML with a picture, one
// in markdown with a table and code, a short one): the banner with one and with three notices,
// the pop-up on its HTML page, on its markdown page (page 2 of 3) and with a single notice, and
// the kit's two content views. The two pages of three are the automatic pop-up, with its footer
// (the two check boxes and "I Understand"); the single notice is the pop-up a banner tap or the
// home screen's announcement button opens, which has no footer.

#include <QNetworkAccessManager>
#include <QQuickItem>
#include <memory>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "gallery_fixture.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel/app_http.h"
#include "panel_content/notice_body.h"
#include "panel_content/notice_images.h"
#include "screens/support/notices/notice_banner.h"
#include "screens/support/notices/notice_feed.h"
#include "screens/support/notices/notice_popup.h"
#include "testbed/storage/storage_server.h"
#include "ui_kit/content/content_document.h"

namespace vusk::gallery {

namespace {

using screens::support::NoticeBannerModel;
using screens::support::NoticeFeed;
using screens::support::NoticePopupModel;

// The notice pictures come from the stand-in storage through the panel's image client.
void installPictureClient() {
  static QNetworkAccessManager network;
  static board::ImageFetcher fetcher([] {
    board::ImageFetchDeps deps;
    deps.clock = &systemClock();
    deps.inner = &network;
    return deps;
  }());
  content::noticeImageCache().setFetch(
      [](ImageRequestSpec spec) { return fetcher.fetchImageWithFallback(std::move(spec)); });
}

// The stand-in panel's notices, their picture served from a loopback host of the gallery's own
// (the pages need no sign-in), only the first `keep` of them; the views record nothing here.
class DemoFeed final : public NoticeFeed {
 public:
  explicit DemoFeed(int keep) {
    for (const nlohmann::json& n : GalleryFixture::demoNotices(pictureUrl())) {
      if (static_cast<int>(state_.items.size()) >= keep) break;
      DomainNotice d;
      d.id = n.at("id").get<std::int64_t>();
      d.title = n.at("title").get<std::string>();
      d.content = n.at("content").get<std::string>();
      d.isVisible = n.at("show").get<int>() != 0;
      d.createdAt = QDateTime::fromSecsSinceEpoch(n.at("created_at").get<qint64>());
      d.updatedAt = QDateTime::fromSecsSinceEpoch(n.at("updated_at").get<qint64>());
      state_.items.push_back(d);
    }
  }
  panel_api::NoticesState state() const override { return state_; }
  QCoro::Task<void> refresh(bool) override { co_return; }
  QCoro::Task<void> dismissOnBanner(std::int64_t) override { co_return; }
  QCoro::Task<void> dismissPopupForever(std::int64_t) override { co_return; }
  QCoro::Task<void> suppressPopupToday() override { co_return; }

 private:
  static std::string pictureUrl() {
    static testbed::StorageServer host;
    static const std::string url = [] {
      host.putRaw("/vusk/notice-picture.png", GalleryFixture::demoNoticePicture(), "image/png");
      return host.addHttp("http", "127.0.0.1").baseUrl() + "/vusk/notice-picture.png";
    }();
    return url;
  }
  panel_api::NoticesState state_;
};

// A model with the feed it reads, both going with the shot.
template <class Model>
class WithFeed : public Model {
 public:
  template <class... A>
  WithFeed(std::unique_ptr<DemoFeed> feed, A&&... args)
      : Model(std::forward<A>(args)...), feed_(std::move(feed)) {}

 private:
  std::unique_ptr<DemoFeed> feed_;
};

ModelFactory banner(int keep) {
  return [keep](ShotContext& c) -> std::unique_ptr<QObject> {
    auto feed = std::make_unique<DemoFeed>(keep);
    DemoFeed* f = feed.get();
    return std::make_unique<WithFeed<NoticeBannerModel>>(std::move(feed), f, &c.clock, nullptr);
  };
}

ModelFactory popup(int keep, int page, bool actions) {
  return [=](ShotContext& c) -> std::unique_ptr<QObject> {
    installPictureClient();
    Q_UNUSED(c);
    DemoFeed feed(keep);
    screens::support::NoticePopupOptions options;
    options.notices = screens::support::noticeMaps(panel_api::visibleNotices(feed.state()));
    options.initialIndex = page;
    options.showActions = actions;
    return std::make_unique<NoticePopupModel>(options, nullptr);
  };
}

// Waits (on the wall clock) until every content view under the page has its pictures.
QCoro::Task<void> picturesIn(ShotContext& c) {
  for (int i = 0; i < 100; ++i) {
    bool pending = false;
    QQuickItem* top = qobject_cast<QQuickItem*>(c.root);
    if (top && top->window()) top = top->window()->contentItem();
    const QList<ui::ContentDocument*> docs =
        top ? top->findChildren<ui::ContentDocument*>() : QList<ui::ContentDocument*>{};
    for (ui::ContentDocument* d : docs) pending = pending || d->pendingImages() > 0;
    if (!pending && i > 8) co_return;  // also past the pop-up's 300 ms entrance
    co_await systemClock().sleep(Millis(50));
  }
}

GalleryState shown(QString name, bool waitForPictures = false) {
  GalleryState s{.name = std::move(name)};
  if (waitForPictures) s.prepare = [](ShotContext& c) { return picturesIn(c); };
  return s;
}

QUrl galleryScene(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/%1.qml").arg(QLatin1String(file)));
}
QUrl popupView() { return QUrl(QStringLiteral("qrc:/Vusk/Screens/Support/qml/NoticePopup.qml")); }

}  // namespace

void registerNoticePages(GalleryRegistry& registry) {
  registry.add({.id = QStringLiteral("notice-banner-one"),
                .url = galleryScene("NoticeBannerScene"),
                .factory = banner(1),
                .states = {shown(QStringLiteral("one"))}});
  registry.add({.id = QStringLiteral("notice-banner-three"),
                .url = galleryScene("NoticeBannerScene"),
                .factory = banner(3),
                .states = {shown(QStringLiteral("three"))}});
  registry.add({.id = QStringLiteral("notice-popup-html"),
                .url = popupView(),
                .factory = popup(3, 0, true),
                .states = {shown(QStringLiteral("page-1-of-3-with-picture"), true)},
                .placement = Placement::centre});
  registry.add({.id = QStringLiteral("notice-popup-markdown"),
                .url = popupView(),
                .factory = popup(3, 1, true),
                .states = {shown(QStringLiteral("page-2-of-3-table-and-code"), true)},
                .placement = Placement::centre});
  registry.add({.id = QStringLiteral("notice-popup-single"),
                .url = popupView(),
                .factory = popup(1, 0, false),
                .states = {shown(QStringLiteral("one-notice"), true)},
                .placement = Placement::centre});
  registry.add(
      {.id = QStringLiteral("notice-content-views"),
       .url = galleryScene("ContentViewsScene"),
       .states = {shown(QStringLiteral("html-and-markdown"), true)},
       .properties = [](const ShotContext& c) {
         installPictureClient();
         Q_UNUSED(c);
         DemoFeed feed(2);
         const std::vector<DomainNotice> items = panel_api::visibleNotices(feed.state());
         QVariantMap texts;
         texts.insert(QStringLiteral("html"),
                      content::buildNoticeBody(QString::fromStdString(items.at(0).content)).text);
         texts.insert(QStringLiteral("markdown"),
                      content::buildNoticeBody(QString::fromStdString(items.at(1).content)).text);
         return QVariantMap{{QStringLiteral("texts"), texts}};
       }});
}

}  // namespace vusk::gallery
