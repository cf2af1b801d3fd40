#pragma once

// The My Plan card's view-model: which card the home layouts show for the signed-in account
// (no information, load failure with its retry, a status card for a plan that is over, or the
// plan with its traffic bar and warning strip), all its texts, and its presses. It reads the
// account state, the account's record holders and the current profile's usage figures, and
// rebuilds whenever one of them changes. Every purchase press goes through the process-wide
// single-flight purchase opening, so quick presses on any card open one purchase.

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <string_view>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/screen_actions/screen_tasks.h"
#include "screens/home/plan/plan_card_rules.h"

namespace vusk {
class SubscriptionGuardService;
}
namespace vusk::panel_api {
class AccountRefresher;
class PurchaseContext;
}  // namespace vusk::panel_api

namespace vusk::screens::home {

// What the card's presses reach; any may be null (that press then does nothing).
struct PlanCardActions {
  // Where the purchase opens (the screen that shows the card).
  panel_api::PurchaseContext* purchase = nullptr;
  // The account refresh behind the load-failure card's retry.
  panel_api::AccountRefresher* refresher = nullptr;
};

class MyPlanCardModel : public QObject {
  Q_OBJECT
  // "noInformation", "loadFailure", "status" or "normal".
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  // The account is loading (the retry waits with a spinner).
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool retryEnabled READ retryEnabled NOTIFY changed)
  // The purchase opening of some card is running.
  Q_PROPERTY(bool purchaseBusy READ purchaseBusy NOTIFY busyChanged)

  // The normal card.
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString myPlanLabel READ myPlanLabel NOTIFY changed)
  Q_PROPERTY(bool hasExpiry READ hasExpiry NOTIFY changed)
  Q_PROPERTY(bool expired READ expired NOTIFY changed)
  Q_PROPERTY(QString expiryText READ expiryText NOTIFY changed)
  Q_PROPERTY(QString expiredLabel READ expiredLabel NOTIFY changed)
  Q_PROPERTY(bool unlimited READ unlimited NOTIFY changed)
  Q_PROPERTY(QString unlimitedText READ unlimitedText NOTIFY changed)
  Q_PROPERTY(QString remainingLabel READ remainingLabel NOTIFY changed)
  Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  Q_PROPERTY(double usedRatio READ usedRatio NOTIFY changed)
  // What the bar shows: the share left (full without a quota).
  Q_PROPERTY(double barValue READ barValue NOTIFY changed)
  Q_PROPERTY(bool nearlyUsedUp READ nearlyUsedUp NOTIFY changed)
  // The warning strip's text; empty when no warning applies.
  Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
  // "none", "trafficLow", "expiringInDays" or "expiresToday".
  Q_PROPERTY(QString bannerKind READ bannerKind NOTIFY changed)
  Q_PROPERTY(QString renewLabel READ renewLabel NOTIFY changed)
  // The record a skin's own card is drawn from: {isUnlimited, isExpired, isNearlyUsedUp, banner,
  // title, remainingText, totalText, usedRatio, expiryText}.
  Q_PROPERTY(QVariantMap cardData READ cardData NOTIFY changed)

  // The status card.
  // "expired", "exhausted", "noSubscription" or "banned"; empty for the other cards.
  Q_PROPERTY(QString statusName READ statusName NOTIFY changed)
  Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
  // The stock colour of the status (the view passes it through the skin's remap).
  Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
  Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
  Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY changed)
  Q_PROPERTY(bool statusHasExpiry READ statusHasExpiry NOTIFY changed)
  // "Expiry time: 2026-01-05 09:30".
  Q_PROPERTY(QString statusExpiryLine READ statusExpiryLine NOTIFY changed)
  Q_PROPERTY(bool statusHasAction READ statusHasAction NOTIFY changed)
  Q_PROPERTY(QString statusActionLabel READ statusActionLabel NOTIFY changed)

  // The no-information and load-failure cards.
  Q_PROPERTY(QString noInfoTitle READ noInfoTitle NOTIFY changed)
  Q_PROPERTY(QString noInfoDetail READ noInfoDetail NOTIFY changed)
  Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY changed)
  Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)

 public:
  // The container, clock and guard (the panel-corrected clock) outlive the model.
  MyPlanCardModel(state::Container& container, Clock& clock, SubscriptionGuardService& guard,
                  PlanCardActions actions = {}, QObject* parent = nullptr);
  ~MyPlanCardModel() override;

  QString kind() const;
  PlanCardKind cardKind() const { return choice_.kind; }
  bool loading() const { return account_.isLoading; }
  bool retryEnabled() const { return !account_.isLoading; }
  bool purchaseBusy() const;

  QString title() const { return data_.title; }
  QString myPlanLabel() const;
  bool hasExpiry() const { return figures_.expiry.has_value(); }
  bool expired() const { return figures_.expired; }
  QString expiryText() const { return data_.expiryText; }
  QString expiredLabel() const;
  bool unlimited() const { return data_.isUnlimited; }
  QString unlimitedText() const;
  QString remainingLabel() const;
  QString remainingText() const { return data_.remainingText; }
  QString totalText() const { return data_.totalText; }
  double usedRatio() const { return figures_.usedRatio; }
  double barValue() const { return 1.0 - figures_.usedRatio; }
  bool nearlyUsedUp() const { return figures_.nearlyUsedUp; }
  QString bannerText() const { return banner_.text; }
  QString bannerKind() const;
  QString renewLabel() const;
  QVariantMap cardData() const;
  const MyPlanCardData& data() const { return data_; }
  const PlanCardFigures& figures() const { return figures_; }
  const PlanWarningBanner& banner() const { return banner_; }

  QString statusName() const;
  QString statusIcon() const;
  QColor statusColor() const;
  QString statusTitle() const;
  QString statusDetail() const;
  bool statusHasExpiry() const;
  QString statusExpiryLine() const;
  bool statusHasAction() const;
  QString statusActionLabel() const;
  const std::optional<SubscriptionStatusResult>& status() const { return choice_.status; }

  QString noInfoTitle() const;
  QString noInfoDetail() const;
  QString failureTitle() const;
  QString retryLabel() const;

  // The normal card's renew (the stock button and the skins' cards): the purchase of the plan.
  Q_INVOKABLE void renew();
  // The status card's button: traffic-first when the status is "exhausted".
  Q_INVOKABLE void pressStatusAction();
  // The load-failure card's retry: an account refresh (one in flight is reused); ignored while
  // the account loads.
  Q_INVOKABLE void retry();
  // Reads everything again (the clocks moved, the language changed).
  Q_INVOKABLE void refresh();

  // The presses as tasks (tests await them).
  // "Renew plan" without a status view; the status view's button with the status it shows.
  QCoro::Task<void> renewNow(std::optional<SubscriptionStatusResult> statusView);
  QCoro::Task<void> retryNow();

 signals:
  void changed();
  void busyChanged();

 private:
  void read();

  state::Container& container_;
  Clock& clock_;
  SubscriptionGuardService& guard_;
  PlanCardActions actions_;
  std::vector<state::Subscription> watches_;
  panel_api::RunningTasks running_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  panel_api::AccountState account_;
  PlanCardInputs inputs_;
  PlanCardChoice choice_;
  PlanCardFigures figures_;
  PlanWarningBanner banner_;
  MyPlanCardData data_;
};

// The plan card a skin draws itself (aurora and shield); an empty address for the others.
QUrl skinPlanCardUrl(std::string_view skinId);
// Registers those cards as the skins' plan-card pieces.
void registerSkinPlanCards();

}  // namespace vusk::screens::home
