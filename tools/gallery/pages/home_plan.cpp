// The My Plan card in the states a user meets: while the account data loads after a partial
// sign-in, after that load failed, with traffic running low, with the plan ending in two days,
// without a plan, with no quota, with a suspended account, and a plain plan. The account is the
// demo account's record as the panel describes it (its plan, quota, traffic and expiry), set
// per state on a container of the page's own, so the shots never touch the client's session.

#include <QObject>
#include <memory>

#include "foundation/clock.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/home/plan/my_plan_card.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::gallery {

namespace {

constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

struct NoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
};

// The demo account's plan: 100 GiB, "Vusk Pro", ending `days` from now (none for 0).
DomainSubscription demoPlan(Clock& clock, std::int64_t usedGiB, std::int64_t limitGiB, int days,
                            std::int64_t planId = 1) {
  DomainSubscription s;
  s.email = "demo@vusk.test";
  s.planId = planId;
  if (planId > 0) s.planName = "Vusk Pro";
  s.transferLimit = limitGiB * kGiB;
  s.uploadedBytes = usedGiB * kGiB / 4;
  s.downloadedBytes = usedGiB * kGiB - s.uploadedBytes;
  if (days != 0) s.expiredAt = clock.now().addDays(days);
  return s;
}

panel_api::AccountState accountFor(const QString& state, Clock& clock) {
  panel_api::AccountState a;
  a.isAuthenticated = true;
  a.email = QStringLiteral("demo@vusk.test");
  if (state == QLatin1String("loading") || state == QLatin1String("failed")) {
    // The sign-in stood but the user and subscription reads failed.
    a.errorMessage = panel_api::kPartialLogin;
    a.isLoading = state == QLatin1String("loading");
    return a;
  }
  DomainUser user;
  user.email = "demo@vusk.test";
  user.transferLimit = 100 * kGiB;
  user.banned = state == QLatin1String("banned");
  a.user = user;
  if (state == QLatin1String("low-traffic"))
    a.subscription = demoPlan(clock, 93, 100, 24);
  else if (state == QLatin1String("expiring"))
    a.subscription = demoPlan(clock, 38, 100, 2);
  else if (state == QLatin1String("no-subscription"))
    a.subscription = demoPlan(clock, 0, 0, 0, 0);
  else if (state == QLatin1String("unlimited"))
    a.subscription = demoPlan(clock, 12, 0, 30);
  else
    a.subscription = demoPlan(clock, 62, 100, 30);
  return a;
}

// The page's own account holder, filled before the card first reads it.
struct PlanParts : OwnContainer {
  PlanParts(Clock& clock, panel_api::AccountState account) : guard(clock, imports) {
    ownContainer.overrideValue(panel_api::accountProvider,
                               panel_api::AccountHandle{nullptr, std::move(account)});
    ownContainer.overrideValue(board::domainUserProvider, std::optional<DomainUser>());
    ownContainer.overrideValue(board::domainSubscriptionProvider,
                               std::optional<DomainSubscription>());
    ownContainer.overrideValue(holders::currentProfileProvider, std::optional<Profile>());
  }
  NoImports imports;
  SubscriptionGuardService guard;
};

// The card over the page's own account; its presses go nowhere.
class GalleryPlanCard : private PlanParts, public screens::home::MyPlanCardModel {
 public:
  GalleryPlanCard(Clock& clock, const QString& state)
      : PlanParts(clock, accountFor(state, clock)), MyPlanCardModel(ownContainer, clock, guard) {}
};

}  // namespace

void registerHomePlanPages(GalleryRegistry& registry) {
  screens::home::useHomeQmlTypes();
  screens::home::registerSkinPlanCards();
  std::vector<GalleryState> states;
  for (const char* name : {"loading", "failed", "low-traffic", "expiring", "no-subscription",
                           "unlimited", "banned", "normal"})
    states.push_back({.name = QString::fromLatin1(name)});
  registry.add({
      .id = QStringLiteral("my-plan-card"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/MyPlanCardScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryPlanCard>(ctx.clock, ctx.state);
      },
      .states = std::move(states),
  });
}

}  // namespace vusk::gallery
