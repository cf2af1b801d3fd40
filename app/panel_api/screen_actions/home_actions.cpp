/*
 * Drives the home screen's smaller controls: the first-connect hint, the notice bell, the mode
 * sheet and link tiles. The hint ends in markFirstConnectHintDone, whether closed by hand or by a
 * session starting. A bell press runs pressNow, which guards openAnnouncementsAction; that
 * refreshes the notices if needed, reads them again and picks a dialog or a toast. Since models
 * can be destroyed while a task waits, the bell's tasks test a shared alive flag before they touch
 * members again.
 */
#include "panel_api/screen_actions/home_actions.h"

#include <QUrl>
#include <QVariantMap>
#include <exception>

#include "foundation/link_policy.h"
#include "foundation/user_messages.h"
#include "panel_api/screen_actions/screen_tasks.h"
#include "panel_api/user_centre/notices.h"
#include "state/app_holders.h"

namespace vusk::panel_api {

// --- first-connect hint ---

FirstConnectHintModel::FirstConnectHintModel(PreferencesStore& prefs, state::Container& container,
                                             QObject* parent)
    : QObject(parent), prefs_(prefs) {
  runTimeWatch_ = container.holder(holders::runTimeProvider)
                      .listen([this](const std::optional<std::int64_t>& before,
                                     const std::optional<std::int64_t>& now) {
                        // Reacts to the step from no run time to some run time, which is the start
                        // of a session. Later ticks have a before value and the end has no now
                        // value, so both are skipped; a first value of 0 still counts, because
                        // presence is tested, not the number.
                        if (before || !now) return;
                        startKept(pending_, markFirstConnectHintDone());
                      });
}

FirstConnectHintModel::~FirstConnectHintModel() { *alive_ = false; }

void FirstConnectHintModel::setMounted(bool mounted) {
  if (mounted_ == mounted) return;
  mounted_ = mounted;
  emit changed();
}

void FirstConnectHintModel::showHint(Millis pulse) {
  showing_ = true;
  pulseMs_ = static_cast<int>(pulse.count());
  emit changed();
}

void FirstConnectHintModel::close() { startKept(pending_, markFirstConnectHintDone()); }

QCoro::Task<void> FirstConnectHintModel::markFirstConnectHintDone() {
  // Closing the hint and a starting session can both lead here; the first call does the work and
  // the second one returns.
  if (!showing_) co_return;
  // Cleared before the wait below, so that a call made during the store returns at once. No member
  // is used after that wait, so the model may be destroyed while the store runs.
  showing_ = false;
  emit changed();
  ++animationResets_;
  emit animationReset();
  try {
    co_await prefs_.prefsSetBool(QString::fromLatin1(prefkey::kFirstConnectHintDone), true);
  } catch (...) {
    // Not stored: the hint shows once more on a later start, which is harmless.
  }
}

// --- notices ---

NoticesSnapshot NoticesHolderSource::noticesState() {
  const NoticesState& s = noticesNotifier(container_).state();
  // Copies the fields, so a snapshot stays as it was while a later refresh changes the holder.
  return {.isLoading = s.isLoading, .notices = s.items, .error = s.error};
}

QCoro::Task<void> NoticesHolderSource::refreshNotices(bool force) {
  // Held for the whole load: a session end may drop the holder's copy meanwhile.
  std::shared_ptr<NoticesNotifier> notifier = container_.read(noticesNotifierProvider);
  auto refreshing = notifier->refreshNotices(force);
  co_await std::move(refreshing);
}

std::vector<DomainNotice> visibleNotices(const NoticesSnapshot& state) {
  std::vector<DomainNotice> out;
  for (const auto& n : state.notices)
    if (n.isVisible) out.push_back(n);
  return out;
}

// The order of the tests decides: visible notices win over an error, so a failed refresh still
// shows those already loaded. With two hidden notices and the error "timeout" the result is
// failed; with an error that has no text it is empty.
AnnouncementSheetState announcementSheetState(const NoticesSnapshot& state) {
  if (!visibleNotices(state).empty()) return AnnouncementSheetState::show;
  if (state.error && !state.error->isEmpty()) return AnnouncementSheetState::failed;
  return AnnouncementSheetState::empty;
}

DialogContent announcementsDialogContent(const std::vector<DomainNotice>& notices) {
  QVariantList list;
  for (const auto& n : notices) {
    QVariantMap m;
    m.insert(QStringLiteral("id"), QVariant::fromValue<qint64>(n.id));
    m.insert(QStringLiteral("title"), QString::fromStdString(n.title));
    m.insert(QStringLiteral("content"), QString::fromStdString(n.content));
    // The key is present even for an invalid time, with an empty value, so the view can tell it
    // from the epoch's 0.
    m.insert(QStringLiteral("createdAt"),
             n.createdAt.isValid() ? QVariant::fromValue<qint64>(n.createdAt.toSecsSinceEpoch())
                                   : QVariant());
    list.append(m);
  }
  DialogContent content;
  content.kind = QString::fromLatin1(kAnnouncementsDialogKind);
  content.properties.insert(QStringLiteral("notices"), list);
  return content;
}

NoticeBellModel::NoticeBellModel(NoticesSource& notices, GlobalNavigator& navigator,
                                 QObject* parent)
    : QObject(parent), notices_(notices), navigator_(navigator) {}

NoticeBellModel::~NoticeBellModel() { *alive_ = false; }

void NoticeBellModel::setMounted(bool mounted) {
  if (mounted_ == mounted) return;
  mounted_ = mounted;
  emit busyChanged();
}

void NoticeBellModel::press() { startKept(pending_, pressNow()); }

QCoro::Task<bool> NoticeBellModel::pressNow() {
  if (busy_) co_return false;
  busy_ = true;
  emit busyChanged();
  auto alive = alive_;
  // The failure is kept until busy_ has been released and then rethrown; otherwise a failed load
  // would leave the bell ignoring later presses.
  std::exception_ptr failure;
  try {
    co_await openAnnouncementsAction();
  } catch (...) {
    failure = std::current_exception();
  }
  // The model may have been destroyed during the wait, and then neither the guard nor the signal
  // may be touched.
  if (*alive) {
    busy_ = false;
    emit busyChanged();
  }
  if (failure) std::rethrow_exception(failure);
  co_return true;
}

QCoro::Task<void> NoticeBellModel::openAnnouncementsAction() {
  auto alive = alive_;
  NoticesSource& source = notices_;
  const NoticesSnapshot before = source.noticesState();
  // A load already in flight is waited for with an unforced refresh, and an empty list forces a
  // load. A list with entries is used at once, even if they are all hidden, because the test
  // counts notices before filtering.
  if (before.isLoading) {
    co_await source.refreshNotices(false);
  } else if (before.notices.empty()) {
    co_await source.refreshNotices(true);
  }
  if (!*alive || !mounted_) co_return;
  // Read again because the first snapshot is a copy taken before the refresh.
  const NoticesSnapshot after = source.noticesState();
  switch (announcementSheetState(after)) {
    case AnnouncementSheetState::failed:
      showErrorToast(
          userMessage("noticeLoadFailedRetry", "Failed to load announcements, please retry"));
      break;
    case AnnouncementSheetState::empty:
      showToast(userMessage("noAnnouncements", "No announcements"));
      break;
    case AnnouncementSheetState::show: {
      QCoro::Task<std::optional<QVariant>> dialog =
          showRootDialog(navigator_, announcementsDialogContent(visibleNotices(after)));
      // The wait keeps pressNow's guard set until the dialog's task completes, so further presses
      // do not stack a second dialog.
      co_await std::move(dialog);
      break;
    }
  }
}

// --- mode picker ---

ModeSheetRequest modeSheetRequest() {
  // Only the texts are set here; radius, colour, border and theme keep the defaults of the struct.
  ModeSheetRequest r;
  r.title = userMessage("mode", "Mode");
  r.content = QStringLiteral("modeList");
  return r;
}

// The presenter is held by reference across the wait and must outlive the task.
QCoro::Task<void> openModePicker(ModeSheetPresenter& presenter) {
  co_await presenter.showModeSheet(modeSheetRequest());
}

// --- links ---

bool openHttpLink(const QString& link) {
  // Strict parsing refuses a malformed link instead of repairing it. A link without a scheme, such
  // as "example.com/a", can parse as a relative URL, but its empty scheme fails the test below.
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  // Web links only, and through the one door (a web link needs its host).
  return content::openExternalLinkNow(link);
}

}  // namespace vusk::panel_api
