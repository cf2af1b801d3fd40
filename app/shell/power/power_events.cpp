/*
 * Turns platform power, terminate and application-state events into calls on the recovery, the
 * quit requests and the lifecycle hooks. A recorded power-off time later decides which source a
 * terminate request is given. Terminate calls are answered first and then handled from a timer,
 * while application states are mapped to the panel layer's and passed to the observer. Several
 * callbacks hold plain references, so the objects they name have to outlive them.
 */
#include "shell/power/power_events.h"

#include <QGuiApplication>

#include "core/wake_recovery.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/serial_chain.h"
#include "panel/panel_startup.h"
#include "platform/method_channel.h"

namespace vusk::shell {

namespace {

// Runs a task nobody waits for; its failure is dropped here because there is no caller to receive
// it.
CorrelatedTask<void> runUnawaited(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
}

// Developer-console lines, kept out of the log file.
void consoleLine(const QString& text) {
  if (AppLogger* app = installedAppLogger()) {
    app->console().consoleInfo(text);
    return;
  }
  processLogger().info(text);
}

}  // namespace

bool PowerEventListener::poweredOffRecently() const {
  if (!lastPowerOffAt_) return false;
  // With a power-off at 12:00:00.000, a check at 12:00:59.999 gives 59,999 ms and counts as
  // recent; one at 12:01:00.000 does not.
  return lastPowerOffAt_->msecsTo(clock_.now()) < kPowerOffRecent.count();
}

PowerEventListener& processPowerEvents() {
  static PowerEventListener listener(systemClock());
  return listener;
}

void listenPowerChannel(PowerEventListener& listener, WakeRecovery& recovery,
                        platform::MethodChannelHub& hub) {
  if (listener.registered_) return;
  // Set before binding, and kept on the listener rather than the recovery, so a second recovery is
  // not bound to the same listener.
  listener.registered_ = true;
  // The recovery is the channel's one handler; it hands the power-off back here.
  recovery.bindPowerChannel(hub, [&listener] { listener.recordPowerOff(); });
}

QuitSource terminateQuitSource(const PowerEventListener& listener) {
  return listener.poweredOffRecently() ? QuitSource::shutdown : QuitSource::appTerminate;
}

QCoro::Task<void> quitOnTerminate(const PowerEventListener& listener, QuitRequests& quit) {
  // The source is taken when the request arrives, not when the quit gets to it.
  const QuitSource source = terminateQuitSource(listener);
  QCoro::Task<void> quitting = quit.requestQuit(source);
  co_await std::move(quitting);
}

TerminateChannel::Listener terminateQuitListener(const PowerEventListener& listener,
                                                 QuitRequests& quit) {
  // Both objects are captured by reference and must live as long as the listener stays registered.
  return [&listener, &quit] { return quitOnTerminate(listener, quit); };
}

TerminateChannel::~TerminateChannel() {
  *alive_ = false;
  // The handler captures this channel, so it is taken off the hub here. The hub therefore has to
  // outlive a channel bound to it.
  if (hub_) hub_->setHandler(kWindowExtChannel, nullptr);
}

int TerminateChannel::addListener(Listener listener) {
  const int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void TerminateChannel::removeListener(int id) { listeners_.erase(id); }

void TerminateChannel::bind(platform::MethodChannelHub& hub) {
  hub_ = &hub;
  // A weak reference expires with the channel, and is tested both when a call arrives and again
  // when the timer fires, as the channel may go away in between.
  std::weak_ptr<bool> alive = alive_;
  hub.setHandler(kWindowExtChannel, [this, alive](const std::string& method, const nlohmann::json&,
                                                  platform::MethodReply reply) {
    // Answered before anything else, so the platform side never waits for the listeners or for the
    // quit they start.
    reply(platform::MethodResult::success());
    if (alive.expired()) return;
    clock_.schedule(Millis(0), [this, alive, method] {
      if (alive.expired()) return;
      runUnawaited(onShouldTerminateCall(method));
    });
  });
}

QCoro::Task<void> TerminateChannel::onShouldTerminateCall(std::string method) {
  if (method != "shouldTerminate") co_return;
  // A listener may leave the list while another one runs.
  std::vector<Listener> told;
  // The copy is in id order, which is the order of adding. A listener removed during the round is
  // still told in this round. They run one after another, each awaited before the next.
  for (const auto& [id, l] : listeners_) told.push_back(l);
  for (auto& l : told) {
    if (!l) continue;
    QCoro::Task<void> answer = l();
    co_await std::move(answer);
  }
}

QString appLifecycleStateName(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed:
      return QStringLiteral("resumed");
    case AppLifecycleState::inactive:
      return QStringLiteral("inactive");
    case AppLifecycleState::hidden:
      return QStringLiteral("hidden");
    case AppLifecycleState::paused:
      return QStringLiteral("paused");
  }
  return QString();
}

AppLifecycleState appLifecycleStateOf(int qtApplicationState) {
  switch (static_cast<Qt::ApplicationState>(qtApplicationState)) {
    case Qt::ApplicationActive:
      return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
      return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
      return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
      return AppLifecycleState::paused;
  }
  // A value outside the four known states is treated as inactive.
  return AppLifecycleState::inactive;
}

void AppLifecycleObserver::handleAppLifecycleChange(AppLifecycleState state) {
  if (hooks_.log) hooks_.log(QStringLiteral("[lifecycle] ") + appLifecycleStateName(state));
  // Hidden neither saves nor starts the background time; only paused and inactive do.
  if (state == AppLifecycleState::paused || state == AppLifecycleState::inactive) {
    if (hooks_.savePreferences) hooks_.savePreferences();
    // The first of several background states counts.
    if (!backgroundSince_) backgroundSince_ = clock_.monotonic();
  }
  if (state == AppLifecycleState::resumed || state == AppLifecycleState::hidden) {
    if (hooks_.resumeRendering) hooks_.resumeRendering();
  }
  if (state != AppLifecycleState::resumed) return;
  // Taken and cleared in one step, so a second resumed in a row finds no start time and does not
  // probe again.
  const std::optional<Millis> since = std::exchange(backgroundSince_, std::nullopt);
  // Inactive at 10,000 ms, paused at 12,000 ms and resumed at 40,000 ms gives 30,000 ms, just
  // enough to probe. Counted from the pause it would be 28,000 ms and too short.
  if (since && clock_.monotonic() - *since >= kReprobeAfter && hooks_.reprobeProvidersAfterWake)
    hooks_.reprobeProvidersAfterWake();
  // Asked for on every return to resumed, however short the stay; the 600,000 ms passed along is
  // the greatest age, ten minutes.
  if (hooks_.autoRefreshRemoteConfig)
    hooks_.autoRefreshRemoteConfig(kRemoteConfigMaxAge, QStringLiteral("回到前台"));
}

QMetaObject::Connection connectAppLifecycle(QGuiApplication& app, AppLifecycleObserver& observer) {
  // The application is the context, so the connection lasts as long as it does unless the returned
  // handle is disconnected; the observer must live until then.
  return QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app,
                          [&observer](Qt::ApplicationState s) {
                            observer.handleAppLifecycleChange(appLifecycleStateOf(s));
                          });
}

QCoro::Task<void> warmUpInitialization(board::InitializationNotifier& initialization) {
  try {
    QCoro::Task<void> starting = initialization.initializePanelConnection();
    co_await std::move(starting);
  } catch (...) {
    // The failure ends here, so a caller awaiting the warm-up sees it finish normally either way.
    consoleLine(QStringLiteral("[Application] 预热初始化失败: ") +
                exceptionText(std::current_exception()));
  }
}

}  // namespace vusk::shell
