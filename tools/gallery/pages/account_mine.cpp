// The user centre on held values, one container per shot: an active plan under an xboard and a
// v2board configuration (the top-up tile shows under v2board only) with the check-in chip
// offered in the plan row, an expired plan, no panel configuration (no top-up, reset, web
// dashboard or devices, no chip), and check-in done today with the chip in the e-mail row of a
// subscription without a plan name.

#include <QCoreApplication>
#include <QQuickItem>
#include <algorithm>
#include <memory>

#include "foundation/preferences_store.h"
#include "models/domain_entities.h"
#include "models/exceptions.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/invite/invite_notifier.h"
#include "panel_api/user_centre/check_in.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/mine/mine_page.h"

namespace vusk::gallery {

namespace {

using screens::account::MinePageActions;
using screens::account::MinePageInputs;
using screens::account::MinePageState;

struct NoActions final : MinePageActions {
  void openOrderHistory() override {}
  // The callback is dropped uncalled, so the page never hears how a top-up ended.
  void openTopUp(std::function<void(std::optional<bool>)>) override {}
  void openTrafficDetails() override {}
  void openTickets() override {}
  void openInvite() override {}
  void openDocs() override {}
  void openGiftCard() override {}
  void openNetworkDiagnostics() override {}
  // The only member with an answer to give; true draws the page as it is when support can be
  // reached.
  bool isSupportAvailable() const override { return true; }
  void openSupport() override {}
  void openToolSettings() override {}
  void openChangePassword() override {}
  void openSignedInDevices() override {}
  void confirmLogout() override {}
  void openPlanPurchase(const DomainPlan&) override {}
  void routeTo(const QString&) override {}
};

// The shots ask nothing of a panel: the SDK never becomes ready.
struct NoSdk final : panel_api::SdkReadiness {
  QCoro::Task<void> ensureSdkReady(board::SdkReadyLogTexts) override {
    // The co_return after the throw is never reached, but it makes this a coroutine. The exception
    // is then kept in the task and thrown where the task is awaited; without it, the call itself
    // would throw before handing back a task.
    throw SdkNotReadyException();
    co_return;
  }
  QCoro::Task<void> waitForSdkReady() override {
    throw SdkNotReadyException();
    co_return;
  }
};
struct NoRefresh final : panel_api::AccountRefresher {
  // Finishes at once and changes nothing, so the held account values stay as MineParts set them.
  QCoro::Task<void> refreshAccountData(panel_api::RefreshFlags) override { co_return; }
};

// Dates are counted from the shot's clock, so the days left come out the same on any day the
// gallery runs. "expired" ends 4 days before now and every other state 48 days after it.
DomainSubscription demoSubscription(const QString& state, const QDateTime& now) {
  DomainSubscription s;
  s.email = "alex.morgan@vusk.test";
  s.uuid = "u";
  s.planId = 2;
  if (state != QLatin1String("checkin-done")) s.planName = std::string("Premium");
  // The LL suffix makes the product 64-bit: 200 GiB is 214,748,364,800 bytes, far beyond a 32-bit
  // int. Used traffic is 12 + 61 = 73 GiB, or 36.5 % of the limit.
  s.transferLimit = 200LL * 1024 * 1024 * 1024;
  s.uploadedBytes = 12LL * 1024 * 1024 * 1024;
  s.downloadedBytes = 61LL * 1024 * 1024 * 1024;
  s.expiredAt = state == QLatin1String("expired") ? now.addDays(-4) : now.addDays(48);
  // 12 days and 5 hours ahead, 293 hours in all. The spare hours keep the count at 12 whole days
  // even if the clock moves on a little before the picture is taken.
  s.nextResetAt = now.addSecs((12 * 24 + 5) * 3600);
  return s;
}

// Everything the page reads, set up before MinePageState is constructed because GalleryMine lists
// this base first. It also outlives the page state, which holds references into it.
struct MineParts : OwnContainer {
  MineParts(ShotContext& c) : clock(c.clock) {
    screens::account::useAccountQmlTypes();
    ownContainer.overrideValue(panel_api::userCentreDepsProvider,
                               panel_api::UserCentreDeps{
                                   .sdk = &sdk, .refresher = &refresher, .prefs = &prefs,
                                   .clock = &c.clock});
    panel_api::AccountState account;
    account.isAuthenticated = true;
    account.email = QStringLiteral("alex.morgan@vusk.test");
    DomainUser user;
    user.email = "alex.morgan@vusk.test";
    // The same sum as availableCommission below in another unit: 123450 cents are 1234.5. Change
    // both together.
    user.commissionBalanceInCents = 123450;
    account.user = user;
    // The null pointer leaves no notifier behind the state, so only the values held here are seen.
    ownContainer.overrideValue(panel_api::accountProvider,
                               panel_api::AccountHandle{nullptr, account});
    panel_api::InviteHandle invite;
    invite.state.invite = DomainInvite{};
    invite.state.invite->stats.availableCommission = 1234.5;
    ownContainer.overrideValue(panel_api::inviteProvider, invite);
    ownContainer.holder(board::domainSubscriptionProvider)
        .set(demoSubscription(c.state, c.clock.now()));

    // Only active-v2board gets the other panel type; every remaining state, expired and
    // account-section among them, runs as xboard.
    const QString type = c.state == QLatin1String("active-v2board") ? QStringLiteral("v2board")
                                                                     : QStringLiteral("xboard");
    if (c.state != QLatin1String("no-config")) {
      config = std::make_unique<board::BoardConfig>(nullptr, c.clock, type,
                                                    QStringLiteral("/api/v1"));
      // A process-wide pointer to an object owned here, so only one MineParts with a configuration
      // may live at a time: a second would replace the pointer, and whichever went first would
      // clear it for both.
      board::setProcessBoardConfig(config.get());
      const std::string t = type.toStdString();
      config->applyRemoteConfigJson(
          board::Json{{"panelType", t},
                      {"panels",
                       {{t, board::Json::array(
                                {{{"url", "https://panel.vusk.test"}, {"description", "a"}}})}}},
                      {"features", {{"checkin_enabled", true}}}},
          QStringLiteral("gallery"));
    }
  }
  ~MineParts() {
    // The destructor body runs before the members are destroyed, so the process-wide pointer is
    // cleared while the configuration still exists. Under no-config nothing was set, and nothing
    // is cleared.
    if (config) board::setProcessBoardConfig(nullptr);
  }
  Clock& clock;
  NoSdk sdk;
  NoRefresh refresher;
  PreferencesStore prefs{std::shared_ptr<SharedPreferences>()};
  NoActions actions;
  std::unique_ptr<board::BoardConfig> config;
};

class GalleryMine : private MineParts, public MinePageState {
 public:
  explicit GalleryMine(ShotContext& c)
      : MineParts(c),
        MinePageState(MinePageInputs{.container = ownContainer, .clock = c.clock, .actions = actions}) {
    // Null when the page offers no check-in, as under no-config. Otherwise the status is put in by
    // hand, as NoSdk lets no panel answer: a streak of 6 when today is done, else 1.
    if (panel_api::CheckInEntryModel* chip = checkInEntry()) {
      const bool done = c.state == QLatin1String("checkin-done");
      chip->setStatus({.enabled = true, .checkedToday = done, .streak = done ? 6 : 1});
    }
  }
  // Hides the page while its state, container and clock are all still alive; the base classes are
  // destroyed only after this body.
  ~GalleryMine() override { setShown(false); }
};

}  // namespace

void registerAccountMinePages(GalleryRegistry& registry) {
  // A still page: no refresh of its own.
  const QVariantMap still{{QStringLiteral("startsRefresh"), false}};
  registry.add({
      .id = QStringLiteral("mine"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/MinePage.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryMine>(c);
      },
      .states = {GalleryState{.name = QStringLiteral("active-xboard"), .initial = still},
                 GalleryState{.name = QStringLiteral("active-v2board"), .initial = still},
                 GalleryState{.name = QStringLiteral("expired"), .initial = still},
                 GalleryState{.name = QStringLiteral("no-config"), .initial = still},
                 GalleryState{.name = QStringLiteral("checkin-done"), .initial = still},
                 // The bottom of the list: software settings, account management, logout.
                 GalleryState{.name = QStringLiteral("account-section"),
                              .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                                // The data is that of active-xboard, since no code above tests for
                                // the name account-section; only the scroll position differs. If
                                // the list is not found, the page stays where it is and no problem
                                // is reported.
                                if (QQuickItem* list = findPageItem(c.root, QStringLiteral("mineScroll"))) {
                                  const double bottom = list->property("contentHeight").toDouble() -
                                                        list->height();
                                  // With 1500 of content in a view 800 high this scrolls to 700.
                                  // Content of 600 would give -200, which is held at 0 so that a
                                  // short list stays at its top.
                                  list->setProperty("contentY", std::max(0.0, bottom));
                                }
                                co_return;
                              },
                              .initial = still}},
  });
}

}  // namespace vusk::gallery
