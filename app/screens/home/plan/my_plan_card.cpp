/*
 * Works out which plan card the home layouts show and supplies its texts, colours and presses.
 * read() is the centre: it collects the account state, the record holders and the profile's usage,
 * derives the choice, figures, banner and card data, and emits changed. The card getters work from
 * those stored results, so they are as fresh as the last read(), which the holder listeners and
 * refresh() trigger. The presses run as coroutines, and a purchase checks alive_ because the model
 * may be gone when it resumes.
 */
#include "screens/home/plan/my_plan_card.h"

#include <exception>

#include "foundation/error_text.h"
#include "foundation/uncaught_errors.h"
#include "foundation/user_messages.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/commerce/plan_card_guard.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/text/account_format.h"

namespace vusk::screens::home {

namespace {

using T = SubscriptionStatusType;

// A missing status counts as valid, which none of the status switches below has a case for, so it
// ends in their default branch.
T statusOf(const std::optional<SubscriptionStatusResult>& s) { return s ? s->status : T::valid; }

}  // namespace

MyPlanCardModel::MyPlanCardModel(state::Container& container, Clock& clock,
                                 SubscriptionGuardService& guard, PlanCardActions actions,
                                 QObject* parent)
    : QObject(parent), container_(container), clock_(clock), guard_(guard), actions_(actions) {
  // The callbacks ignore the values they get and read everything again, because the card is
  // derived from all four holders together. They capture this, so the subscriptions must not
  // outlive the model.
  watches_.push_back(
      container_.holder(panel_api::accountProvider).listen([this](const auto&, const auto&) {
        read();
      }));
  watches_.push_back(
      container_.holder(board::domainSubscriptionProvider).listen([this](const auto&, const auto&) {
        read();
      }));
  watches_.push_back(
      container_.holder(board::domainUserProvider).listen([this](const auto&, const auto&) {
        read();
      }));
  watches_.push_back(
      container_.holder(holders::currentProfileProvider).listen([this](const auto&, const auto&) {
        read();
      }));
  read();
}

// A purchase still waiting holds its own copy of the alive_ pointer and sees the false set here
// once the model is gone.
MyPlanCardModel::~MyPlanCardModel() {
  *alive_ = false;
  // watches_ is declared before the members read() writes and would outlive them, so it is cleared
  // by hand while they still exist.
  watches_.clear();
}

void MyPlanCardModel::refresh() { read(); }

// The order matters: the choice and the figures come from inputs_, the banner from the figures,
// and the data from both. changed is emitted last, so bindings that read back at once see one
// consistent set.
void MyPlanCardModel::read() {
  account_ = container_.read(panel_api::accountProvider).state;
  // The account state first; the start-up load fills only the record holders.
  std::optional<DomainSubscription> subscription = account_.subscription;
  // Each record falls back separately: the subscription may come from the account state while the
  // user comes from its holder.
  if (!subscription) subscription = container_.read(board::domainSubscriptionProvider);
  std::optional<DomainUser> user = account_.user;
  if (!user) user = container_.read(board::domainUserProvider);
  std::optional<SubscriptionInfo> current;
  if (const auto& profile = container_.read(holders::currentProfileProvider))
    current = profile->subscriptionInfo;

  inputs_ = PlanCardInputs{.subscription = subscription,
                           .user = user,
                           .profileUsage = planCardProfileUsage(current, subscription)};
  const QDateTime serverNow = guard_.serverAdjustedNow();
  choice_ = choosePlanCard(inputs_, account_, serverNow);
  figures_ = planCardFigures(inputs_, serverNow);
  banner_ = planWarningBanner(figures_, clock_.now());
  data_ = myPlanCardData(figures_, banner_);
  emit changed();
}

QString MyPlanCardModel::kind() const {
  switch (choice_.kind) {
    case PlanCardKind::noInformation:
      return QStringLiteral("noInformation");
    case PlanCardKind::loadFailure:
      return QStringLiteral("loadFailure");
    case PlanCardKind::status:
      return QStringLiteral("status");
    case PlanCardKind::normal:
      break;
  }
  return QStringLiteral("normal");
}

bool MyPlanCardModel::purchaseBusy() const { return panel_api::planPurchaseInFlight(); }

QString MyPlanCardModel::myPlanLabel() const { return userMessage("myPlan", "My Plan"); }
QString MyPlanCardModel::expiredLabel() const { return userMessage("mineExpired", "Expired"); }
QString MyPlanCardModel::unlimitedText() const {
  return userMessage("trafficUnlimited", "Unlimited");
}
QString MyPlanCardModel::remainingLabel() const {
  return userMessage("trafficRemaining", "Remaining");
}
QString MyPlanCardModel::renewLabel() const { return userMessage("xboardRenewPlan", "Renew plan"); }

QString MyPlanCardModel::bannerKind() const {
  switch (banner_.kind) {
    case PlanWarning::trafficLow:
      return QStringLiteral("trafficLow");
    case PlanWarning::expiringInDays:
      return QStringLiteral("expiringInDays");
    case PlanWarning::expiresToday:
      return QStringLiteral("expiresToday");
    case PlanWarning::none:
      break;
  }
  return QStringLiteral("none");
}

QVariantMap MyPlanCardModel::cardData() const {
  return {{QStringLiteral("isUnlimited"), data_.isUnlimited},
          {QStringLiteral("isExpired"), data_.isExpired},
          {QStringLiteral("isNearlyUsedUp"), data_.isNearlyUsedUp},
          {QStringLiteral("banner"), data_.banner},
          {QStringLiteral("title"), data_.title},
          {QStringLiteral("remainingText"), data_.remainingText},
          {QStringLiteral("totalText"), data_.totalText},
          {QStringLiteral("usedRatio"), data_.usedRatio},
          {QStringLiteral("expiryText"), data_.expiryText}};
}

// Empty unless the status card is chosen. The icon, colour, title, detail and action label below
// test only the status, so a view has to go by kind before showing them.
QString MyPlanCardModel::statusName() const {
  if (choice_.kind != PlanCardKind::status) return {};
  switch (statusOf(choice_.status)) {
    case T::expired:
      return QStringLiteral("expired");
    case T::exhausted:
      return QStringLiteral("exhausted");
    case T::noSubscription:
      return QStringLiteral("noSubscription");
    case T::banned:
      return QStringLiteral("banned");
    default:
      return {};
  }
}

QString MyPlanCardModel::statusIcon() const {
  switch (statusOf(choice_.status)) {
    case T::exhausted:
      return QStringLiteral("data_usage");
    case T::expired:
      return QStringLiteral("access_time");
    case T::noSubscription:
      return QStringLiteral("card_giftcard");
    case T::banned:
      return QStringLiteral("block");
    default:
      return {};
  }
}

// QColor takes these as opaque RGB: 0xFB8C00 gives red 251, green 140 and blue 0. A status without
// a case shares the blue of noSubscription.
QColor MyPlanCardModel::statusColor() const {
  switch (statusOf(choice_.status)) {
    case T::exhausted:
      return QColor(0xFB8C00);
    case T::expired:
      return QColor(0xE53935);
    case T::noSubscription:
      return QColor(0x1E88E5);
    case T::banned:
      return QColor(0xC62828);
    default:
      return QColor(0x1E88E5);
  }
}

QString MyPlanCardModel::statusTitle() const {
  switch (statusOf(choice_.status)) {
    case T::exhausted:
      return userMessage("xboardTrafficExhausted", "Traffic exhausted");
    case T::expired:
      return userMessage("xboardSubscriptionExpired", "Subscription expired");
    case T::noSubscription:
      return userMessage("xboardNoAvailableSubscription", "No available subscription");
    case T::banned:
      return userMessage("xboardAccountBanned", "Account suspended");
    default:
      return {};
  }
}

// s is dereferenced only for exhausted and expired, where it must hold a value because a missing
// status reads as valid. There a non-empty detail replaces the stock text; the other cases ignore
// it.
QString MyPlanCardModel::statusDetail() const {
  const auto& s = choice_.status;
  switch (statusOf(s)) {
    case T::exhausted:
      if (s->detail && !s->detail->isEmpty()) return *s->detail;
      return userMessage("xboardBuyMoreTrafficOrUpgrade",
                         "Please buy more traffic or upgrade plan");
    case T::expired:
      if (s->detail && !s->detail->isEmpty()) return *s->detail;
      return userMessage("xboardRenewToContinue", "Please renew to continue using");
    case T::noSubscription:
      return userMessage("xboardPurchaseSubscriptionToUse",
                         "Please purchase a subscription to use");
    case T::banned:
      return userMessage("xboardAccountBannedDetail",
                         "Your account has been suspended, please contact support");
    default:
      return {};
  }
}

bool MyPlanCardModel::statusHasExpiry() const {
  return choice_.kind == PlanCardKind::status && choice_.status && choice_.status->expiryTime;
}

QString MyPlanCardModel::statusExpiryLine() const {
  if (!statusHasExpiry()) return {};
  return userMessage("xboardExpiryTime", "Expiry time") + QStringLiteral(": ") +
         ui::formatDateTimeMinutes(*choice_.status->expiryTime);
}

// Also the gate in pressStatusAction(): a banned account gets no button, and a press that arrives
// anyway opens nothing.
bool MyPlanCardModel::statusHasAction() const {
  return choice_.kind == PlanCardKind::status && statusOf(choice_.status) != T::banned;
}

QString MyPlanCardModel::statusActionLabel() const {
  switch (statusOf(choice_.status)) {
    case T::exhausted:
      return userMessage("xboardPurchaseTraffic", "Purchase traffic");
    case T::expired:
      return userMessage("xboardRenewPlan", "Renew plan");
    case T::noSubscription:
      return userMessage("xboardPurchasePlan", "Purchase plan");
    default:
      return {};
  }
}

QString MyPlanCardModel::noInfoTitle() const {
  return userMessage("xboardNoSubscriptionInfo", "No subscription information");
}
QString MyPlanCardModel::noInfoDetail() const {
  return userMessage("xboardLoginToViewSubscription", "Please login to view subscription usage");
}
QString MyPlanCardModel::failureTitle() const {
  return userMessage("accountDataLoadFailed", "Failed to load account data");
}
QString MyPlanCardModel::retryLabel() const { return userMessage("retry", "Retry"); }

void MyPlanCardModel::renew() { panel_api::startKept(running_, renewNow(std::nullopt)); }

void MyPlanCardModel::pressStatusAction() {
  if (!statusHasAction()) return;
  // The status the shown view was built with decides the period (exhausted: the reset).
  panel_api::startKept(running_, renewNow(choice_.status.value_or(SubscriptionStatusResult{})));
}

void MyPlanCardModel::retry() { panel_api::startKept(running_, retryNow()); }

// statusView is taken by value, so it stays in the coroutine frame even when read() replaces
// choice_ during the wait. With a value the status action opens, without one the plan load.
QCoro::Task<void> MyPlanCardModel::renewNow(std::optional<SubscriptionStatusResult> statusView) {
  if (!actions_.purchase) co_return;
  // The flag is taken before the first suspension: a second press in the same frame is
  // ignored by the opening itself.
  const bool accepted = !panel_api::planPurchaseInFlight();
  // This copy lives in the frame: after the await the model may be gone, and its alive_ member
  // with it.
  auto alive = alive_;
  // QCoro tasks run at once up to their first suspension, so creating this one may already change
  // the in-flight flag; accepted therefore has to be read before it.
  QCoro::Task<void> opening =
      statusView ? panel_api::onPlanStatusActionPressed(*actions_.purchase, container_, *statusView)
                 : panel_api::loadPlanOnce(*actions_.purchase, container_);
  // Of two quick presses, the first finds no purchase in flight and signals at start and end; the
  // second has accepted false and signals nothing.
  if (accepted) emit busyChanged();
  // The failure is stored and reported last, so the closing busy signal goes out on success and
  // failure alike.
  std::exception_ptr failure;
  try {
    co_await std::move(opening);
  } catch (...) {
    failure = std::current_exception();
  }
  // *alive is tested before the signal touches the model. The report after it uses no member, so
  // it runs even when the model is gone.
  if (*alive && accepted) emit busyChanged();
  // The opening absorbs the plan list's and the plan fetch's failures itself: what is left is
  // unexpected, shown nowhere on the card and passed to the app's handler of uncaught errors.
  if (failure) reportUncaughtError(failure, std::nullopt);
}

// A retry during loading is dropped, going by the last read(). No member is used after the await,
// so no alive_ check is needed here.
QCoro::Task<void> MyPlanCardModel::retryNow() {
  if (!actions_.refresher || account_.isLoading) co_return;
  QCoro::Task<void> refreshing = actions_.refresher->refreshAccountData(panel_api::RefreshFlags{});
  co_await std::move(refreshing);
}

QUrl skinPlanCardUrl(std::string_view skinId) {
  if (skinId == "aurora")
    return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/AuroraPlanCard.qml"));
  if (skinId == "shield")
    return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/ShieldPlanCard.qml"));
  return {};
}

// A skin added to this list needs its address in skinPlanCardUrl() too, or an empty one is
// registered.
void registerSkinPlanCards() {
  for (std::string_view id : {std::string_view("aurora"), std::string_view("shield")})
    ui::registerSkinComponent(id, ui::SkinScreenPart::planCard, skinPlanCardUrl(id));
}

}  // namespace vusk::screens::home
