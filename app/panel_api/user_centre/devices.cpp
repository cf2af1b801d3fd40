/*
 * Loads the account's sessions from the panel, works out which one belongs to this device, and
 * signs out one or all of the others. The free functions are plain rules over a session list, and
 * the page model applies them between panel calls made in coroutines. A load fetches the list,
 * reads the install id, marks the list with it and only then stores the result; both sign-outs
 * start from that stored list. The page or the state container may go away during a wait, so the
 * coroutines hold both through QPointer and check again after resuming.
 */
#include "panel_api/user_centre/devices.h"

#include <QRegularExpression>
#include <QVariantMap>
#include <algorithm>
#include <functional>

#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/panel_errors.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/client/account_api.h"
#include "panel_api/user_centre/page_texts.h"
#include "panel_api/user_centre/panel_holders.h"
#include "panel_api/user_centre/user_centre_deps.h"

namespace vusk::panel_api {

// ---- session list rules -------------------------------------------------------------------------

std::optional<DeviceTag> parseDeviceTag(const QString& userAgent) {
  // Case matters: an id in capitals is not one this app wrote.
  static const QRegularExpression tail(
      QStringLiteral(R"(\(([^()]*\bid=([0-9a-f]{8})[^()]*)\)\s*$)"));
  // The word boundary lets "Android 14" or "windows 11" count as an OS, but not a longer word that
  // merely starts with one of the names.
  static const QRegularExpression osItem(
      QStringLiteral(R"(^(Android|iOS|macOS|Windows|Linux|Ubuntu|Debian|Fedora)\b)"),
      QRegularExpression::CaseInsensitiveOption);
  // The pattern is anchored at the end and allows no nested brackets, so only the last bracketed
  // group can be the tag. "App/1.0 (Pixel 8; Android 14; id=0a1b2c3d)" gives id 0a1b2c3d, app
  // "Pixel 8" and os "Android 14".
  const QRegularExpressionMatch m = tail.match(userAgent.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  // Capture 2 is the eight hex digits; capture 1 is everything between the brackets, split into
  // items below.
  DeviceTag tag{m.captured(2), std::nullopt, std::nullopt};
  for (const QString& raw : m.captured(1).split(u';')) {
    const QString item = raw.trimmed();
    if (item.isEmpty() || item.startsWith(QLatin1String("id="))) continue;
    if (!tag.os && osItem.match(item).hasMatch())
      tag.os = item;
    else if (!tag.app)
      tag.app = item;
  }
  return tag;
}

// A session without a user agent has no tag, the same outcome as a user agent that ends in
// something else.
std::optional<DeviceTag> parseDeviceTag(const std::optional<std::string>& userAgent) {
  if (!userAgent) return std::nullopt;
  return parseDeviceTag(QString::fromStdString(*userAgent));
}

// The pattern admits only lowercase hex, so the install id is lowered before the comparison:
// "0A1B2C3D" matches a tag with id=0a1b2c3d. An empty install id matches no session.
bool carriesInstallId(const DeviceSession& s, const QString& installId) {
  if (installId.isEmpty()) return false;
  const std::optional<DeviceTag> tag = parseDeviceTag(s.userAgent);
  return tag && tag->id == installId.toLower();
}

namespace {

// Empty when neither time is known; markCurrentDeviceSession ranks such a session below one with a
// known time.
std::optional<QDateTime> lastUse(const DeviceSession& s) {
  if (s.lastSeenAt) return s.lastSeenAt;
  return s.loginAt;
}

}  // namespace

// What the panel already decided is never overwritten. Example with three undecided sessions: A
// carries the id and was used at 10:00, B carries another id, C carries the id and was used at
// 12:00. C becomes this device, A and B other devices, and the list returns as C, A, B.
std::vector<DeviceSession> markCurrentDeviceSession(std::vector<DeviceSession> sessions,
                                                    const QString& installId) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const DeviceSession& s = sessions[i];
    // isCurrent has three states: this device, another device, or not reported. The test here asks
    // whether a value is present, not what it is, so a reported false is skipped just like a
    // reported true.
    if (s.isCurrent || !carriesInstallId(s, installId)) continue;
    if (!best) {
      best = i;
      continue;
    }
    const auto mine = lastUse(s);
    const auto theirs = lastUse(sessions[*best]);
    // Strictly later, so a tie keeps the earlier entry. A known time beats an unknown one, and an
    // unknown time never displaces the candidate.
    if (mine && (!theirs || *mine > *theirs)) best = i;
  }
  // Also when every session is decided: no undecided session can be a candidate.
  if (!best) return sessions;
  // Works by index, so it has to run before the partition below moves the elements.
  for (std::size_t i = 0; i < sessions.size(); ++i)
    if (!sessions[i].isCurrent) sessions[i].isCurrent = i == *best;
  // A session the panel itself marked as current joins the front group too. Comparing with true
  // keeps the test on the value rather than on its presence.
  std::stable_partition(sessions.begin(), sessions.end(),
                        [](const DeviceSession& s) { return s.isCurrent == true; });
  return sessions;
}

// One undecided session is enough to refuse, because it might be this very device. An empty list,
// or one holding just this device, gives false as well.
bool canSignOutOtherDevices(const std::vector<DeviceSession>& sessions) {
  bool other = false;
  for (const auto& s : sessions) {
    if (!s.isCurrent) return false;
    if (!*s.isCurrent) other = true;
  }
  return other;
}

bool hasUnidentifiedSessions(const std::vector<DeviceSession>& sessions) {
  return std::any_of(sessions.begin(), sessions.end(),
                     [](const DeviceSession& s) { return !s.isCurrent.has_value(); });
}

// The install id is a second guard: a session reported as another device is still spared if its
// tag carries this id, so the app does not sign itself out. Undecided sessions do not equal false
// and are left out too.
std::vector<DeviceSession> signOutTargets(const std::vector<DeviceSession>& sessions,
                                          const QString& installId) {
  std::vector<DeviceSession> out;
  for (const auto& s : sessions)
    if (s.isCurrent == false && !carriesInstallId(s, installId)) out.push_back(s);
  return out;
}

// ---- page ---------------------------------------------------------------------------------------

DevicesPageModel::DevicesPageModel(state::Container& container, QObject* parent)
    : QObject(parent), container_(&container) {}

// mounted() reads this flag, so hiding the page also makes operations still waiting drop their
// page updates.
void DevicesPageModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  emit shownChanged();
}

namespace {

// Runs one of the page's operations detached; a failure it passes on stays with it.
void runDetached(QPointer<DevicesPageModel> page,
                 std::function<QCoro::Task<void>(DevicesPageModel&)> op) {
  // The pointer and the operation go in as parameters, not captures: parameters are moved into the
  // coroutine frame and live until it ends, while captures would die with the temporary lambda at
  // the first suspension.
  auto started = startTask<bool>(
      [](QPointer<DevicesPageModel> p,
         std::function<QCoro::Task<void>(DevicesPageModel&)> f) -> QCoro::Task<bool> {
        if (!p) co_return false;
        auto running = f(*p);
        co_await std::move(running);
        co_return true;
      }(std::move(page), std::move(op)));
  Q_UNUSED(started);
}

}  // namespace

void DevicesPageModel::reload(bool toastOnFailure) {
  runDetached(this, [toastOnFailure](DevicesPageModel& p) {
    return p.fetchDeviceSessions(toastOnFailure);
  });
}

// The id is captured by value because the caller's reference may end before the detached operation
// does.
void DevicesPageModel::kick(const QString& sessionId) {
  runDetached(this, [sessionId](DevicesPageModel& p) { return p.kickDeviceAction(sessionId); });
}

void DevicesPageModel::signOutOthers() {
  runDetached(this, [](DevicesPageModel& p) { return p.signOutOtherDevicesAction(); });
}

// The previous list and count stay in place while loading and after a failure; they are replaced
// together, once every read has succeeded.
QCoro::Task<void> DevicesPageModel::fetchDeviceSessions(bool toastOnFailure) {
  if (!container_) co_return;
  QPointer<DevicesPageModel> p(this);
  QPointer<state::Container> c = container_;
  // Noted before the first wait, since the toast below speaks of data that was already on screen
  // when this load began.
  const bool hadList = hasSessions_;
  loading_ = true;
  failed_ = false;
  emit changed();
  try {
    const UserCentreDeps deps = userCentreDeps(*c);
    auto reading = panelServicesForScreen(c);
    PanelServices* services = co_await std::move(reading);
    if (!services) co_return;
    panel::UserService& users = services->userService();
    // The count and the list at the same time.
    auto online = startTask<std::optional<panel::OnlineDevices>>(users.fetchOnlineDevices());
    auto listing = users.fetchActiveSessions();
    std::vector<DeviceSession> sessions = co_await std::move(listing);
    // Thrown inside the try, so it ends as an ordinary failed load in the handler below.
    if (!c) throw board::StateError(QStringLiteral("the state container is gone"));
    auto identifying = board::installId(*deps.prefs);
    const QString id = co_await std::move(identifying);
    // Marked before it is stored, so the page never holds a list that skipped this step.
    sessions = markCurrentDeviceSession(std::move(sessions), id);
    auto counting = resultOf<std::optional<panel::OnlineDevices>>(online);
    std::optional<panel::OnlineDevices> count = co_await std::move(counting);
    if (!p || !p->mounted()) co_return;
    p->installId_ = id;
    p->sessions_ = std::move(sessions);
    p->hasSessions_ = true;
    p->online_ = std::move(count);
    p->loading_ = false;
    emit p->changed();
  } catch (...) {
    // The exception stops here, which lets signOutOtherDevicesAction await a reload without
    // handling a failure.
    if (p && p->mounted()) {
      p->loading_ = false;
      p->failed_ = true;
      emit p->changed();
      // A failed first load has no earlier data to speak of and is reported through failed_ alone.
      if (toastOnFailure && hadList)
        showToast(
            userMessage("refreshFailedShowingCached", "Refresh failed, showing previous data"));
    }
  }
}

QCoro::Task<void> DevicesPageModel::kickDeviceAction(QString sessionId) {
  const std::string id = sessionId.toStdString();
  // The iterator is used only before the first wait. A reload may replace sessions_ while the
  // dialog is open, so later steps find the row by its id again.
  const auto it = std::find_if(sessions_.begin(), sessions_.end(),
                               [&](const DeviceSession& s) { return s.id == id; });
  // An undecided session passes this check: it can be signed out, but the dialog then gets the
  // extra warning below.
  if (it == sessions_.end() || it->isCurrent == true || signingOutOthers_ || !container_) co_return;
  QPointer<DevicesPageModel> p(this);
  QPointer<state::Container> c = container_;
  QString body = userMessage("mineSessionKickConfirmBody",
                             "That device will be signed out and will need to sign in again.");
  if (!it->isCurrent)
    body += QStringLiteral("\n\n") +
            userMessage("mineSessionUnknownCurrentWarning",
                        "The panel doesn't report device details, so this device can't be "
                        "identified. If you sign out this device, you'll be logged out.");
  auto asking =
      confirmDestructive(userMessage("mineSessionKickConfirmTitle", "Sign out this device?"), body,
                         userMessage("mineSessionKick", "Sign out"));
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !p || !p->mounted()) co_return;
  // Busy rows are kept by id, so several rows can be in progress at once and each clears just its
  // own mark.
  p->busyRows_.insert(id);
  emit p->changed();
  const QString failed = userMessage("mineSessionKickFailed", "Failed to sign out the device");
  try {
    auto reading = panelServicesForScreen(c);
    PanelServices* services = co_await std::move(reading);
    // Unlike the page load, which returns quietly, an action the user confirmed has to report that
    // it could not run.
    if (!services) throw board::StateError(QStringLiteral("the state container is gone"));
    auto removing = services->userService().removeActiveSession(id);
    const bool removed = co_await std::move(removing);
    if (removed) {
      showSuccessToast(userMessage("mineSessionKickSuccess", "Device signed out"));
      // The row is dropped locally instead of reloading the list. The toast does not depend on the
      // page, which may be gone by now.
      if (p) std::erase_if(p->sessions_, [&](const DeviceSession& s) { return s.id == id; });
    } else {
      showErrorToast(failed);
    }
  } catch (...) {
    showErrorToast(withPanelDetail(failed, std::current_exception()));
  }
  // Reached after success, refusal and exception alike, so the row does not stay busy on a page
  // still shown.
  if (p && p->mounted()) {
    p->busyRows_.erase(id);
    emit p->changed();
  }
}

QCoro::Task<void> DevicesPageModel::signOutOtherDevicesAction() {
  if (signingOutOthers_ || !canSignOutOthers() || !container_) co_return;
  QPointer<DevicesPageModel> p(this);
  QPointer<state::Container> c = container_;

  DialogContent dialog = confirmDialogContent(
      DialogText{userMessage(
          "mineKickOthersConfirmBody",
          "Every device except this one will be signed out.\n\nSigning out alone does not "
          "stop subscriptions they have already imported. To cut off their "
          "nodes as well, check the option below.")},
      userMessage("mineKickOthers", "Sign out all other devices"), true,
      userMessage("mineKickOthers", "Sign out all other devices"));
  // The content is built as an ordinary confirmation; the changed kind and the added property turn
  // it into the variant with a checkbox.
  dialog.kind = QString::fromLatin1(kKickOthersDialogKind);
  dialog.properties.insert(
      QStringLiteral("checkbox"),
      userMessage("mineKickOthersResetSub",
                  "Also reset the subscription so their nodes stop working immediately"));
  auto asking = showGlobalDialog(std::move(dialog), true);
  const std::optional<QVariant> answer = co_await std::move(asking);
  // A dialog closed without an answer yields an empty map, in which both values read as false, so
  // it counts as not confirmed.
  const QVariantMap choice = answer ? answer->toMap() : QVariantMap{};
  const bool confirmed = choice.value(QStringLiteral("confirmed")).toBool();
  const bool resetToo = choice.value(QStringLiteral("checked")).toBool();
  // The busy flag is tested again because it is set only after the dialog: two dialogs could have
  // been opened, and the second confirmation must not start another run.
  if (!confirmed || !p || !c || !p->mounted() || p->signingOutOthers_) co_return;

  // Also blocks kickDeviceAction from starting while this runs.
  p->signingOutOthers_ = true;
  emit p->changed();
  // Kept instead of leaving at once, so that the busy flag is cleared before the failure is passed
  // on.
  std::exception_ptr failure;
  try {
    const UserCentreDeps deps = userCentreDeps(*c);
    auto ready = deps.sdk->ensureSdkReady(board::SdkReadyLogTexts::screen());
    co_await std::move(ready);
    if (!c) throw board::StateError(QStringLiteral("the state container is gone"));
    auto identifying = board::installId(*deps.prefs);
    const QString id = co_await std::move(identifying);
    if (!p || !c) throw board::StateError(QStringLiteral("the devices page is gone"));
    // Taken from the list as it stands after the waits, and copied, so a reload that replaces
    // sessions_ meanwhile does not disturb the loop.
    const std::vector<DeviceSession> targets = signOutTargets(p->sessions_, id);
    auto reading = readPanelSdk(*c);
    PanelServices* services = co_await std::move(reading);
    panel::UserService& users = services->userService();

    int done = 0;
    // The services and the refresher go with the container: each step after a wait checks it.
    const auto requireContainer = [&c] {
      if (!c) throw board::StateError(QStringLiteral("the state container is gone"));
    };
    // Twelve targets go out as 0 to 4, 5 to 9, then 10 and 11. A group starts only when every call
    // of the one before has ended.
    for (std::size_t first = 0; first < targets.size(); first += kSignOutGroupSize) {
      requireContainer();
      const std::size_t end = std::min(targets.size(), first + kSignOutGroupSize);
      std::vector<StartedPtr<bool>> group;
      for (std::size_t i = first; i < end; ++i)
        group.push_back(startTask<bool>(users.removeActiveSession(targets[i].id)));
      // The calls are already running, so awaiting them in order costs about as long as the
      // slowest one.
      for (auto& call : group) {
        auto waiting = awaitEnded<bool>(call);
        co_await std::move(waiting);
        // An error or a false answer leaves the count as it is and does not stop the rest: with 12
        // targets and 2 refusals, done ends at 10.
        if (!call->error && call->value && *call->value) ++done;
      }
    }
    const int total = static_cast<int>(targets.size());

    // Unset means no reset was asked for, which the report below keeps apart from a failed one.
    std::optional<bool> resetOk;
    if (resetToo) {
      bool ok = false;
      // Has its own handler so that a failure here still lets the sign-out count be reported.
      try {
        requireContainer();
        auto resetting = services->accountApi().resetSubscribeLink();
        ok = co_await std::move(resetting);
        if (ok) {
          requireContainer();
          auto refreshing = deps.refresher->refreshAccountData(RefreshFlags{.silent = true});
          co_await std::move(refreshing);
        }
      } catch (...) {
        ok = false;
      }
      resetOk = ok;
    }

    QStringList lines;
    // With no targets both numbers are 0, which reads as a complete sign-out of 0 devices.
    lines << (done == total ? userMessage("mineKickOthersDone", "Signed out {1} devices", done)
                            : userMessage("mineKickOthersPartial", "Signed out {1}, {2} failed",
                                          done, total - done));
    if (resetOk)
      lines << (*resetOk
                    ? userMessage("mineResetSubscriptionSuccess",
                                  "Subscription reset. Updating nodes on this device")
                    : userMessage("mineResetSubscriptionFailed", "Failed to reset subscription"));
    const QString text = lines.join(u'\n');
    // One shortfall in either part makes the whole toast an error. An unset resetOk does not equal
    // false, so it does not count as one.
    if (done < total || resetOk == false)
      showErrorToast(text);
    else
      showSuccessToast(text);
  } catch (...) {
    failure = std::current_exception();
  }
  if (p && p->mounted()) {
    p->signingOutOthers_ = false;
    emit p->changed();
  }
  // Leaves before the reload, so a run that broke off does not fetch the list again.
  if (failure) std::rethrow_exception(failure);
  if (p && p->mounted()) {
    // The sign-outs above do not touch sessions_, so the list is read anew from the panel. No
    // toast on failure, because the outcome has already been shown.
    auto reloading = p->fetchDeviceSessions(false);
    co_await std::move(reloading);
  }
}

}  // namespace vusk::panel_api
