#pragma once

// What the notice banner and pop-up read and write: the session's notices state and its three
// dismissals. The app's feed follows the notices notifier of the state container (a sign-out
// replaces the notifier, the feed moves to the new one); the shell installs it, with the clock,
// for the views that QML creates.

#include <QObject>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "models/domain_entities.h"
#include "panel_api/user_centre/notices.h"

namespace vusk::screens::support {

class NoticeFeed : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual panel_api::NoticesState state() const = 0;
  virtual QCoro::Task<void> refresh(bool force) = 0;
  virtual QCoro::Task<void> dismissOnBanner(std::int64_t id) = 0;
  virtual QCoro::Task<void> dismissPopupForever(std::int64_t id) = 0;
  virtual QCoro::Task<void> suppressPopupToday() = 0;

 signals:
  void changed();
};

// The feed over the session's notices notifier in `container`; while the notifier cannot be
// built (its parts are not wired yet) the feed has no notices and records nothing.
class ContainerNoticeFeed final : public NoticeFeed {
  Q_OBJECT
 public:
  explicit ContainerNoticeFeed(state::Container& container, QObject* parent = nullptr);
  ~ContainerNoticeFeed() override;
  panel_api::NoticesState state() const override;
  QCoro::Task<void> refresh(bool force) override;
  QCoro::Task<void> dismissOnBanner(std::int64_t id) override;
  QCoro::Task<void> dismissPopupForever(std::int64_t id) override;
  QCoro::Task<void> suppressPopupToday() override;

 private:
  void follow(const std::shared_ptr<panel_api::NoticesNotifier>& notifier);
  std::shared_ptr<panel_api::NoticesNotifier> notifier() const;

  state::Container& container_;
  std::unique_ptr<QObject> following_;
  const panel_api::NoticesNotifier* followed_ = nullptr;
};

// The feed, clock and navigator that views made by QML use (the shell installs them; none
// leaves the views empty).
struct NoticeServices {
  NoticeFeed* feed = nullptr;
  Clock* clock = nullptr;
  GlobalNavigator* navigator = nullptr;
};
void installNoticeServices(NoticeServices services);
const NoticeServices& noticeServices();

// The notices as the pop-up reads them: maps of "id", "title", "content", "createdAt" and
// "updatedAt" (epoch seconds, or none).
QVariantList noticeMaps(const std::vector<DomainNotice>& notices);

// The pop-up's dialog content: the notices, the first page and whether the footer shows.
inline constexpr const char* kNoticePopupKind = "noticePopup";
DialogContent noticePopupDialogContent(const std::vector<DomainNotice>& notices, int initialIndex,
                                       bool showActions);

}  // namespace vusk::screens::support
