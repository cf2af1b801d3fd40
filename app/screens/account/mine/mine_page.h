#pragma once

// The user centre page's view-model: the services card over the account's subscription, user
// and current profile, the check-in chip inside it, the services menu, the software settings
// tile and the account management section with logout. The flows behind the refresh icon, the
// web dashboard, the subscription reset and the group and website links are the user centre's
// own (MinePageModel); the rows that open other pages go through MinePageActions.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/commerce/plans.h"
#include "screens/account/mine/mine_rules.h"

namespace vusk::board {
class BoardSdkProvider;
}
namespace vusk::panel_api {
class CheckInEntryModel;
class CheckInEntryStart;
class MinePageModel;
class MinePageStart;
}  // namespace vusk::panel_api

namespace vusk::screens::account {

// What the page opens elsewhere, one function per row.
class MinePageActions {
 public:
  virtual ~MinePageActions() = default;
  virtual void openOrderHistory() = 0;
  // The top-up page; `done` hears its result (true: money was added) when it closes.
  virtual void openTopUp(std::function<void(std::optional<bool>)> done) = 0;
  virtual void openTrafficDetails() = 0;  // the route "/subscription"
  virtual void openTickets() = 0;
  virtual void openInvite() = 0;  // the route "/mine/invite"
  virtual void openDocs() = 0;
  virtual void openGiftCard() = 0;
  virtual void openNetworkDiagnostics() = 0;
  virtual bool isSupportAvailable() const = 0;
  virtual void openSupport() = 0;
  virtual void openToolSettings() = 0;
  virtual void openChangePassword() = 0;
  virtual void openSignedInDevices() = 0;
  // The e-mail reminder card for the reminder section: its model (handed in as `model`, with
  // `dark`) and its view; null or empty: no section.
  virtual QObject* emailReminderCard() { return nullptr; }
  virtual QUrl emailReminderCardView() const { return {}; }
  // The logout confirmation and, when confirmed, the end of the sign-in.
  virtual void confirmLogout() = 0;
  // The renew button's purchase page and its fallback route.
  virtual void openPlanPurchase(const DomainPlan& plan) = 0;
  virtual void routeTo(const QString& location) = 0;
};

struct MinePageInputs {
  state::Container& container;
  Clock& clock;
  MinePageActions& actions;
  // The server-adjusted "now" the expiry is judged by; empty: the clock's.
  std::function<QDateTime()> serverNow;
  // The SDK the check-in chip waits for; null: no chip.
  board::BoardSdkProvider* sdkProvider = nullptr;
};

class MinePageState : public QObject, private panel_api::PurchaseContext {
  Q_OBJECT
  // Panel data: shown again after a while, the page refreshes (RefreshOnVisibleBinding).
  Q_CLASSINFO("refreshWhenShownAgain", "refresh")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool hideEmail READ hideEmail NOTIFY changed)
  Q_PROPERTY(QString emailText READ emailText NOTIFY changed)
  Q_PROPERTY(QString planName READ planName NOTIFY changed)
  Q_PROPERTY(bool expiryKnown READ expiryKnown NOTIFY changed)
  Q_PROPERTY(QString expiryLabel READ expiryLabel CONSTANT)
  Q_PROPERTY(QString expiryText READ expiryText NOTIFY changed)
  Q_PROPERTY(bool expired READ expired NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(QString usageLabel READ usageLabel CONSTANT)
  Q_PROPERTY(QString usageText READ usageText NOTIFY changed)
  Q_PROPERTY(double usageRatio READ usageRatio NOTIFY changed)
  Q_PROPERTY(QString detailLine READ detailLine NOTIFY changed)
  Q_PROPERTY(QString renewLabel READ renewLabel CONSTANT)
  Q_PROPERTY(bool renewInFlight READ renewInFlight NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
  Q_PROPERTY(bool remindersVisible READ remindersVisible NOTIFY changed)
  Q_PROPERTY(QObject* reminderCard READ reminderCard CONSTANT)
  Q_PROPERTY(QUrl reminderCardView READ reminderCardView CONSTANT)
  // {key, title, icon, tint, badge, value} per shown tile, in order.
  Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)
  Q_PROPERTY(QVariantList accountEntries READ accountEntries NOTIFY changed)
  Q_PROPERTY(QVariantList toolEntries READ toolEntries CONSTANT)
  // Null while the configuration's check-in switch is off.
  Q_PROPERTY(QObject* checkIn READ checkIn NOTIFY changed)
  Q_PROPERTY(QString checkInLabel READ checkInLabel CONSTANT)
  Q_PROPERTY(QString checkInHint READ checkInHint NOTIFY checkInChanged)
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  explicit MinePageState(MinePageInputs inputs, QObject* parent = nullptr);
  ~MinePageState() override;

  QString title() const;
  bool hideEmail() const { return hideEmail_; }
  const MineCard& card() const { return card_; }
  const MineEntryRules& rules() const { return rules_; }
  QString emailText() const { return card_.email; }
  QString planName() const { return card_.planName; }
  bool expiryKnown() const { return card_.expiryKnown; }
  QString expiryLabel() const;
  QString expiryText() const { return card_.expiryText; }
  bool expired() const { return card_.expired; }
  QString statusText() const;
  QString usageLabel() const;
  QString usageText() const { return card_.usageText; }
  double usageRatio() const { return card_.usageRatio; }
  QString detailLine() const { return card_.detailLine; }
  QString renewLabel() const;
  bool renewInFlight() const { return renewInFlight_; }
  bool refreshing() const;
  bool remindersVisible() const { return rules_.reminders; }
  QObject* reminderCard() const { return in_.actions.emailReminderCard(); }
  QUrl reminderCardView() const { return in_.actions.emailReminderCardView(); }
  QVariantList menuEntries() const;
  QVariantList accountEntries() const;
  QVariantList toolEntries() const;
  QObject* checkIn() const;
  QString checkInLabel() const;
  QString checkInHint() const;
  QVariantMap texts() const;
  QString inviteValueText() const;
  panel_api::MinePageModel& flows() { return *flows_; }
  panel_api::CheckInEntryModel* checkInEntry() const { return checkIn_.get(); }

  // The grouped-list look of the active skin: {style, dividerHeight, dividerLeft, dividerRight,
  // dividerColor, chevronColor, chevronSize}.
  Q_INVOKABLE QVariantMap listLook(bool dark) const;
  Q_INVOKABLE void toggleEmail();
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void renew();
  // A tile's key as menuEntries/accountEntries/toolEntries give it.
  Q_INVOKABLE void activate(const QString& key);
  Q_INVOKABLE void logout();
  Q_INVOKABLE void tapCheckIn();

  // Renew: ignored while one runs; the purchase of the user's plan.
  QCoro::Task<void> renewNow();
  // The view shows the page: after its first frame, while still shown, one refresh when the
  // subscription is missing or lacks its e-mail or plan name. Once per page.
  Q_INVOKABLE void startPage();
  // The page is shown or gone (the flows stop touching it once gone).
  void setShown(bool shown);
  bool shown() const { return shown_; }
  // The app's lifecycle: back in the foreground, the chip reloads its status (once it has
  // loaded it, not while a check-in runs, and only with the check-in switch on).
  void didChangeAppLifecycleState(panel_api::AppLifecycleState state);
  // Rebuilds from the holders and the configuration now.
  Q_INVOKABLE void rebuild();
  // Tests: the refreshes and the invite loads the page started.
  int autoRefreshes() const;
  int inviteLoads() const { return inviteLoads_; }
  // The page's running flows (tests wait for them to settle).
  panel_api::StartedWork& work() { return work_; }

 signals:
  void changed();
  void checkInChanged();

 private:
  // PurchaseContext
  bool mounted() const override { return shown_; }
  void pushPlanPurchasePage(const DomainPlan& plan, const std::optional<QString>&) override;
  void routeTo(const QString& location) override;

  void startInviteLoadIfIdle();
  void syncCheckIn();

  MinePageInputs in_;
  std::unique_ptr<panel_api::MinePageModel> flows_;
  std::unique_ptr<panel_api::MinePageStart> start_;
  std::unique_ptr<panel_api::CheckInEntryModel> checkIn_;
  std::unique_ptr<panel_api::CheckInEntryStart> checkInStart_;
  bool checkInInPlanRow_ = false;
  std::vector<state::Subscription> watches_;
  panel_api::StartedWork work_;
  MineCard card_;
  MineEntryRules rules_;
  std::optional<double> availableCommission_;
  std::optional<DomainUser> user_;
  bool hideEmail_ = true;
  bool renewInFlight_ = false;
  bool shown_ = true;
  int inviteLoads_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::account
