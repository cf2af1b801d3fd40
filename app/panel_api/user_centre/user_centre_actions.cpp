/*
 * Carries out the actions of the user-centre pages: refreshing the account, finding the panel's
 * web address, opening links and resetting the subscription. The page's invokable methods start
 * coroutines through runDetached; these reach the panel through the services or a direct request
 * and report to the user with toasts. Page and container are held by guarded pointers and checked
 * again after waits, because either may end while a request is running. RefreshSpin is shared by
 * the page refresh and the subscription reset, and its run counter keeps an old wait from stopping
 * a newer spin.
 */
#include "panel_api/user_centre/user_centre_actions.h"

#include <QUrl>
#include <cmath>

#include "foundation/error_text.h"
#include "foundation/link_policy.h"
#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/client/panel_request.h"
#include "panel_api/user_centre/notices.h"
#include "panel_api/user_centre/page_texts.h"
#include "panel_api/user_centre/panel_holders.h"
#include "panel_api/user_centre/user_centre_deps.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_user_provider"));
  return l;
}

// A generation noted before a wait and compared after it shows whether the answer still belongs to
// the current session. A notifier that is no longer live counts as moved too.
bool sessionMoved(const AccountNotifier& n, std::uint64_t generation) {
  return !n.isLive() || n.sessionGeneration() != generation;
}

// The panel's links go through the client's one door to the system's opener.
bool openExternalLink(const QString& link) { return content::openExternalLinkNow(link); }
// A link that door refused (or the system could not open), told while the page is shown.
void showLinkNotOpened() { showErrorToast(userMessage("openLinkFailed", "Can't open this link")); }

// A value that is not an object, a missing key and a non-string entry all give an empty text.
// Because of the trimming, a text of blanks counts as not set as well.
QString textOf(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  const auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>()).trimmed();
}

// Clears a flag of the page at every end of an operation (when the page still exists).
struct FlagReset {
  // The object is a local of the coroutine, so its destructor runs on an early co_return and on an
  // exception as well as at the normal end.
  std::function<void()> reset;
  ~FlagReset() {
    if (reset) reset();
  }
};

}  // namespace

// ---- user details -------------------------------------------------------------------------------

QCoro::Task<void> refreshUserDetails(std::shared_ptr<AccountNotifier> n) {
  // The shared pointer is taken by value and keeps the notifier alive across the waits. Failures
  // after this line are logged and not passed on, so a caller learns nothing of them.
  if (!n || !n->isLive() || !n->state().isAuthenticated) co_return;
  log().logTaggedInfo(QStringLiteral("刷新用户详细信息..."));
  const std::uint64_t generation = n->sessionGeneration();
  try {
    state::Container& c = n->container();
    // Invalidating first makes the read below fetch again rather than hand back the answer already
    // held.
    state::invalidate(c, getUserInfoProvider);
    auto reading = state::readAsync(c, getUserInfoProvider);
    const panel::UserModel model = co_await std::move(reading);
    // If the generation was 4 at the start and is 5 now, the model belongs to the earlier session
    // and must not be saved.
    if (sessionMoved(*n, generation)) co_return;
    DomainUser user = domainUserFromModel(model);
    auto saving = n->userStore().saveDomainUser(user);
    co_await std::move(saving);
    // Saving is another wait, so the session is compared again before the user reaches the holder
    // and the notifier's state.
    if (sessionMoved(*n, generation)) co_return;
    n->container().holder(board::domainUserProvider).set(user);
    n->publish({.user = user});
    log().logTaggedInfo(QStringLiteral("用户详细信息已刷新"));
  } catch (...) {
    log().logTaggedInfo(QStringLiteral("刷新用户详细信息出错: ") +
                        exceptionText(std::current_exception()));
  }
}

void startUserDetailsRefresh(state::Container& container) {
  std::shared_ptr<AccountNotifier> notifier;
  try {
    notifier = container.read(accountProvider).notifier;
  } catch (...) {
    return;  // no account: nothing to refresh
  }
  // The notifier moves in as a parameter, which the coroutine frame owns; a capture would end with
  // the temporary lambda.
  auto started = startTask<bool>([](std::shared_ptr<AccountNotifier> n) -> QCoro::Task<bool> {
    auto refreshing = refreshUserDetails(std::move(n));
    co_await std::move(refreshing);
    co_return true;
  }(std::move(notifier)));
  Q_UNUSED(started);
}

// ---- web address
// ----------------------------------------------------------------------------------

QString normalizeHttpsBaseUrl(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return {};
  const QString lower = t.toLower();
  if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
    t = QStringLiteral("https://") + t;
  while (t.endsWith(u'/')) t.chop(1);
  const QUrl url(t);
  if (!url.isValid() || url.host().isEmpty()) return {};
  return t;
}

namespace {

QCoro::Task<QString> readPanelWebAddress(QPointer<state::Container> c) {
  if (!c) co_return QString();
  auto reading = readPanelSdk(*c);
  PanelServices* services = co_await std::move(reading);
  // An SDK that is not initialised raises here, before its HTTP service is used.
  services->sdk().requireSdkInitialized();
  auto getting = getJson(*services->sdk().httpService(), services->clock(),
                         QStringLiteral("/guest/comm/config"));
  const Json answer = co_await std::move(getting);
  co_return normalizeHttpsBaseUrl(textOf(answer.value("data", Json()), "app_url"));
}

}  // namespace

QCoro::Task<QString> loadPanelWebAddress(state::Container& container, Clock& clock) {
  auto limited =
      valueWithin<QString>(readPanelWebAddress(&container), clock, kPanelWebAddressLimit);
  const std::optional<QString> address = co_await std::move(limited);
  // No value from the limited wait becomes an empty text, the same result as a panel that names no
  // usable address.
  co_return address.value_or(QString());
}

namespace {

// Watches a holder for as long as the holder lives.
class HolderKeeper : public QObject {
 public:
  // The holder is the QObject parent, so the keeper and the subscription inside it are destroyed
  // together with the holder.
  explicit HolderKeeper(QObject* holder) : QObject(holder) {}
  state::Subscription watching;
};

constexpr const char* kKeptAliveProperty = "_vuskKeptAlive";

}  // namespace

const state::AsyncDef<QString> panelWebAddressProvider{
    QStringLiteral("panelWebAddressProvider"),
    [](state::Ref& ref) -> state::AsyncJob<QString> {
      // The value is not needed, but watching it makes the address load again when the SDK
      // generation changes.
      ref.watch(boardSdkProvider);
      QPointer<state::Container> c = &ref.container();
      return [c]() -> QCoro::Task<QString> {
        if (!c) co_return QString();
        Clock* clock = userCentreDeps(*c).clock;
        auto loading = loadPanelWebAddress(*c, *clock);
        const QString address = co_await std::move(loading);
        // An empty address is returned without being kept alive. The container is tested again
        // because the load above may have outlasted it.
        if (!address.isEmpty() && c) {
          // Found once, the address stays even while no screen shows it.
          auto& holder = panelWebAddressProvider.in(*c);
          // The job can run again on the same holder, and the property prevents a second keeper
          // from being attached.
          if (!holder.property(kKeptAliveProperty).toBool()) {
            holder.setProperty(kKeptAliveProperty, true);
            auto* keeper = new HolderKeeper(&holder);
            keeper->watching = holder.listen({});
          }
        }
        co_return address;
      };
    },
    true};

// ---- refresh spin
// ---------------------------------------------------------------------------------

double RefreshSpin::value() const {
  if (!running_) return 0;
  // The result counts turns and is not wrapped: two and a quarter turns after the start it is
  // 2.25. Both durations must be in the same unit for the division to hold.
  return static_cast<double>((clock_.monotonic() - startedAt_).count()) /
         static_cast<double>(kTurn.count());
}

void RefreshSpin::start() {
  // The counter moves even when the spin is already running, so a finishTurn waiting on the
  // earlier run sees the change and leaves the new one alone. The signal is sent only when the
  // running state changes.
  ++run_;
  startedAt_ = clock_.monotonic();
  if (!running_) {
    running_ = true;
    emit runningChanged();
  }
}

void RefreshSpin::stop() {
  ++run_;
  if (running_) {
    running_ = false;
    emit runningChanged();
  }
}

QCoro::Task<void> RefreshSpin::finishTurn() {
  if (!running_) co_return;
  // The flag is copied because this object may be destroyed during the sleep, and a member could
  // not be read after that.
  const std::shared_ptr<bool> alive = alive_;
  const int run = run_;
  const double v = value();
  const double f = v - std::floor(v);
  // At 2.25 turns the fraction is 0.25, so the wait lasts the remaining 0.75 of a turn. Exactly on
  // a whole turn the fraction is 0 and one more full turn is waited.
  const Millis rest(static_cast<Millis::rep>(std::lround((1.0 - f) * kTurn.count())));
  if (rest > Millis(0)) co_await turns_.sleep(clock_, rest);
  // The order of the two tests matters: run_ is a member and may be read only after the flag has
  // shown that the object still exists.
  if (!*alive || run_ != run) co_return;  // gone, restarted or stopped meanwhile
  stop();
}

// ---- mine page
// ------------------------------------------------------------------------------------

MinePageModel::MinePageModel(state::Container& container, QObject* parent)
    : QObject(parent), container_(&container), spin_(*userCentreDeps(container).clock) {}

void MinePageModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  emit shownChanged();
}

namespace {

// Runs one of the page's operations detached; a failure it passes on stays with it.
void runDetached(QPointer<MinePageModel> page, QCoro::Task<void> (MinePageModel::*op)()) {
  auto started = startTask<bool>(
      [](QPointer<MinePageModel> p, QCoro::Task<void> (MinePageModel::*f)()) -> QCoro::Task<bool> {
        if (!p) co_return false;
        // The member pointer is called on the raw pointer, since QPointer has no operator for it.
        // The page was checked just above, with no wait in between.
        auto running = (p.data()->*f)();
        co_await std::move(running);
        co_return true;
      }(std::move(page), op));
  Q_UNUSED(started);
}

}  // namespace

void MinePageModel::refresh() { runDetached(this, &MinePageModel::refreshMinePage); }
void MinePageModel::openDashboard() { runDetached(this, &MinePageModel::openWebDashboard); }
void MinePageModel::resetSubscription() {
  runDetached(this, &MinePageModel::resetSubscriptionAction);
}
void MinePageModel::joinGroup() { runDetached(this, &MinePageModel::loadTelegramLink); }
void MinePageModel::openWebsite() { runDetached(this, &MinePageModel::loadAppUrl); }

// Both refreshes are started before either is awaited, and the spin ends on a whole turn once both
// are over. An account error is held back until then and rethrown last.
QCoro::Task<void> MinePageModel::refreshMinePage() {
  QPointer<MinePageModel> p(this);
  if (!container_) co_return;
  QPointer<state::Container> c = container_;
  spin_.start();
  const UserCentreDeps& deps = userCentreDeps(*c);
  // Both at once; the notices' failures are their own.
  auto account = startTask<bool>([](AccountRefresher* r) -> QCoro::Task<bool> {
    auto refreshing = r->refreshAccountData(RefreshFlags{.silent = true});
    co_await std::move(refreshing);
    co_return true;
  }(deps.refresher));
  auto notices = startTask<bool>([](std::shared_ptr<NoticesNotifier> n) -> QCoro::Task<bool> {
    // Catching here lets the task end normally, so failed notices do not affect the account's
    // result.
    try {
      auto refreshing = n->refreshNotices(true);
      co_await std::move(refreshing);
    } catch (...) {
    }
    co_return true;
  }(c->read(noticesNotifierProvider)));
  auto accountDone = awaitEnded<bool>(account);
  co_await std::move(accountDone);
  auto noticesDone = awaitEnded<bool>(notices);
  co_await std::move(noticesDone);
  // The spin may already have been stopped by a subscription reset that ended in the meantime, so
  // its state is checked first.
  if (p && p->mounted() && p->spin_.running()) {
    auto finishing = p->spin_.finishTurn();
    co_await std::move(finishing);
  }
  if (account->error) std::rethrow_exception(account->error);
  // What the page shows stays as it was; the user hears that it is not fresh.
  if (c) {
    const std::shared_ptr<AccountNotifier> n = c->read(accountProvider).notifier;
    // A refresh can end without an exception and still have left a failure on the notifier, which
    // is looked up here.
    if (n && n->lastRefreshFailure)
      showErrorToast(
          userMessage("refreshFailedShowingCached", "Refresh failed, showing previous data"));
  }
}

QCoro::Task<void> MinePageModel::openWebDashboard() {
  // A second call while the first is running returns at once, so one tap too many does not request
  // another login link.
  if (busy_ || !container_) co_return;
  QPointer<MinePageModel> p(this);
  QPointer<state::Container> c = container_;
  busy_ = true;
  emit busyChanged();
  // The lambda captures the guarded pointer and not this, since it may run after the page has been
  // destroyed.
  FlagReset done{[p] {
    if (!p) return;
    p->busy_ = false;
    emit p->busyChanged();
  }};
  const QString failed = userMessage("mineWebQuickLoginFailed", "Failed to open the web dashboard");
  try {
    auto reading = panelServicesForScreen(c);
    PanelServices* services = co_await std::move(reading);
    // Without services the method ends with no toast of its own, and the flag is still cleared by
    // the guard above.
    if (!services) co_return;
    auto fetching = services->userService().fetchQuickLoginUrl();
    const std::string url = co_await std::move(fetching);
    // A link that does not open shows the plain text; an exception shows the same text with the
    // panel's detail added when there is one.
    if (!openExternalLink(QString::fromStdString(url))) showErrorToast(failed);
  } catch (...) {
    showErrorToast(withPanelDetail(failed, std::current_exception()));
  }
}

QCoro::Task<void> MinePageModel::resetSubscriptionAction() {
  if (resetting_ || !container_) co_return;
  QPointer<MinePageModel> p(this);
  QPointer<state::Container> c = container_;
  auto asking = confirmDestructive(
      userMessage("mineResetSubscriptionConfirmTitle", "Reset subscription?"),
      userMessage("mineResetSubscriptionConfirmBody",
                  "The old subscription link stops working immediately, so anyone who imported it "
                  "into another app will be cut off. Devices signed in to this account (including "
                  "this one) switch to the new link automatically. To kick a signed-in device, use "
                  "\"Signed-in devices\"."),
      userMessage("mineResetSubscriptionConfirm", "Reset"));
  const bool confirmed = co_await std::move(asking);
  // The flag is not set while the dialog is open, so a second call could have been confirmed
  // first. Testing it again after the wait lets just one reset go ahead.
  if (!confirmed || !p || !c || !p->mounted() || p->resetting_) co_return;
  resetting_ = true;
  emit busyChanged();
  spin_.start();
  FlagReset done{[p] {
    if (!p) return;
    p->resetting_ = false;
    emit p->busyChanged();
    // Stopping also moves the run counter, so a page refresh still waiting in finishTurn for the
    // same spin ends without effect.
    if (p->mounted()) p->spin_.stop();
  }};
  const QString failed = userMessage("mineResetSubscriptionFailed", "Failed to reset subscription");
  try {
    // The dependencies are copied while the container is known to exist, before the waits that
    // follow.
    const UserCentreDeps deps = userCentreDeps(*c);
    auto reading = panelServicesForScreen(c);
    PanelServices* services = co_await std::move(reading);
    if (!services) co_return;
    auto resetting = services->accountApi().resetSubscribeLink();
    const bool reset = co_await std::move(resetting);
    // A refusal by the panel comes back as false and has no detail to show, unlike an exception,
    // which goes to the catch below.
    if (!reset) {
      showErrorToast(failed);
      co_return;
    }
    showSuccessToast(userMessage("mineResetSubscriptionSuccess",
                                 "Subscription reset. Updating nodes on this device"));
    // The refresher went with the container when that ended during the reset.
    if (!c) co_return;
    auto refreshing = deps.refresher->refreshAccountData(RefreshFlags{.silent = true});
    co_await std::move(refreshing);
  } catch (...) {
    showErrorToast(withPanelDetail(failed, std::current_exception()));
  }
}

QCoro::Task<void> MinePageModel::loadTelegramLink() {
  if (!container_) co_return;
  QPointer<MinePageModel> p(this);
  QPointer<state::Container> c = container_;
  // A group link in the app's configuration takes precedence and saves the request. A blank entry
  // is treated as not configured and falls through to the panel.
  if (board::BoardConfig* config = board::boardConfigInstance()) {
    const QString configured = config->fields().telegramGroup.trimmed();
    if (!configured.isEmpty()) {
      if (!openExternalLink(configured) && p && p->mounted()) showLinkNotOpened();
      co_return;
    }
  }
  try {
    auto reading = readPanelSdk(*c);
    PanelServices* services = co_await std::move(reading);
    auto getting = getJson(*services->sdk().httpService(), services->clock(),
                           QStringLiteral("/user/comm/config"));
    const Json answer = co_await std::move(getting);
    const QString link = textOf(answer.value("data", Json()), "telegram_discuss_link");
    if (!link.isEmpty()) {
      // Opening comes first in the condition, so the link is tried even if the page has gone; only
      // the message depends on the page.
      if (!openExternalLink(link) && p && p->mounted()) showLinkNotOpened();
    } else if (p && p->mounted()) {
      showErrorToast(userMessage("mineGroupNotConfigured", "Group link not configured"));
    }
  } catch (...) {
    // A failed request is told apart from an answer without a link, which gets the "not
    // configured" text above.
    if (p && p->mounted())
      showErrorToast(userMessage("mineGroupFetchFailed", "Failed to fetch group link") +
                     QStringLiteral(": ") + friendlyErrorText(std::current_exception()));
  }
}

QCoro::Task<void> MinePageModel::loadAppUrl() {
  if (!container_) co_return;
  QPointer<MinePageModel> p(this);
  QPointer<state::Container> c = container_;
  // Declared outside the try block because both sources fill it and the single decision at the end
  // reads it. The configured website is preferred, and the panel is asked only when that is empty.
  QString link;
  if (board::BoardConfig* config = board::boardConfigInstance())
    link = config->fields().website.trimmed();
  if (link.isEmpty()) {
    try {
      auto reading = readPanelSdk(*c);
      PanelServices* services = co_await std::move(reading);
      auto getting = getJson(*services->sdk().httpService(), services->clock(),
                             QStringLiteral("/guest/comm/config"));
      const Json answer = co_await std::move(getting);
      link = textOf(answer.value("data", Json()), "app_url");
    } catch (...) {
      link.clear();  // no website then
    }
  }
  // A failed request arrives here as an empty link, so the user sees the same message as for a
  // panel with no website.
  if (!link.isEmpty()) {
    if (!openExternalLink(link) && p && p->mounted()) showLinkNotOpened();
  } else if (p && p->mounted()) {
    showErrorToast(userMessage("mineWebsiteNotConfigured", "Official website not configured"));
  }
}

}  // namespace vusk::panel_api
