/*
 * Builds the account page's card, its lists of tiles and its check-in chip from several shared
 * providers, and sends taps on to the host's actions or the page's flows. A change in a watched
 * provider runs rebuild(), which reads everything again, recomputes the card and the entry rules
 * and then emits changed, so the getters mostly format what was stored there. Work that would
 * touch the providers or start the chip is put off to the next event loop turn. startPage() begins
 * the automatic refresh, and setShown() tells the parts whether the page is visible.
 */
#include "screens/account/mine/mine_page.h"

#include <QColor>
#include <QTimer>

#include "foundation/user_messages.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/invite/invite_notifier.h"
#include "panel_api/screen_actions/checkin_entry.h"
#include "panel_api/screen_actions/page_starts.h"
#include "panel_api/user_centre/check_in.h"
#include "panel_api/user_centre/user_centre_actions.h"
#include "state/app_holders.h"
#include "ui_kit/text/account_format.h"

namespace vusk::screens::account {

namespace {

// The map carries all six fields even when tint, badge and value are left at their defaults, so a
// delegate can read them without checking. The key, icon and colours go through fromLatin1 and
// must stay within Latin-1; titles and values are QString and may hold any text.
QVariantMap tile(const char* key, const QString& title, const char* icon, const char* tint = "",
                 const char* badge = "", const QString& value = {}) {
  return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("icon"), QString::fromLatin1(icon)},
                     {QStringLiteral("tint"), QString::fromLatin1(tint)},
                     {QStringLiteral("badge"), QString::fromLatin1(badge)},
                     {QStringLiteral("value"), value}};
}

// The page's own refresh: a failure leaves the card as it was and shows nothing.
QCoro::Task<void> refreshQuietly(QPointer<panel_api::MinePageModel> flows) {
  // The model is held weakly, so a refresh that begins after the page has been destroyed ends
  // here.
  if (!flows) co_return;
  try {
    auto refreshing = flows->refreshMinePage();
    co_await std::move(refreshing);
  } catch (...) {
  }
}

}  // namespace

MinePageState::MinePageState(MinePageInputs inputs, QObject* parent)
    : QObject(parent), in_(std::move(inputs)) {
  flows_ = std::make_unique<panel_api::MinePageModel>(in_.container);
  // The spin's state is read through refreshing(), so its change is passed on as the page's own
  // changed signal.
  connect(&flows_->spin(), &panel_api::RefreshSpin::runningChanged, this, &MinePageState::changed);
  // The start callback captures a guarded pointer instead of the page, which lets refreshQuietly()
  // notice that the model is gone.
  QPointer<panel_api::MinePageModel> flows = flows_.get();
  start_ = std::make_unique<panel_api::MinePageStart>(in_.clock, in_.container,
                                                      [flows] { return refreshQuietly(flows); });
  // The old and new values are ignored because rebuild() combines several providers and reads each
  // one afresh; one handler therefore serves all the watches.
  auto onChange = [this](const auto&, const auto&) { rebuild(); };
  state::Container& c = in_.container;
  watches_.push_back(c.holder(panel_api::accountProvider).listen(onChange));
  watches_.push_back(c.holder(board::domainSubscriptionProvider).listen(onChange));
  watches_.push_back(c.holder(board::domainUserProvider).listen(onChange));
  watches_.push_back(c.holder(holders::currentProfileProvider).listen(onChange));
  watches_.push_back(c.holder(panel_api::inviteProvider).listen(onChange));
  // Fills the card, the rules and the user once without waiting for a provider to change, so the
  // getters have data as soon as the object exists.
  rebuild();
}

MinePageState::~MinePageState() {
  *alive_ = false;
  // The automatic refresh and the watches go first, so neither can call into a page that is half
  // torn down. The check-in start goes before the entry because it was built on a reference to
  // that entry.
  start_.reset();
  watches_.clear();
  checkInStart_.reset();
  checkIn_.reset();
}

// The order matters: the card must be computed before syncCheckIn(), which looks at its plan name,
// and the rules before the invite load is considered. The signal comes last, so listeners see one
// consistent set of values.
void MinePageState::rebuild() {
  state::Container& c = in_.container;
  const panel_api::AccountState account = c.read(panel_api::accountProvider).state;
  MineCardInputs inputs;
  inputs.subscription = account.subscription;
  // The account's own subscription wins and the separately held one only fills a gap. The user
  // below follows the same rule, independently, so the two may come from different sources.
  if (!inputs.subscription) inputs.subscription = c.read(board::domainSubscriptionProvider);
  inputs.user = account.user;
  if (!inputs.user) inputs.user = c.read(board::domainUserProvider);
  if (const auto& profile = c.read(holders::currentProfileProvider))
    inputs.profileInfo = profile->subscriptionInfo;
  inputs.accountEmail = account.email.value_or(QString());
  const QDateTime now = in_.clock.now();
  // Without a server time source the device clock serves as both times handed to the card.
  const QDateTime serverNow = in_.serverNow ? in_.serverNow() : now;
  card_ = mineCardOf(inputs, hideEmail_, serverNow, now);
  rules_ = mineEntryRules(board::boardConfigInstance());
  user_ = inputs.user;

  const panel_api::InviteState& invite = c.read(panel_api::inviteProvider).state;
  // Cleared first, so an overview that has disappeared does not leave its old commission on the
  // invite tile.
  availableCommission_.reset();
  if (invite.invite) availableCommission_ = invite.invite->stats.availableCommission;
  if (rules_.invite) startInviteLoadIfIdle();
  syncCheckIn();
  emit changed();
}

void MinePageState::startInviteLoadIfIdle() {
  const panel_api::InviteState& s = in_.container.read(panel_api::inviteProvider).state;
  // Once when the tile first shows; an error stays until the user asks again elsewhere.
  if (s.invite || s.isLoading || s.error || inviteLoads_ > 0) return;
  // Counted before the timer is queued: rebuild() may run again before the load begins, and
  // without the count each of those runs would queue another load.
  ++inviteLoads_;
  std::weak_ptr<bool> alive = alive_;
  // Right after this build, not inside it.
  QTimer::singleShot(0, this, [this] {
    // If the provider throws or has no notifier, the load is not started and the rest of the page
    // carries on.
    std::shared_ptr<panel_api::InviteNotifier> n;
    try {
      n = in_.container.read(panel_api::inviteProvider).notifier;
    } catch (...) {
      return;
    }
    if (!n) return;
    // The lambda captures nothing and takes the notifier as a parameter. Parameters are moved into
    // the coroutine's frame, whereas captures would die with the temporary lambda; the shared
    // pointer there keeps the notifier alive until the load ends.
    work_.start([](std::shared_ptr<panel_api::InviteNotifier> notifier) -> QCoro::Task<void> {
      auto loading = notifier->loadInviteInfo(false);
      co_await std::move(loading);
    }(std::move(n)));
  });
}

// Brings the check-in chip in line with the switch and the card. It runs on every rebuild, so it
// must change nothing when the chip already exists in the right row.
void MinePageState::syncCheckIn() {
  if (!panel_api::checkInSwitchOn()) {
    // With the switch off, the start is dropped before the entry it refers to, and a later rebuild
    // with the switch on creates both anew.
    if (checkIn_) {
      checkInStart_.reset();
      checkIn_.reset();
    }
    return;
  }
  // The chip belongs to the plan row only when the card has a plan name, so gaining or losing a
  // plan moves it.
  const bool inPlanRow = !card_.planName.isEmpty();
  if (checkIn_ && inPlanRow == checkInInPlanRow_) return;
  // A chip that moves to the other row starts again and asks for its status again.
  checkInStart_.reset();
  // The old start is already gone at this point, because assigning here destroys the entry it was
  // built on.
  checkIn_ = std::make_unique<panel_api::CheckInEntryModel>(in_.container);
  checkInInPlanRow_ = inPlanRow;
  connect(checkIn_.get(), &panel_api::CheckInEntryModel::statusChanged, this,
          &MinePageState::checkInChanged);
  connect(checkIn_.get(), &panel_api::CheckInEntryModel::busyChanged, this,
          &MinePageState::checkInChanged);
  // Without an SDK provider the chip exists but has no start, so didChangeAppLifecycleState()
  // leaves it alone too.
  if (in_.sdkProvider) {
    checkInStart_ = std::make_unique<panel_api::CheckInEntryStart>(*checkIn_, *in_.sdkProvider);
    panel_api::CheckInEntryStart* start = checkInStart_.get();
    // The start object is also the timer's context, so Qt drops the call if the object is
    // destroyed before the timer fires. That keeps the raw pointer captured here from being used
    // after deletion.
    QTimer::singleShot(0, start, [start] { start->start(); });
  }
}

QString MinePageState::title() const { return userMessage("userCenter", "User Center"); }
QString MinePageState::expiryLabel() const { return userMessage("mineExpiryDate", "Expires"); }
QString MinePageState::statusText() const {
  // An unknown expiry gives no status at all, rather than claiming that the plan is active.
  if (!card_.expiryKnown) return {};
  return card_.expired ? userMessage("mineExpired", "Expired") : userMessage("mineActive", "Active");
}
QString MinePageState::usageLabel() const { return userMessage("mineUsedTraffic", "Used Traffic"); }
QString MinePageState::renewLabel() const { return userMessage("xboardRenewPlan", "Renew plan"); }
bool MinePageState::refreshing() const { return flows_->spin().running(); }

// Hands over both the overview's commission, which is empty until an overview is loaded, and the
// user, so a value can be built before the invite data arrive.
QString MinePageState::inviteValueText() const {
  return userMessage("mineCommissionBalance", "Commission") + QStringLiteral(":") +
         inviteCommissionText(availableCommission_, user_);
}

// The order here is the order of the list. The keys are the strings activate() compares, so a new
// tile also needs a branch there or its key will do nothing.
QVariantList MinePageState::menuEntries() const {
  QVariantList out;
  out << tile("orders", userMessage("mineOrderHistory", "Order History"), "receipt_long",
              "#FF29C9F2", "#FFE3F2FD");
  if (rules_.topUp)
    out << tile("topUp", userMessage("mineBalanceRecharge", "Top up"), "account_balance_wallet",
                "#FF4CAF50", "#FFE8F5E9");
  if (rules_.trafficDetails)
    out << tile("traffic", userMessage("mineTrafficDetails", "Traffic Details"), "data_usage",
                "#FF29C9F2", "#FFE3F2FD");
  out << tile("tickets", userMessage("mineMyTickets", "My Tickets"), "confirmation_num_outlined",
              "#FFFF9800", "#FFFFF3E0");
  if (rules_.invite)
    out << tile("invite", userMessage("mineInviteManagement", "Invitations"), "people_outline",
                "#FF9C27B0", "#FFF3E5F5", inviteValueText());
  if (rules_.knowledgeBase)
    out << tile("docs", userMessage("mineDocsCenter", "Documentation"), "menu_book_outlined",
                "#FF4CAF50", "#FFE8F5E9");
  if (rules_.giftCard)
    out << tile("giftCard", userMessage("mineGiftCardRedeem", "Redeem Gift Card"),
                "card_giftcard_outlined", "#FFFF9800", "#FFFFF3E0");
  out << tile("diagnostics", userMessage("networkDiagnostics", "Network Diagnostics"),
              "network_check", "#FF00897B", "#FFE0F2F1");
  out << tile("website", userMessage("mineOfficialWebsite", "Website"), "public", "#FF29C9F2",
              "#FFE3F2FD");
  if (rules_.joinGroup)
    out << tile("joinGroup", userMessage("mineJoinGroup", "Join Group"), "send", "#FF29C9F2",
                "#FFE3F2FD");
  // Support is asked about on each call, unlike the optional tiles above, which follow the rules
  // stored by the last rebuild().
  if (in_.actions.isSupportAvailable())
    out << tile("support", userMessage("onlineSupport", "Support"), "support_agent", "#FF4CAF50",
                "#FFE8F5E9");
  return out;
}

QVariantList MinePageState::accountEntries() const {
  QVariantList out;
  out << tile("password", userMessage("mineChangePassword", "Change Password"), "lock_outline");
  // One rule governs these three entries together; changing the password is offered regardless of
  // it.
  if (rules_.accountExtras) {
    out << tile("reset", userMessage("mineResetSubscription", "Reset subscription"), "autorenew");
    out << tile("dashboard", userMessage("mineWebQuickLogin", "Web dashboard (auto sign-in)"),
                "open_in_browser");
    out << tile("devices", userMessage("mineLoginDevices", "Signed-in devices"), "devices_outlined");
  }
  return out;
}

QVariantList MinePageState::toolEntries() const {
  return {tile("toolSettings", userMessage("mineToolSettings", "Tool Settings"),
               "settings_outlined", "#FF5A6478", "#FFF5F5F5")};
}

QObject* MinePageState::checkIn() const { return checkIn_.get(); }
QString MinePageState::checkInLabel() const {
  return userMessage("checkinEntry", "Daily Check-in");
}

// The first match wins: a reason hides everything else, then today's check-in, then the streak.
// With neither of the first two, a streak of 1 shows the plain label and a streak of 2 the day
// count. Without a chip the hint is empty.
QString MinePageState::checkInHint() const {
  if (!checkIn_) return {};
  const panel_api::CheckInEntryModel& e = *checkIn_;
  if (!e.reason().isEmpty()) return e.reason();
  if (e.checkedToday()) return userMessage("checkinChecked", "Checked in today");
  if (e.streak() < 2) return userMessage("checkinEntry", "Daily Check-in");
  return userMessage("checkinStreakDays", "{1}-day streak", static_cast<qlonglong>(e.streak()));
}

QVariantMap MinePageState::texts() const {
  return {{QStringLiteral("myServices"), userMessage("mineMyServices", "My Services")},
          {QStringLiteral("reminders"), userMessage("emailReminderSection", "Email Reminders")},
          {QStringLiteral("software"), userMessage("mineSoftwareSettings", "Software Settings")},
          {QStringLiteral("accountManagement"),
           userMessage("mineAccountManagement", "Account Management")},
          {QStringLiteral("logout"), userMessage("logout", "Logout")}};
}

QVariantMap MinePageState::listLook(bool dark) const {
  const ui::GroupedListLook look = ui::groupedListLook(ui::activeGroupedListStyle(), dark);
  // Styles other than system and neutral are reported as "none", so a newly added style needs its
  // own branch here.
  const char* style = look.style == ui::GroupedListStyle::system    ? "system"
                      : look.style == ui::GroupedListStyle::neutral ? "neutral"
                                                                    : "none";
  return {{QStringLiteral("style"), QString::fromLatin1(style)},
          {QStringLiteral("dividerHeight"), look.divider.height},
          {QStringLiteral("dividerLeft"), look.divider.leftIndent},
          {QStringLiteral("dividerRight"), look.divider.rightIndent},
          {QStringLiteral("dividerColor"), QColor::fromRgba(look.dividerColor)},
          {QStringLiteral("chevronColor"), QColor::fromRgba(look.chevronColor)},
          {QStringLiteral("chevronSize"), look.chevronSize}};
}

void MinePageState::toggleEmail() {
  // The flag is an input of mineCardOf(), so the card has to be rebuilt before the email changes
  // on screen.
  hideEmail_ = !hideEmail_;
  rebuild();
}

void MinePageState::refresh() { flows_->refresh(); }

void MinePageState::renew() {
  // The page is passed as a parameter for the same reason as the notifier in the invite load: a
  // captured pointer would vanish with the temporary lambda once the coroutine suspends.
  work_.start([](MinePageState* self) -> QCoro::Task<void> {
    auto renewing = self->renewNow();
    co_await std::move(renewing);
  }(this));
}

// Loads the plan to renew, one run at a time. A call made while another is running returns at once
// without an error, and a failure reaches the caller only after the in-flight flag has been
// cleared.
QCoro::Task<void> MinePageState::renewNow() {
  if (renewInFlight_) co_return;
  // Set before the first suspension, so a second tap during the load already meets the guard
  // above.
  renewInFlight_ = true;
  emit changed();
  std::weak_ptr<bool> alive = alive_;
  // The page can be destroyed while the load is suspended, so members are touched afterwards only
  // if this pointer is still set.
  QPointer<MinePageState> self(this);
  std::exception_ptr failure;
  try {
    auto loading = panel_api::loadPlanForPurchase(*this, in_.container);
    co_await std::move(loading);
  } catch (...) {
    // Kept instead of being thrown on directly. Leaving here would skip the reset below, and every
    // later renewal would stop at the guard.
    failure = std::current_exception();
  }
  if (self) {
    self->renewInFlight_ = false;
    emit self->changed();
  }
  if (failure) std::rethrow_exception(failure);
}

// Only the plan is used; the optional text is ignored.
void MinePageState::pushPlanPurchasePage(const DomainPlan& plan, const std::optional<QString>&) {
  in_.actions.openPlanPurchase(plan);
}

void MinePageState::routeTo(const QString& location) { in_.actions.routeTo(location); }

void MinePageState::startPage() {
  // The start gets the current visibility first, since setShown() may have been called before or
  // not at all.
  start_->setMounted(shown_);
  start_->start();
}

int MinePageState::autoRefreshes() const { return start_->refreshes(); }

// The value is stored as well as passed on, because startPage() and the lifecycle handler consult
// it later. The chip may not exist, hence the check.
void MinePageState::setShown(bool shown) {
  shown_ = shown;
  flows_->setShown(shown);
  start_->setMounted(shown);
  if (checkIn_) checkIn_->setShown(shown);
}

void MinePageState::didChangeAppLifecycleState(panel_api::AppLifecycleState state) {
  // Only a chip that has asked once, on a page still there, with the switch still on: a chip
  // that has not started yet reads its status on its own start.
  if (!shown_ || !checkInStart_ || !checkInStart_->started() || !panel_api::checkInSwitchOn())
    return;
  checkInStart_->didChangeAppLifecycleState(state);
}

void MinePageState::tapCheckIn() {
  // There is no chip while the switch is off, and a tap is then ignored.
  if (checkIn_) checkIn_->checkIn();
}

void MinePageState::logout() { in_.actions.confirmLogout(); }

// Sends a tile's key to its action. Pages open through the host's actions, while the website,
// group, reset and dashboard entries run through the page's flows. An unknown key falls through
// and does nothing.
void MinePageState::activate(const QString& key) {
  MinePageActions& a = in_.actions;
  if (key == QLatin1String("orders")) return a.openOrderHistory();
  if (key == QLatin1String("topUp")) {
    // The callback holds the container weakly and not the page, so the refresh still works if the
    // page has closed by the time the top-up ends, and is skipped if the container is gone.
    QPointer<state::Container> c = &in_.container;
    // An empty result and false both leave the user details alone; only an explicit true starts
    // the refresh.
    return a.openTopUp([c](std::optional<bool> result) {
      // Money came in: the balance shows it after the user details are read again.
      if (c && result == true) panel_api::startUserDetailsRefresh(*c);
    });
  }
  if (key == QLatin1String("traffic")) return a.openTrafficDetails();
  if (key == QLatin1String("tickets")) return a.openTickets();
  if (key == QLatin1String("invite")) return a.openInvite();
  if (key == QLatin1String("docs")) return a.openDocs();
  if (key == QLatin1String("giftCard")) return a.openGiftCard();
  if (key == QLatin1String("diagnostics")) return a.openNetworkDiagnostics();
  if (key == QLatin1String("website")) return flows_->openWebsite();
  if (key == QLatin1String("joinGroup")) return flows_->joinGroup();
  if (key == QLatin1String("support")) return a.openSupport();
  if (key == QLatin1String("toolSettings")) return a.openToolSettings();
  if (key == QLatin1String("password")) return a.openChangePassword();
  if (key == QLatin1String("reset")) return flows_->resetSubscription();
  if (key == QLatin1String("dashboard")) return flows_->openDashboard();
  if (key == QLatin1String("devices")) return a.openSignedInDevices();
}

}  // namespace vusk::screens::account
