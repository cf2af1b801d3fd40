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

NoticeBinding::NoticeBinding(NoticeBindingParts parts)
    : feed_(std::make_unique<screens::support::ContainerNoticeFeed>(parts.container)),
      images_(std::make_unique<QNetworkAccessManager>()) {
  screens::support::installNoticeServices({feed_.get(), &parts.clock, &parts.global});
  screens::support::ContainerNoticeFeed* feed = feed_.get();
  const auto model = [feed](const QVariantMap& properties) -> QObject* {
    return screens::support::noticePopupModelFromProperties(properties, feed);
  };
  // One pop-up for every opener: the automatic one (with its footer), the banner's tap and the
  // announcements button (without).
  // (The shell's automatic pop-up sends the same kind as the banner.)
  static_assert(std::string_view(kNoticePopupDialogKind) ==
                std::string_view(screens::support::kNoticePopupKind));
  for (const QString& kind : {QString::fromLatin1(screens::support::kNoticePopupKind),
                              QString::fromLatin1(panel_api::kAnnouncementsDialogKind)}) {
    parts.navigator.setDialogView(kind, noticePopupUrl());
    parts.navigator.setDialogModelFactory(kind, model);
  }

  board::ImageFetchDeps deps;
  deps.clock = &parts.clock;
  deps.inner = images_.get();
  deps.inboundProxyUrl = std::move(parts.inboundProxyUrl);
  fetcher_ = std::make_unique<board::ImageFetcher>(std::move(deps));
  board::ImageFetcher* fetcher = fetcher_.get();
  content::noticeImageCache().setFetch([fetcher](ImageRequestSpec spec) {
    return fetcher->fetchImageWithFallback(std::move(spec));
  });
}

NoticeBinding::~NoticeBinding() {
  // Downloads and views made after this point find no client and no feed.
  content::noticeImageCache().setFetch({});
  screens::support::installNoticeServices({});
}

}  // namespace vusk::shell
