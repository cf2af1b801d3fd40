/*
 * Presents the invite codes, commission figures and records, and runs the page's actions and
 * dialogs. Panel state arrives through a listener in onState, which refreshes everything derived
 * from it and then signals the view; onSiteAddress does the same for the site address that goes
 * into the links. Refreshes, code creation and dialogs run as detached coroutines that can outlast
 * the page, so they check weak pointers after waiting. A dialog's handle owns its model and lives
 * until runDialog has waited out the closing fade.
 */
#include "invite_page.h"

#include <QUrl>

#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel_api/commerce/payment_state.h"
#include "panel_api/invite/invite_notifier.h"
#include "panel_api/user_centre/user_centre_actions.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/text/account_format.h"

namespace vusk::screens::account {

namespace {

const Msg kLoadFailed{"loadFailed", "Load failed"};
const Msg kCopied{"copiedToClipboard", "Copied to clipboard"};
constexpr Millis kInviteDialogFadeOut{75};

QUrl inviteView(const char* file) {
  return QUrl(
      QStringLiteral("qrc:/Vusk/Screens/Account/invite/qml/%1.qml").arg(QLatin1String(file)));
}

}  // namespace

// Reads the configuration on every call, so a later change is picked up. A domain of blanks is
// trimmed to empty and so counts as not set, the same as having no configuration.
QString configuredInviteDomain() {
  const board::BoardConfig* config = board::boardConfigInstance();
  return config ? config->fields().inviteDomain.trimmed() : QString();
}

QString configuredPanelAddress() {
  const board::BoardConfig* config = board::boardConfigInstance();
  if (!config) return {};
  // Only the first configured entry is used; with no entries the address is empty.
  const auto entries = config->configuredPanelEntries();
  return entries.empty() ? QString() : entries.front().url;
}

// ---- dialog handle ----------------------------------------------------------------------------

InviteDialogHandle::InviteDialogHandle(ui::RootNavigatorState& navigator, QString link,
                                       panel_api::ClipboardWriter* clipboard, QObject* parent)
    : QObject(parent), navigator_(&navigator), link_(std::move(link)), clipboard_(clipboard) {}

void InviteDialogHandle::setDialog(QObject* dialog) {
  dialog_ = dialog;
  // The handle becomes the model's parent, so the model is deleted with it. The link dialog passes
  // null and has no model.
  if (dialog_) dialog_->setParent(this);
}

// One map serves the transfer, withdraw and link dialogs. The keys are plain strings, so the
// compiler will not notice a renamed key that a view still reads.
QVariantMap InviteDialogHandle::texts() const {
  return {
      {QStringLiteral("transferTitle"), userMessage("transferToWallet", "Transfer to Wallet")},
      {QStringLiteral("transferring"), userMessage("transferring", "Transferring...")},
      {QStringLiteral("transferSuccess"), userMessage("transferSuccess", "Transfer Success!")},
      {QStringLiteral("transferAmount"), userMessage("transferAmount", "Transfer Amount")},
      {QStringLiteral("enterTransferAmount"),
       userMessage("enterTransferAmount", "Enter transfer amount")},
      {QStringLiteral("transferNote"),
       userMessage("transferNote", "Transferred balance can be used for in-app purchases")},
      {QStringLiteral("confirmTransfer"), userMessage("confirmTransfer", "Confirm Transfer")},
      {QStringLiteral("cancel"), userMessage("cancel", "Cancel")},
      {QStringLiteral("withdrawTitle"), userMessage("withdrawCommission", "Withdraw Commission")},
      {QStringLiteral("withdrawableLabel"),
       userMessage("withdrawableAmountLabel", "Withdrawable Amount")},
      {QStringLiteral("submitting"), userMessage("submitting", "Submitting…")},
      {QStringLiteral("withdrawSubmitted"),
       userMessage("withdrawSubmitted", "Withdrawal request submitted")},
      {QStringLiteral("insufficient"),
       userMessage("errWithdrawInsufficient", "Insufficient withdrawable balance")},
      {QStringLiteral("withdrawMethod"), userMessage("withdrawMethod", "Withdraw Method")},
      {QStringLiteral("selectWithdrawMethod"),
       userMessage("selectWithdrawMethod", "Select withdraw method")},
      {QStringLiteral("withdrawAccount"), userMessage("withdrawAccount", "Withdraw Account")},
      {QStringLiteral("enterYourAccount"),
       userMessage("enterYourAccount", "Please enter your account")},
      {QStringLiteral("withdrawNotice"),
       userMessage("withdrawNotice",
                   "Withdrawal will be submitted via the ticket system. Please wait for admin "
                   "review.")},
      {QStringLiteral("submitRequest"), userMessage("submitRequest", "Submit Request")},
      {QStringLiteral("inviteLink"), userMessage("inviteLink", "Invite Link")},
      {QStringLiteral("copyLink"), userMessage("copyLink", "Copy link")},
      {QStringLiteral("close"), userMessage("close", "Close")},
  };
}

// The model is kept as a plain QObject, so the casts tell which dialog this is. A transfer maximum
// of 12.5 is written as "12.50"; the link dialog has no model and gets an empty line.
QString InviteDialogHandle::amountLine() const {
  if (auto* transfer = qobject_cast<panel_api::TransferDialogModel*>(dialog_))
    return userMessage("maxTransferable", "Max transferable: ¥{1}",
                       QString::number(transfer->maximum(), 'f', 2));
  if (auto* sheet = qobject_cast<panel_api::WithdrawSheetModel*>(dialog_))
    return userMessage("withdrawableAmountLine", "Withdrawable Amount: ¥{1}",
                       QString::number(sheet->available(), 'f', 2));
  return {};
}

// True only while the navigator's current dialog carries this very handle as its "model". With
// another dialog on show the answer is false, so a late request from this one cannot close it.
bool InviteDialogHandle::canGoBack() const {
  if (!mounted_ || !navigator_) return false;
  return navigator_->dialogProperties().value(QStringLiteral("model")).value<QObject*>() == this;
}

// This only asks, by signal. Once runDialog or the page's destructor has unmounted the handle, a
// late close does nothing.
void InviteDialogHandle::close() {
  if (mounted_) emit closeRequested();
}

void InviteDialogHandle::cancel() { close(); }

void InviteDialogHandle::copyLink() {
  if (clipboard_) {
    try {
      clipboard_->setClipboardText(link_);
    } catch (...) {
      return;  // no clipboard to write to: nothing copied, nothing claimed
    }
  }
  showSuccessToast(kCopied.text());
  close();
}

QVariantList InviteDialogHandle::methodEntries() const {
  QVariantList out;
  auto* sheet = qobject_cast<panel_api::WithdrawSheetModel*>(dialog_);
  // A handle for another kind of dialog has no withdraw model and gives an empty list.
  if (!sheet) return out;
  for (const QString& method : sheet->methods())
    out.append(QVariantMap{{QStringLiteral("method"), method},
                           {QStringLiteral("label"), sheet->methodLabel(method)}});
  return out;
}

// Only views are registered here, with no model factory: runDialog puts the handle into the
// dialog's properties as its model.
void installInviteDialogs(ui::RootNavigatorState& navigator) {
  navigator.setDialogView(QString::fromLatin1(kInviteTransferDialogKind),
                          inviteView("InviteTransferDialog"));
  navigator.setDialogView(QString::fromLatin1(kInviteWithdrawDialogKind),
                          inviteView("InviteWithdrawDialog"));
  navigator.setDialogView(QString::fromLatin1(kInviteLinkDialogKind),
                          inviteView("InviteLinkDialog"));
}

// ---- page ---------------------------------------------------------------------------------------

InvitePageState::InvitePageState(state::Container& container, Clock& clock, InvitePageHost& host,
                                 ui::LoadFailedProbe* probe, QObject* parent)
    : QObject(parent),
      container_(&container),
      clock_(clock),
      host_(host),
      actions_(container, clock),
      records_(std::make_unique<ui::CommissionRecordsSection>([this] {
        // Without a container or a notifier there is nothing to load from, and the request is
        // dropped.
        if (!container_) return;
        auto notifier = container_->read(panel_api::inviteProvider).notifier;
        if (notifier) startDetached(notifier->loadMoreCommission());
      })),
      failureView_(this, &container, probe, [this]() -> QCoro::Task<void> {
        // A retry asks for a toast on failure, unlike the first load, which stays quiet.
        auto refreshing = refreshInvitePage(true);
        co_await std::move(refreshing);
      }) {
  // Only prepared here; the first load waits for pageShown.
  start_ = std::make_unique<panel_api::InvitePageStart>(clock, [this] { return firstLoad(); });
  connect(&actions_, &panel_api::InvitePageModel::refreshPulseChanged, this,
          &InvitePageState::refreshTurnChanged);
  auto& holder = container.holder(panel_api::inviteProvider);
  watching_ = holder.listen([this](const panel_api::InviteHandle&,
                                   const panel_api::InviteHandle& next) { onState(next.state); });
  // The listener handles later changes; the state already held is applied by hand, so the figures,
  // records and failure view are right from the start.
  onState(holder.get().state);
}

InvitePageState::~InvitePageState() {
  // Its callback captures this page, so it goes before anything else is taken down.
  start_.reset();
  mounted_ = false;
  actions_.setShown(false);
  if (shown_) {
    // The signal is sent directly because close() does nothing once the handle is unmounted. The
    // handle itself is not deleted here: runDialog does that when the dialog has ended.
    shown_->setMounted(false);
    emit shown_->closeRequested();
  }
}

void InvitePageState::onState(const panel_api::InviteState& state) {
  state_ = state;
  figures_ = inviteFigures(state);
  records_->setState(state);
  // The same condition under which body() answers "failed". An error that arrives while invite
  // data is held leaves the content up.
  const bool failed = !state.invite && state.error.has_value();
  failureView_.update(failed, kLoadFailed.text(), state.error.value_or(QString()));
  // The address is needed only for links, so the look-up waits until there is invite data and the
  // first tab is open. If the data comes while the other tab is open, selectTab starts it later.
  if (state.invite && tab_ == 0) startSiteLookup();
  emit changed();
}

QString InvitePageState::body() const {
  if (state_.invite) return QStringLiteral("content");
  return state_.error ? QStringLiteral("failed") : QStringLiteral("progress");
}

QObject* InvitePageState::failure() const { return failureView_.view(); }

QObject* InvitePageState::records() const { return records_.get(); }

QVariantMap InvitePageState::figures() const {
  return {{QStringLiteral("accountBalance"), figures_.accountBalance},
          {QStringLiteral("commissionBalance"), figures_.commissionBalance},
          {QStringLiteral("invitees"), figures_.invitees},
          {QStringLiteral("rate"), figures_.rate},
          {QStringLiteral("earnings"), figures_.earnings},
          {QStringLiteral("pending"), figures_.pending},
          {QStringLiteral("pendingAboveZero"), figures_.pendingAboveZero}};
}

QVariantList InvitePageState::codes() const {
  QVariantList out;
  if (!state_.invite) return out;
  const auto& codes = state_.invite->codes;
  // The position matters as well as the data: linkOf, copyLink and showLink take an index into
  // this same list of codes.
  for (int i = 0; i < static_cast<int>(codes.size()); ++i)
    out.append(QVariantMap{
        {QStringLiteral("code"), QString::fromStdString(codes[i].code)},
        {QStringLiteral("createdText"), inviteCodeTimeText(codes[i].createdAt)},
        {QStringLiteral("link"), linkOf(i)},
    });
  return out;
}

QString InvitePageState::codesTitle() const {
  // Counts 0 until the data has arrived; with three codes the title reads "Invite Codes (3)".
  const std::size_t count = state_.invite ? state_.invite->codes.size() : 0;
  return userMessage("inviteCodesList", "Invite Codes") + QStringLiteral(" (") +
         QString::number(count) + u')';
}

QString InvitePageState::codesBody() const {
  // Loading shows as progress only while nothing is held, so a refresh leaves the cards in place.
  // A load that ended without data falls through to "empty".
  if (state_.isLoading && !state_.invite) return QStringLiteral("progress");
  if (!state_.invite || state_.invite->codes.empty()) return QStringLiteral("empty");
  return QStringLiteral("cards");
}

bool InvitePageState::linkActionsEnabled() const {
  // The buttons are blocked only while the site address is still being looked up and no invite
  // domain is set. Without that wait, a link could be copied that was built before the site
  // address was known. A configured domain enables them at once.
  return !(siteLoading_ && host_.inviteDomain().trimmed().isEmpty());
}

QString InvitePageState::linkOf(int index) const {
  // The index comes from the caller, and the codes may have changed since it was read. Out of
  // range gives an empty link, which copyLink and showLink take as nothing to do.
  if (!state_.invite || index < 0 || index >= static_cast<int>(state_.invite->codes.size()))
    return {};
  return buildInviteLink(QString::fromStdString(state_.invite->codes[index].code),
                         host_.inviteDomain(), siteAddress_, host_.panelAddress());
}

QVariantMap InvitePageState::texts() const {
  return {
      {QStringLiteral("title"), userMessage("invite", "Invite")},
      {QStringLiteral("accountInfo"), userMessage("accountInfo", "Account Info")},
      {QStringLiteral("accountBalance"), userMessage("accountBalance", "Account Balance")},
      {QStringLiteral("commissionBalance"),
       userMessage("commissionBalance", "Commission Balance")},
      {QStringLiteral("transfer"), userMessage("transfer", "Transfer")},
      {QStringLiteral("withdraw"), userMessage("withdraw", "Withdraw")},
      {QStringLiteral("inviteStatistics"), userMessage("inviteStatistics", "Invite stats")},
      {QStringLiteral("invitees"), userMessage("invitees", "Invitees")},
      {QStringLiteral("rate"), userMessage("commissionRate", "Rate")},
      {QStringLiteral("earnings"), userMessage("totalCommission", "Earnings")},
      {QStringLiteral("pending"), userMessage("pendingCommission", "Pending")},
      {QStringLiteral("inviteCodes"), userMessage("inviteCodesList", "Invite Codes")},
      {QStringLiteral("commissionRecords"),
       userMessage("commissionRecords", "Commission Records")},
      {QStringLiteral("createInviteCode"), userMessage("createInviteCode", "Create Invite Code")},
      {QStringLiteral("noInviteCode"),
       userMessage("noInviteCodeTapCreate", "No invite code yet, tap the top-right to create")},
      {QStringLiteral("showInviteLink"), userMessage("showInviteLink", "Show invite link")},
      {QStringLiteral("copyInviteLink"), userMessage("copyInviteLink", "Copy Link")},
  };
}

QString InvitePageState::amountText(double amount) const {
  return QStringLiteral("¥") + QString::number(amount, 'f', 2);
}

// ---- the site address -------------------------------------------------------------------------

void InvitePageState::startSiteLookup() {
  if (siteStarted_ || !container_) return;
  // onState and selectTab both call this repeatedly, so the flag lets one attempt through per
  // page. It is set before the checks below, so a container without the clock is not tried again
  // at every state change.
  siteStarted_ = true;
  // Without the user centre's clock the lookup cannot be timed: the other candidates serve.
  try {
    if (!panel_api::userCentreDeps(*container_).clock) return;
  } catch (...) {
    return;  // not wired (a fixed picture of the page)
  }
  auto& holder = panel_api::panelWebAddressProvider.in(*container_);
  siteWatching_ = holder.listen(
      [this](const state::AsyncValue<QString>&, const state::AsyncValue<QString>&) {
        onSiteAddress();
      });
  // The holder may already have an answer, and the listener is there for changes, so the present
  // value is read once by hand.
  onSiteAddress();
}

void InvitePageState::onSiteAddress() {
  if (!container_) return;
  const state::AsyncValue<QString>& value = panel_api::panelWebAddressProvider.in(*container_).get();
  // A look-up that ends without an address leaves the text empty and siteLoading_ false.
  // linkActionsEnabled then opens the buttons, and the links rest on the other addresses.
  const QString address = value.data.value_or(QString());
  // A held address serves while the holder looks again.
  siteLoading_ = value.isLoading() && address.isEmpty();
  siteAddress_ = value.isLoading() && address.isEmpty() ? QString() : address;
  emit changed();
}

// ---- actions ------------------------------------------------------------------------------------

void InvitePageState::pageShown() {
  // The start object keeps its own mounted flag, so it is given the page's current one before it
  // is started.
  start_->setMounted(mounted_);
  start_->start();
}

void InvitePageState::setMounted(bool mounted) {
  // The flag is kept in three places: openDialog reads this one and refuses to open anything while
  // it is false, and the start object and the actions each get their own.
  mounted_ = mounted;
  start_->setMounted(mounted);
  actions_.setShown(mounted);
}

void InvitePageState::setRefreshing(bool refreshing) {
  if (refreshing_ == refreshing) return;
  refreshing_ = refreshing;
  emit refreshingChanged();
}

QCoro::Task<void> InvitePageState::refreshInvitePage(bool toastOnFailure) {
  // The page may be destroyed during the wait below. Everything after it has to test this pointer
  // before touching a member.
  QPointer<InvitePageState> self(this);
  // Each run takes a number so that only the newest one ends the refreshing state. If run 2 starts
  // while run 1 is waiting, run 1 ends with 1 against 2 and leaves the flag on; run 2 then clears
  // it.
  ++refreshes_;
  const int run = refreshes_;
  setRefreshing(true);
  auto refreshing = actions_.refreshNow(toastOnFailure);
  co_await std::move(refreshing);
  if (self && run == refreshes_) setRefreshing(false);
}

QCoro::Task<void> InvitePageState::firstLoad() {
  // No toast here: with no data held, a failure is already shown in the page body by the failure
  // view.
  auto refreshing = refreshInvitePage(false);
  co_await std::move(refreshing);
}

void InvitePageState::refresh() { startDetached(refreshInvitePage(true)); }

void InvitePageState::selectTab(int index) {
  // Bad indexes and the tab already open are ignored, so tabChanged always means a real change.
  if (index < 0 || index > 1 || index == tab_) return;
  tab_ = index;
  // Catches up on the look-up that onState skipped if the data came while the other tab was open.
  if (tab_ == 0 && state_.invite) startSiteLookup();
  emit tabChanged();
}

QCoro::Task<void> InvitePageState::createCodeNow() {
  auto creating = actions_.generateCodeNow();
  co_await std::move(creating);
}

void InvitePageState::createCode() {
  // The flag comes from the panel state, so further taps while a code is being made are dropped.
  if (state_.isGeneratingCode) return;
  startDetached(createCodeNow());
}

void InvitePageState::copyLink(int index) {
  const QString link = linkOf(index);
  // The enabled state is tested here too and not left to the view, which may have drawn its
  // buttons before the look-up began.
  if (link.isEmpty() || !linkActionsEnabled()) return;
  if (panel_api::ClipboardWriter* clipboard = host_.clipboard()) {
    try {
      clipboard->setClipboardText(link);
    } catch (...) {
      return;
    }
  }
  showSuccessToast(kCopied.text());
}

void InvitePageState::showLink(int index) {
  const QString link = linkOf(index);
  if (link.isEmpty() || !linkActionsEnabled()) return;
  // The link dialog needs no model, so none is given, and openDialog builds the handle around the
  // link.
  openDialog(kInviteLinkDialogKind, nullptr, link, nullptr);
}

void InvitePageState::openTransfer() {
  ui::RootNavigatorState* navigator = host_.dialogs();
  if (!navigator || !container_) return;
  // The handle comes first because the model is built with a reference to it. openDialog then
  // makes the handle the model's owner, so the model does not outlive what it refers to.
  auto handle = std::make_unique<InviteDialogHandle>(*navigator, QString(), host_.clipboard());
  // The commission available at the moment of opening is what the model is given.
  auto model = std::make_unique<panel_api::TransferDialogModel>(
      *container_, clock_, *handle, state_.availableCommission());
  openDialog(kInviteTransferDialogKind, std::move(model), QString(), std::move(handle));
}

void InvitePageState::openWithdraw() {
  ui::RootNavigatorState* navigator = host_.dialogs();
  if (!navigator || !container_) return;
  auto handle = std::make_unique<InviteDialogHandle>(*navigator, QString(), host_.clipboard());
  auto model = std::make_unique<panel_api::WithdrawSheetModel>(*container_, clock_, *handle);
  panel_api::WithdrawSheetModel* sheet = model.get();
  openDialog(kInviteWithdrawDialogKind, std::move(model), QString(), std::move(handle));
  sheet->loadMethods();
}

void InvitePageState::back() { host_.closePage(); }

void InvitePageState::openDialog(const char* kind, std::unique_ptr<QObject> model, QString link,
                                 std::unique_ptr<InviteDialogHandle> handle) {
  ui::RootNavigatorState* navigator = host_.dialogs();
  if (!navigator || !mounted_) return;
  // Transfer and withdraw bring their own handle, since their models had to refer to it already.
  // `link` is used only when the handle is made here.
  if (!handle)
    handle = std::make_unique<InviteDialogHandle>(*navigator, std::move(link), host_.clipboard());
  // Ownership changes hands here: the model goes to the handle as its child, and the handle leaves
  // its unique_ptr for the weak pointer below. From then on runDialog is responsible for deleting
  // it.
  handle->setDialog(model.release());
  QPointer<InviteDialogHandle> shown(handle.release());
  // Remembered so that the destructor can close a dialog that is still open.
  shown_ = shown;
  startDetached(runDialog(navigator, QString::fromLatin1(kind), shown));
}

QCoro::Task<void> InvitePageState::runDialog(QPointer<ui::RootNavigatorState> navigator,
                                             QString kind, QPointer<InviteDialogHandle> handle) {
  QPointer<InvitePageState> self(this);
  // Taken before the first wait, because clock_ cannot be read through a page that has been
  // destroyed meanwhile. The clock itself has to outlive the page.
  Clock& clock = clock_;
  if (navigator && handle) {
    // The handle travels as the "model" property, the same entry that canGoBack compares with
    // itself.
    auto pushing = navigator->pushDialog(
        DialogContent{kind, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(handle)}}},
        true);
    co_await std::move(pushing);
  }
  // A closing dialog counts as shown until its fade-out (75 ms) is over: the toast that follows
  // a success's close still finds it.
  co_await clock.sleep(kInviteDialogFadeOut);
  if (handle) {
    // The dialog's own run may still wait on the panel: it finds itself unmounted and stops.
    handle->setMounted(false);
    // Deletion waits for the event loop, so a slot of the handle or its model that is still on the
    // stack can finish first. The model is deleted along with the handle.
    handle->deleteLater();
  }
  // Another dialog may have been opened during the fade-out and taken over shown_; it must stay
  // remembered, so the field is cleared only if it still names this handle.
  if (self && self->shown_ == handle) self->shown_ = nullptr;
}

}  // namespace vusk::screens::account
