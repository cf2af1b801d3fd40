/*
 * Carries out the actions of the user centre page: this binding builds the page's state and passes
 * itself in as the receiver of its actions. Full pages and sheets go onto the account pages'
 * stack, directly or through pusher(), while other actions go to the router or to callbacks in
 * parts_. The order history and top-up models carry their own host, which learns its stack key
 * only once the push has returned.
 */
#include "shell/composition/mine_page_binding.h"

#include <QGuiApplication>
#include <QUrl>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/account/logout_steps.h"
#include "panel_api/account/session_end.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/orders/order_history_page.h"
#include "screens/account/sheets/reminders_sheet.h"
#include "screens/account/sheets/user_centre_pages.h"
#include "screens/account/topup/top_up_page.h"
#include "screens/support/tickets/ticket_image_upload.h"
#include "screens/support/tickets/ticket_pages.h"
#include "shell/composition/support_chat_binding.h"
#include "shell/composition/account_pages_binding.h"
#include "shell/composition/subscription_page_binding.h"
#include "shell/power/power_events.h"
#include "shell/router/app_router.h"
#include "shell/view/shell_pages.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

namespace {

// A pushed page's place on the stack: its dialogs on the root navigator, closing pops it.
class StackedPageHost final : public screens::account::OrderHistoryPageHost,
                              public screens::account::TopUpPageHost {
 public:
  StackedPageHost(ShellPageStack& pages, ui::RootNavigatorState& dialogs,
                  std::function<void()> popToFirst)
      : pages_(pages), dialogs_(dialogs), popToFirst_(std::move(popToFirst)) {}
  // The key comes from the push, which needs the finished model, so it cannot be a constructor
  // argument.
  void setKey(int key) { key_ = key; }
  std::optional<bool> result() const { return result_; }
  RootNavigator* navigator() override { return &dialogs_; }
  // Key 0 means the page has no place on the stack yet, so it does not count as current.
  bool isCurrentRoute() const override { return key_ != 0 && pages_.isTop(key_); }
  void closePage(std::optional<bool> result) override {
    // The result is stored before the pop, because the removal callback of the top-up page reads
    // it.
    result_ = result;
    pages_.popPage(key_);
  }
  void popToFirstRoute() override { popToFirst_(); }

 private:
  ShellPageStack& pages_;
  ui::RootNavigatorState& dialogs_;
  std::function<void()> popToFirst_;
  int key_ = 0;
  std::optional<bool> result_;
};

// Holding the host in a base class fixes the construction order. Bases are built in the order they
// are listed and before any member, so the host exists when the page model, the second base,
// receives a reference to it, and it is destroyed after that model.
struct HostHolder {
  StackedPageHost host;
};

class StackedOrders final : private HostHolder, public screens::account::OrderHistoryPageModel {
 public:
  // The name host here is the member of HostHolder, not the parameter h, which has been moved from
  // and ends with the constructor.
  StackedOrders(StackedPageHost h, state::Container& container, ui::LoadFailedProbe* probe)
      : HostHolder{std::move(h)}, OrderHistoryPageModel(container, host, probe) {}
  StackedPageHost& pageHost() { return host; }
};

// Uses the same base order as StackedOrders: the holder must stay listed before the model.
class StackedTopUp final : private HostHolder, public screens::account::TopUpPageModel {
 public:
  StackedTopUp(StackedPageHost h, state::Container& container)
      : HostHolder{std::move(h)}, TopUpPageModel(container, host) {}
  StackedPageHost& pageHost() { return host; }
};

}  // namespace

// The page keeps this binding as its actions. The foreground connection is made only when the
// application object is a QGuiApplication; otherwise the cast gives null and the page gets no
// state changes from here.
MinePageBinding::MinePageBinding(MinePageBindingParts parts) : parts_(std::move(parts)) {
  screens::account::useAccountQmlTypes();
  page_ = std::make_unique<screens::account::MinePageState>(screens::account::MinePageInputs{
      .container = parts_.container,
      .clock = parts_.clock,
      .actions = *this,
      .serverNow = parts_.serverNow,
      .sdkProvider = parts_.sdkProvider});
  // The check-in chip reads its status again whenever the app comes back to the foreground
  // (a new day may have opened a new check-in). The page is the context: the connection ends
  // with it.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    screens::account::MinePageState* page = page_.get();
    QObject::connect(app, &QGuiApplication::applicationStateChanged, page,
                     [page](Qt::ApplicationState s) {
                       page->didChangeAppLifecycleState(appLifecycleStateOf(s));
                     });
  }
}

// The page is marked as not shown in the destructor's body, while the other members are still
// alive.
MinePageBinding::~MinePageBinding() { page_->setShown(false); }

QString MinePageBinding::orderHistoryView() {
  return QStringLiteral("qrc:/Vusk/Screens/Account/qml/OrderHistoryPage.qml");
}
QString MinePageBinding::topUpView() {
  return QStringLiteral("qrc:/Vusk/Screens/Account/qml/TopUpPage.qml");
}

void MinePageBinding::openOrderHistory() {
  AccountPagesBinding& pages = parts_.accountPages;
  // The lambda captures a local reference, which binds to the account pages binding itself, so it
  // stays valid after this method returns as long as that binding lives.
  auto page = std::make_unique<StackedOrders>(
      StackedPageHost(pages.pages(), parts_.dialogs, [&pages] { pages.popToFirstRoute(); }),
      parts_.container, parts_.probe);
  StackedOrders* shown = page.get();
  const int key = pages.pages().push(QUrl(orderHistoryView()), std::move(page),
                                     [shown] { shown->setMounted(false); });
  // The stack owns the model by now. Until this line the host's key is 0 and isCurrentRoute()
  // answers false, even if the view asks during the push.
  shown->pageHost().setKey(key);
}

// The caller's done receives what closePage stored. For example, closePage(true) stores true, pops
// the page and done gets true; leaving by the back button stores nothing, so done gets an empty
// value.
void MinePageBinding::openTopUp(std::function<void(std::optional<bool>)> done) {
  AccountPagesBinding& pages = parts_.accountPages;
  auto page = std::make_unique<StackedTopUp>(
      StackedPageHost(pages.pages(), parts_.dialogs, [&pages] { pages.popToFirstRoute(); }),
      parts_.container);
  StackedTopUp* shown = page.get();
  // However the page leaves (its own close, the back button), the caller hears its result.
  const int key = pages.pages().push(QUrl(topUpView()), std::move(page),
                                     [shown, done = std::move(done)] {
                                       shown->setMounted(false);
                                       if (done) done(shown->pageHost().result());
                                     });
  shown->pageHost().setKey(key);
}

// The returned function holds a pointer to the stack and not to this binding, so it may be kept as
// long as the stack lives. It hands back the key of the pushed page.
screens::account::PushUserCentrePage MinePageBinding::pusher() {
  ShellPageStack* pages = &parts_.accountPages.pages();
  return [pages](const QUrl& view, std::unique_ptr<QObject> model, std::function<void()> removed) {
    return pages->push(view, std::move(model), std::move(removed));
  };
}

void MinePageBinding::openTrafficDetails() {
  // The page follows its route; without a router yet it opens on its own.
  if (AppRouter* router = parts_.router ? parts_.router() : nullptr) {
    // A second tap while the subscription page is already among the router's pages pushes nothing,
    // so the page is not stacked twice.
    if (!router->pages().contains(QStringLiteral("subscription")))
      router->push(QString::fromLatin1(kSubscriptionPagePath));
    // With a router the method ends here in both cases; falling through would open a second page
    // outside the route.
    return;
  }
  screens::account::openTrafficDetailsPage(
      pusher(),
      parts_.container);
}

void MinePageBinding::openTickets() {
  // The network manager is made on the first opening and kept for later ones. The page models get
  // it as a raw pointer, so it belongs to the binding and not to a page.
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  screens::support::TicketPagesDeps deps;
  deps.container = &parts_.container;
  deps.clock = &parts_.clock;
  deps.network = network_.get();
  deps.upload = &screens::support::boardTicketUploadConfig();
  deps.picker = screens::support::desktopTicketImagePicker();
  deps.probe = parts_.probe;
  // The list opens its new-ticket sheet and the conversations above itself; back pops it.
  parts_.accountPages.pages().push(QUrl(QString::fromLatin1(screens::support::kTicketsPageUrl)),
                                   std::make_unique<screens::support::TicketsPageModel>(deps));
}

void MinePageBinding::openInvite() {
  if (parts_.openInvite) parts_.openInvite();
}

void MinePageBinding::openDocs() {
  // A page of its own above the user centre: no tab leads to the documentation branch, so
  // switching to it would leave the bar marking a tab the user never chose.
  if (parts_.openDocsCentre) parts_.openDocsCentre();
}

void MinePageBinding::openGiftCard() {
  screens::account::openGiftCardSheet(
      pusher(),
      parts_.container);
}

void MinePageBinding::openNetworkDiagnostics() {
  if (parts_.openToolPage)
    parts_.openToolPage(QStringLiteral("networkDiagnostics"),
                        userMessage("networkDiagnostics", "Network Diagnostics"));
}

// The desk is looked up on each call and not cached; without one, support counts as unavailable.
bool MinePageBinding::isSupportAvailable() const {
  const screens::support::CustomerServiceDesk* desk = supportChatDesk();
  return desk && desk->isCustomerServiceAvailable();
}

void MinePageBinding::openSupport() {
  if (screens::support::CustomerServiceDesk* desk = supportChatDesk()) desk->openCustomerService();
}

void MinePageBinding::openToolSettings() {
  if (parts_.openSettings) parts_.openSettings();
}

void MinePageBinding::openChangePassword() {
  // The credentials are fetched at the moment of the tap. The sheet needs both them and the
  // sign-in part by reference, so if either is absent nothing opens.
  panel_api::SavedCredentials* credentials = parts_.credentials ? parts_.credentials() : nullptr;
  if (!parts_.reSignIn || !credentials) return;
  screens::account::openPasswordSheet(
      pusher(),
      parts_.container, *parts_.reSignIn, *credentials);
}

void MinePageBinding::openSignedInDevices() {
  screens::account::openDevicesPage(
      pusher(),
      parts_.container, parts_.clock);
}

// The model is made on the first request and the same object is returned afterwards. The binding
// keeps ownership, so the caller must not delete it.
QObject* MinePageBinding::emailReminderCard() {
  if (!reminders_) {
    reminders_ = std::make_unique<screens::account::RemindersSheetModel>(parts_.container);
    // The card lives as long as the page: its failures are told while the app runs.
    reminders_->setMounted(true);
  }
  return reminders_.get();
}

QUrl MinePageBinding::emailReminderCardView() const {
  return screens::account::reminderCardView();
}

void MinePageBinding::confirmLogout() {
  if (!parts_.sessionEnd) return;
  // The callback tells the logout steps whether the page is still there. The QPointer becomes null
  // when the page is destroyed, so the cast is reached only for a live page; a destroyed or hidden
  // page answers false. Nothing here waits for the outcome.
  auto started = startTask<bool>(
      panel_api::confirmAndLogout(*parts_.sessionEnd, [page = QPointer<QObject>(page_.get())] {
        return page && static_cast<screens::account::MinePageState*>(page.data())->shown();
      }));
  Q_UNUSED(started);
}

void MinePageBinding::openPlanPurchase(const DomainPlan& plan) {
  // No period is passed, so this entry does not ask for a particular one.
  parts_.accountPages.openPlanPurchase(plan, std::nullopt);
}

void MinePageBinding::routeTo(const QString& location) {
  // The router is asked for on each call because it may not exist yet; until it does, the
  // navigation is dropped.
  if (AppRouter* router = parts_.router ? parts_.router() : nullptr) router->go(location);
}

}  // namespace vusk::shell
