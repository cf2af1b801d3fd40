// The invite page on a container of its own, its invite state held as the panel would have
// filled it: the codes tab with two codes and their links, the records tab with ten records of
// every status and Load More at its end, and each of the page's three dialogs open above it
// (transfer to wallet, withdrawal, the invite link).

#include <QCoreApplication>
#include <QQuickItem>
#include <chrono>
#include <memory>

#include <qcoro/qcorotimer.h>

#include "models/domain_entities.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel_api/invite/invite_notifier.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/invite/invite_page.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/controls/toast_host.h"

namespace vusk::gallery {

namespace {

using screens::account::InvitePageHost;
using screens::account::InvitePageState;

panel_api::InviteState demoInviteState() {
  panel_api::InviteState s;
  DomainInvite invite;
  invite.stats = InviteStats{.invitedCount = 12,
                             .commissionRate = 20,
                             .pendingCommission = 35.5,
                             .availableCommission = 1234.5,
                             .totalCommission = 2345.67};
  const QDate day(2024, 3, 7);
  invite.codes.push_back(DomainInviteCode{.code = "A1B2C3D4", .createdAt = {day, QTime(9, 5)}});
  invite.codes.push_back(
      DomainInviteCode{.code = "ZXCV9876", .createdAt = {day.addDays(-20), QTime(18, 42)}});
  s.invite = invite;
  DomainUser user;
  user.email = "demo@vusk.test";
  user.balanceInCents = 5000;
  user.commissionBalanceInCents = 123'450;
  s.user = user;
  for (int i = 0; i < 10; ++i)
    s.records.push_back(DomainCommission{
        .id = 100 + i,
        .tradeNo = "20240307091234567890" + std::to_string(1000 + i),
        .amount = 12.5 + i * 3.25,
        .status = i % 5,
        .createdAt = {day.addDays(-i), QTime(10, 30)}});
  s.hasMore = true;
  return s;
}

struct InviteHost final : InvitePageHost {
  ui::RootNavigatorState* dialogs() override { return &navigator; }
  panel_api::ClipboardWriter* clipboard() override { return nullptr; }
  QString inviteDomain() const override { return QStringLiteral("invite.vusk.test"); }
  QString panelAddress() const override { return {}; }
  void closePage() override {}
  ui::RootNavigatorState navigator;
};

struct InviteParts : OwnContainer {
  explicit InviteParts(Clock& clock) : toasts(clock) {
    screens::account::useAccountQmlTypes();
    screens::account::installInviteDialogs(host.navigator);
    // No holder behind the page: the held state is all it sees (nothing reloads it).
    ownContainer.holder(panel_api::inviteProvider)
        .set(panel_api::InviteHandle{nullptr, demoInviteState()});
    toasts.mount();
  }
  ~InviteParts() {
    toasts.unmount();
    host.navigator.dismissAll();
  }
  InviteHost host;
  ui::ToastHostState toasts;
};

class GalleryInvite : private InviteParts, public InvitePageState {
 public:
  explicit GalleryInvite(Clock& clock) : InviteParts(clock), InvitePageState(ownContainer, clock, host) {}
  ~GalleryInvite() override { QCoreApplication::sendPostedEvents(); }
  QObject* navigatorObject() { return &host.navigator; }
  QObject* toastHost() { return &toasts; }
};

GalleryInvite& inviteOf(ShotContext& c) { return *static_cast<GalleryInvite*>(c.model); }

}  // namespace

void registerAccountInvitePages(GalleryRegistry& registry) {
  GalleryState codes{.name = QStringLiteral("codes")};
  GalleryState records{.name = QStringLiteral("records-load-more"),
                       .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                         inviteOf(c).selectTab(1);
                         // The list's end, where Load More sits, once the rows are laid out.
                         co_await QCoro::sleepFor(std::chrono::milliseconds(150));
                         // Twice: the rows made by the first move refine the list's length.
                         for (int i = 0; i < 3; ++i) {
                           if (QQuickItem* list =
                                   findPageItem(c.root, QStringLiteral("inviteList")))
                           {
                             // Scrolled as the user would: the page stops holding its top.
                             list->setProperty("userMoved", true);
                             QMetaObject::invokeMethod(list, "positionViewAtEnd");
                             // Past the last row to the footer, then back within bounds.
                             list->setProperty("contentY", list->property("contentY").toReal() +
                                                               list->height());
                             QMetaObject::invokeMethod(list, "returnToBounds");
                           }
                           co_await QCoro::sleepFor(std::chrono::milliseconds(100));
                         }
                       }};
  GalleryState transfer{.name = QStringLiteral("transfer-dialog"),
                        .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                          inviteOf(c).openTransfer();
                          co_return;
                        }};
  GalleryState withdraw{.name = QStringLiteral("withdraw-dialog"),
                        .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                          inviteOf(c).openWithdraw();
                          co_return;
                        }};
  GalleryState link{.name = QStringLiteral("link-dialog"),
                    .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                      inviteOf(c).showLink(0);
                      co_return;
                    }};
  registry.add({
      .id = QStringLiteral("invite"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/InviteScene.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryInvite>(c.clock);
      },
      .states = {codes, records, transfer, withdraw, link},
      .properties =
          [](const ShotContext& c) {
            auto* page = static_cast<GalleryInvite*>(c.model);
            return QVariantMap{
                {QStringLiteral("navigator"), QVariant::fromValue(page->navigatorObject())},
                {QStringLiteral("toasts"), QVariant::fromValue(page->toastHost())}};
          },
  });
}

}  // namespace vusk::gallery
