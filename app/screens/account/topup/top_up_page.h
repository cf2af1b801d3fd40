#pragma once

// The top-up page's view-model over the top-up state the recharge run drives: the balance card,
// the preset tiles (a highlight only: the amount paid is the field's text), the amount field's
// filter, and Recharge Now with its busy state. The page's own screen (navigator, routes) is
// the host's.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

#include "foundation/state/state_container.h"
#include "panel_api/commerce/page_states.h"
#include "screens/account/purchase/plan_purchase_page.h"

namespace vusk::screens::account {

// The top-up page needs of its screen what the purchase page does.
using TopUpPageHost = PurchasePageHost;

// The preset amounts in whole yuan, in the order the tiles show them.
inline constexpr int kTopUpPresets[] = {10, 50, 100, 200, 500, 1000};

// Whether the field may hold `text`: up to seven digits, then optionally a point and up to two.
bool topUpFieldAccepts(const QString& text);

class TopUpPageModel : public QObject, public panel_api::CommercePageView {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString balanceLabel READ balanceLabel CONSTANT)
  Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
  Q_PROPERTY(QString selectLabel READ selectLabel CONSTANT)
  // {"amount", "text", "selected"} per tile.
  Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)
  Q_PROPERTY(QString customLabel READ customLabel CONSTANT)
  Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
  Q_PROPERTY(QString amountHint READ amountHint CONSTANT)
  Q_PROPERTY(QString rechargeLabel READ rechargeLabel CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString note READ note CONSTANT)
 public:
  TopUpPageModel(state::Container& container, TopUpPageHost& host, QObject* parent = nullptr);
  ~TopUpPageModel() override;

  panel_api::TopUpPageState& state() { return *state_; }

  QString title() const;
  QString balanceLabel() const;
  QString balanceText() const;
  QString selectLabel() const;
  QVariantList presets() const;
  QString customLabel() const;
  QString amountText() const { return state_->amountText; }
  QString amountHint() const;
  QString rechargeLabel() const;
  bool busy() const { return state_->busy; }
  QString note() const;
  int selectedPreset() const { return selected_.value_or(-1); }

  // A tile: its amount becomes the field's text and it is highlighted.
  Q_INVOKABLE void selectPreset(int index);
  // A typed edit: kept when the field accepts it, else the previous text stays; either way the
  // highlight goes. The text the field shows afterwards.
  Q_INVOKABLE QString editAmount(const QString& text);
  // Recharge Now; nothing while a run is on.
  Q_INVOKABLE void recharge();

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

 private:
  void readBalance();

  state::Container& container_;
  TopUpPageHost& host_;
  bool mounted_ = true;
  double balance_ = 0;
  std::optional<int> selected_;
  std::unique_ptr<panel_api::TopUpPageState> state_;
  state::Subscription accountWatch_;
};

}  // namespace vusk::screens::account
