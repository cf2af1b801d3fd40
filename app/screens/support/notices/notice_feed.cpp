/*
 * Gives the notice views one lasting object to read and call, while the notifier behind it may be
 * built late or replaced. Reads and tasks go through notifier(), which fetches the current
 * instance and has follow() move the change connection to it; that notifier's stateChanged then
 * comes out as changed(). The rest keeps the services for views made by QML and packs notices into
 * the pop-up's property maps.
 */
#include "screens/support/notices/notice_feed.h"

#include <QVariantMap>

#include "panel_api/screen_actions/home_actions.h"

// The module's QML types register themselves from the generated registration file; this
// reference keeps that file linked into every program that uses the notice screens.
void qml_register_types_Vusk_Screens_Support();
[[gnu::used]] static void (*const keepSupportQmlTypes)() = &qml_register_types_Vusk_Screens_Support;

namespace vusk::screens::support {

ContainerNoticeFeed::ContainerNoticeFeed(state::Container& container, QObject* parent)
    : NoticeFeed(parent), container_(container) {
  auto& holder = container_.holder(panel_api::noticesNotifierProvider);
  // Watched without a subscription: a subscription would build the notifier again at once on
  // every rebuild, before the start sequence has wired its parts. A new notifier (after a
  // sign-out) is followed when it is built.
  connect(&holder, &state::HolderBase::valueChanged, this, [this] {
    auto& h = container_.holder(panel_api::noticesNotifierProvider);
    // The same notifier is not connected again when only its holder reports a change.
    if (h.hasValue() && h.get().get() != followed_) follow(h.get());
    emit changed();
  });
  // Constructing the feed does not build a notifier; it follows one only if it is already there.
  if (holder.hasValue()) follow(holder.get());
}

ContainerNoticeFeed::~ContainerNoticeFeed() = default;

std::shared_ptr<panel_api::NoticesNotifier> ContainerNoticeFeed::notifier() const {
  try {
    auto& holder = container_.holder(panel_api::noticesNotifierProvider);
    // Asked before read(), because afterwards a notifier just built looks the same as an old one.
    const bool built = holder.hasValue();
    std::shared_ptr<panel_api::NoticesNotifier> n =
        container_.read(panel_api::noticesNotifierProvider);
    // The address alone is not enough: a new notifier may be placed where a destroyed one was, so
    // one that was not built before is followed in any case. The cast lets the const state()
    // update this bookkeeping.
    if (!built || n.get() != followed_) const_cast<ContainerNoticeFeed*>(this)->follow(n);
    return n;
  } catch (...) {
    return nullptr;  // not wired yet: no notices
  }
}

void ContainerNoticeFeed::follow(const std::shared_ptr<panel_api::NoticesNotifier>& n) {
  // following_ is the context object of the connection, so replacing it cuts the link to the
  // previous notifier. A null notifier leaves the feed following nothing.
  following_ = std::make_unique<QObject>();
  // Kept for comparison only: it owns nothing and is not dereferenced.
  followed_ = n.get();
  if (!n) return;
  connect(n.get(), &panel_api::NoticesNotifier::stateChanged, following_.get(),
          [this] { emit changed(); });
}

// More than a getter: a read may build the notifier and attach the feed to it.
panel_api::NoticesState ContainerNoticeFeed::state() const {
  const std::shared_ptr<panel_api::NoticesNotifier> n = notifier();
  return n ? n->state() : panel_api::NoticesState{};
}

// Each call holds the notifier it started on: a sign-out may replace it meanwhile.
QCoro::Task<void> ContainerNoticeFeed::refresh(bool force) {
  std::shared_ptr<panel_api::NoticesNotifier> n = notifier();
  if (!n) co_return;
  QCoro::Task<void> refreshing = n->refreshNotices(force);
  co_await std::move(refreshing);
}

QCoro::Task<void> ContainerNoticeFeed::dismissOnBanner(std::int64_t id) {
  std::shared_ptr<panel_api::NoticesNotifier> n = notifier();
  if (!n) co_return;
  QCoro::Task<void> dismissing = n->dismissNotice(id);
  co_await std::move(dismissing);
}

QCoro::Task<void> ContainerNoticeFeed::dismissPopupForever(std::int64_t id) {
  std::shared_ptr<panel_api::NoticesNotifier> n = notifier();
  if (!n) co_return;
  QCoro::Task<void> dismissing = n->dismissNoticePopupForever(id);
  co_await std::move(dismissing);
}

QCoro::Task<void> ContainerNoticeFeed::suppressPopupToday() {
  std::shared_ptr<panel_api::NoticesNotifier> n = notifier();
  if (!n) co_return;
  QCoro::Task<void> suppressing = n->suppressNoticePopupToday();
  co_await std::move(suppressing);
}

namespace {
NoticeServices& services() {
  // The struct holds plain pointers and owns none of them, so the installed objects must live as
  // long as the views that use them.
  static NoticeServices installed;
  return installed;
}
}  // namespace

// Install before QML creates the views: the banner and pop-up models take the pointers in their
// constructors, and a later install does not reach them.
void installNoticeServices(NoticeServices s) { services() = s; }
const NoticeServices& noticeServices() { return services(); }

QVariantList noticeMaps(const std::vector<DomainNotice>& notices) {
  QVariantList list = panel_api::announcementsDialogContent(notices)
                          .properties.value(QStringLiteral("notices"))
                          .toList();
  // Maps and notices are matched by position, and the loop stops at the shorter list.
  for (std::size_t i = 0; i < notices.size() && i < static_cast<std::size_t>(list.size()); ++i) {
    QVariantMap m = list[static_cast<int>(i)].toMap();
    const QDateTime updated = notices[i].updatedAt;
    // An invalid time, or one at or before the epoch, becomes an empty value, which the pop-up
    // reads as no time.
    m.insert(QStringLiteral("updatedAt"),
             updated.isValid() && updated.toSecsSinceEpoch() > 0
                 ? QVariant::fromValue<qint64>(updated.toSecsSinceEpoch())
                 : QVariant());
    // toMap() returned a copy, so the changed map has to be written back.
    list[static_cast<int>(i)] = m;
  }
  return list;
}

DialogContent noticePopupDialogContent(const std::vector<DomainNotice>& notices, int initialIndex,
                                       bool showActions) {
  // The first three keys must match those that noticePopupModelFromProperties() reads; a key that
  // differs would be taken as an empty list, page 0 or no footer.
  DialogContent content;
  content.kind = QString::fromLatin1(kNoticePopupKind);
  content.properties.insert(QStringLiteral("notices"), noticeMaps(notices));
  content.properties.insert(QStringLiteral("initialIndex"), initialIndex);
  content.properties.insert(QStringLiteral("showExtraActions"), showActions);
  content.properties.insert(QStringLiteral("accentTheme"), true);
  return content;
}

}  // namespace vusk::screens::support
