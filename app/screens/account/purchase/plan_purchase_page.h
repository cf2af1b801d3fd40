#pragma once

// The plan purchase page's view-model over the purchase state the flows drive: the summary
// card, the period cards with the accepted coupon's effect, the coupon section, the price
// breakdown with the amount due, the Confirm button's state and where it sits. Presses go to
// the purchase operations; the page's own screen (navigator, routes) is the host's.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel_api/commerce/page_states.h"

namespace vusk::screens::account {

// What the page needs of the screen around it.
class PurchasePageHost {
 public:
  virtual ~PurchasePageHost() = default;
  // The navigator the page's dialogs go on; none when the page is not shown.
  virtual RootNavigator* navigator() = 0;
  // The page's own route is the top-most one.
  virtual bool isCurrentRoute() const = 0;
  virtual void closePage(std::optional<bool> result) = 0;
  virtual void popToFirstRoute() = 0;
};

class PlanPurchasePageModel : public QObject, public panel_api::CommercePageView {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  // Summary card.
  Q_PROPERTY(QString planName READ planName CONSTANT)
  Q_PROPERTY(QString trafficText READ trafficText CONSTANT)
  Q_PROPERTY(QString speedText READ speedText CONSTANT)
  // Period selector.
  Q_PROPERTY(QString periodTitle READ periodTitle CONSTANT)
  Q_PROPERTY(QVariantList periodOptions READ periodOptions NOTIFY changed)
  Q_PROPERTY(QString selectedPeriod READ selectedPeriodKey NOTIFY changed)
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
  Q_PROPERTY(QVariantMap periodMetrics READ periodMetrics NOTIFY layoutChanged)
  // Coupon section.
  Q_PROPERTY(bool couponShown READ couponShown CONSTANT)
  Q_PROPERTY(QString couponTitle READ couponTitle CONSTANT)
  Q_PROPERTY(QString couponHint READ couponHint CONSTANT)
  Q_PROPERTY(QString verifyLabel READ verifyLabel CONSTANT)
  Q_PROPERTY(QString couponText READ couponText NOTIFY changed)
  Q_PROPERTY(bool checkingCoupon READ checkingCoupon NOTIFY changed)
  // "none", "accepted" or "rejected".
  Q_PROPERTY(QString couponVerdict READ couponVerdict NOTIFY changed)
  Q_PROPERTY(QString couponError READ couponError NOTIFY changed)
  // "-¥1.50" while an accepted coupon has a discount, else "".
  Q_PROPERTY(QString couponBadge READ couponBadge NOTIFY changed)
  // Price breakdown (shown once a period is chosen).
  Q_PROPERTY(bool breakdownShown READ breakdownShown NOTIFY changed)
  Q_PROPERTY(QVariantList priceRows READ priceRows NOTIFY changed)
  Q_PROPERTY(QString amountDueLabel READ amountDueLabel CONSTANT)
  Q_PROPERTY(QString amountDueText READ amountDueText NOTIFY changed)
  Q_PROPERTY(QString balanceNote READ balanceNote NOTIFY changed)
  Q_PROPERTY(QString planChangeNote READ planChangeNote NOTIFY changed)
  // Confirm.
  Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)
  Q_PROPERTY(bool confirmBusy READ confirmBusy NOTIFY changed)
  Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
 public:
  PlanPurchasePageModel(state::Container& container, PurchasePageHost& host, DomainPlan plan,
                        std::optional<QString> initialPeriod = std::nullopt,
                        QObject* parent = nullptr);
  ~PlanPurchasePageModel() override;

  panel_api::PlanPurchasePageState& state() { return *state_; }

  QString title() const;
  QString planName() const;
  QString trafficText() const;
  QString speedText() const;
  QString periodTitle() const;
  QVariantList periodOptions() const;
  QString selectedPeriodKey() const;
  double windowWidth() const { return windowWidth_; }
  void setWindowWidth(double width);
  QVariantMap periodMetrics() const;
  bool couponShown() const;
  QString couponTitle() const;
  QString couponHint() const;
  QString verifyLabel() const;
  QString couponText() const;
  bool checkingCoupon() const;
  QString couponVerdict() const;
  QString couponError() const;
  QString couponBadge() const;
  bool breakdownShown() const;
  QVariantList priceRows() const;
  QString amountDueLabel() const;
  QString amountDueText() const;
  QString balanceNote() const;
  QString planChangeNote() const;
  bool confirmEnabled() const;
  bool confirmBusy() const;
  QString confirmLabel() const;

  // After the first frame: the initial period, then the wallet figures.
  Q_INVOKABLE void start();
  Q_INVOKABLE void selectPeriod(const QString& key);
  // Every edit of the code drops the coupon's result (a typed change needs a new Verify).
  Q_INVOKABLE void editCoupon(const QString& text);
  Q_INVOKABLE void verifyCoupon();
  Q_INVOKABLE void confirm();
  // Where Confirm sits for the space under the app bar and the shell's bottom inset.
  Q_INVOKABLE bool confirmInBar(double spaceBelowAppBar, double bottomInset) const;

  // The view is shown (the flows touch the page only while it is).
  void setMounted(bool mounted) { mounted_ = mounted; }

  // CommercePageView
  bool isMounted() const override { return mounted_; }
  RootNavigator* navigator() override;
  bool isCurrentRoute() const override;
  void closePage(std::optional<bool> result) override;
  void popToFirstRoute() override;
  void rebuild() override;

 signals:
  void changed();
  void layoutChanged();

 private:
  bool planChange() const;

  state::Container& container_;
  PurchasePageHost& host_;
  bool mounted_ = true;
  double windowWidth_ = 800;
  bool orderBusy_ = false;
  std::unique_ptr<panel_api::PlanPurchasePageState> state_;
  state::Subscription orderWatch_;
};

}  // namespace vusk::screens::account
