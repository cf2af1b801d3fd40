/*
 * Sets up the notice feed, the pop-up and the picture downloads, and takes the feed and fetch
 * hooks back at the end. The constructor hands raw feed pointers to the notice services and the
 * dialog model factory, which the destructor clears before the feed goes. Pictures follow another
 * rule: the cache's fetch function shares ownership of the client, so a running download may
 * outlast the binding.
 */
#include "shell/composition/notice_binding.h"

#include <string_view>

#include "foundation/toasts.h"
#include "panel/app_http.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_content/notice_images.h"
#include "screens/support/notices/notice_feed.h"
#include "screens/support/notices/notice_popup.h"
#include "shell/app/application_state.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

QUrl noticePopupUrl() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Support/qml/NoticePopup.qml"));
}

// The fetcher holds a pointer to the network manager, so it is declared after it and destroyed
// before it.
struct NoticeBinding::PictureClient {
  QNetworkAccessManager network;
  std::unique_ptr<board::ImageFetcher> fetcher;
};

namespace {
// The constructor and the destructor both walk this list, so a kind added here is also
// unregistered. The assertion compares the characters at compile time; if the two names drifted
// apart, the automatic pop-up would find no view.
QStringList noticeDialogKinds() {
  // (The shell's automatic pop-up sends the same kind as the banner.)
  static_assert(std::string_view(kNoticePopupDialogKind) ==
                std::string_view(screens::support::kNoticePopupKind));
  return {QString::fromLatin1(screens::support::kNoticePopupKind),
          QString::fromLatin1(panel_api::kAnnouncementsDialogKind)};
}
}  // namespace

NoticeBinding::NoticeBinding(NoticeBindingParts parts)
    : navigator_(parts.navigator),
      feed_(std::make_unique<screens::support::ContainerNoticeFeed>(parts.container)),
      pictures_(std::make_shared<PictureClient>()) {
  screens::support::installNoticeServices({feed_.get(), &parts.clock, &parts.global});
  screens::support::ContainerNoticeFeed* feed = feed_.get();
  const auto model = [feed](const QVariantMap& properties) -> QObject* {
    return screens::support::noticePopupModelFromProperties(properties, feed);
  };
  // One pop-up for every opener: the automatic one (with its footer), the banner's tap and the
  // announcements button (without).
  for (const QString& kind : noticeDialogKinds()) {
    parts.navigator.setDialogView(kind, noticePopupUrl());
    parts.navigator.setDialogModelFactory(kind, model);
  }

  board::ImageFetchDeps deps;
  deps.clock = &parts.clock;
  deps.inner = &pictures_->network;
  deps.inboundProxyUrl = std::move(parts.inboundProxyUrl);
  pictures_->fetcher = std::make_unique<board::ImageFetcher>(std::move(deps));
  content::noticeImageCache().setFetch(
      [pictures = pictures_](ImageRequestSpec spec) -> QCoro::Task<board::ImageAnswer> {
        // The capture lives in the lambda, not in the coroutine's frame. Clearing the fetch
        // function can destroy the lambda while a download is suspended; this local copy then
        // still owns the client.
        std::shared_ptr<PictureClient> held = pictures;  // kept for the whole download
        QCoro::Task<board::ImageAnswer> fetching =
            held->fetcher->fetchImageWithFallback(std::move(spec));
        co_return co_await std::move(fetching);
      });
}

std::shared_ptr<board::ImageFetcher> NoticeBinding::imageFetcher() const {
  // Aliasing pointer: it points at the fetcher but counts as an owner of the whole client, network
  // manager included.
  return std::shared_ptr<board::ImageFetcher>(pictures_, pictures_->fetcher.get());
}

NoticeBinding::~NoticeBinding() {
  // Dialogs, downloads and views made after this point find no feed and no client.
  for (const QString& kind : noticeDialogKinds()) navigator_.setDialogModelFactory(kind, {});
  content::noticeImageCache().setFetch({});
  screens::support::installNoticeServices({});
}

}  // namespace vusk::shell
