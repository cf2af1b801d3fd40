#pragma once

// The notice screens in the app: the feed over the session's notices, installed with the clock
// and the root navigator for the banner that QML makes in the home page's slot; the pop-up's
// view and model for its three openers (the automatic pop-up, the banner's tap and the home
// page's announcements button); and the panel's image client behind the notice image cache.

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"

namespace vusk {
class GlobalNavigator;
namespace board {
class ImageFetcher;
}
namespace ui {
class RootNavigatorState;
}
namespace screens::support {
class ContainerNoticeFeed;
}
}  // namespace vusk

namespace vusk::shell {

QUrl noticePopupUrl();

struct NoticeBindingParts {
  state::Container& container;
  Clock& clock;
  ui::RootNavigatorState& navigator;
  GlobalNavigator& global;
  // The core's local inbound for pictures that only load through it (none: direct only).
  std::function<QCoro::Task<std::optional<QString>>()> inboundProxyUrl;
};

class NoticeBinding {
 public:
  explicit NoticeBinding(NoticeBindingParts parts);
  ~NoticeBinding();
  NoticeBinding(const NoticeBinding&) = delete;
  NoticeBinding& operator=(const NoticeBinding&) = delete;

  screens::support::ContainerNoticeFeed& feed() { return *feed_; }
  // The panel's image client (notice pictures; the home page's app logos use it too), kept
  // with its network access as long as a holder or a download needs it.
  std::shared_ptr<board::ImageFetcher> imageFetcher() const;

 private:
  struct PictureClient;
  ui::RootNavigatorState& navigator_;
  std::unique_ptr<screens::support::ContainerNoticeFeed> feed_;
  // Shared with the downloads still running when the binding goes.
  std::shared_ptr<PictureClient> pictures_;
};

}  // namespace vusk::shell
