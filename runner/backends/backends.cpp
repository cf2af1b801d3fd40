#include "backends/backends.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QQuickWindow>

#include "backends/logind_power.h"
#include "backends/power_relay.h"
#include "backends/runner_window.h"
#include "backends/screen_backend.h"
#include "backends/termination_signal.h"
#include "backends/tray_backend.h"
#include "backends/window_manager_backend.h"
#include "shell/boot/root_view.h"

namespace vusk::runner {

namespace {
QQuickWindow* rootWindow() {
  shell::RootView* view = shell::rootView();
  return view ? view->window() : nullptr;
}

bool loadNetworkInformation() {
  using Feature = QNetworkInformation::Feature;
  return QNetworkInformation::loadBackendByFeatures(Feature::Reachability) ||
         QNetworkInformation::loadDefaultBackend();
}
}  // namespace

RunnerBackends::RunnerBackends(RunnerBackendParts parts) : parts_(std::move(parts)) {
  if (!parts_.hub) parts_.hub = &platform::methodChannels();
  if (!parts_.clock) parts_.clock = &systemClock();
  if (!parts_.power) parts_.power = &platform::powerEvents();
  if (!parts_.mainWindow) parts_.mainWindow = rootWindow;
  // The process's one proxy, so the channel and the session-end reset share the desktop backend.
  if (!parts_.systemProxy) parts_.systemProxy = &platform::systemProxy();
  platform::MethodChannelHub& hub = *parts_.hub;
  window_ = std::make_unique<RunnerWindow>(*parts_.clock);
  tray_ = std::make_unique<QtTrayPlatform>();

  // Links come in through the shell's own link stream: a second start's arguments are handed
  // over by the activation listener (handActivationOver), the first start's by the client.
  registered("app links");
  connectivity_ = loadNetworkInformation();
  registered("connectivity");
  // Web-view windows, the accent colour, file choosers and the in-app web view have no
  // channel on this desktop: nothing in the client calls them over one.
  registered("web-view windows");
  registered("dynamic colour");
  registered("file selector");
  registered("in-app web view");
  // The client reads and writes platform::credentialStore() (the machine's encrypted store)
  // directly; there is nothing to bind.
  registered("secure storage");
  platform::registerSystemProxyChannel(hub, *parts_.systemProxy);
  proxyRegistered_ = true;
  registered("system proxy");
  screens_ = std::make_unique<ScreenBackend>(hub);
  screens_->registerChannel();
  registered("screen information");
  // platform::openUrl hands links to the desktop's opener (xdg-open).
  registered("URL launcher");
  windowManager_ = std::make_unique<WindowManagerBackend>(hub, *window_, parts_.mainWindow);
  windowManager_->registerChannel();
  registered("window manager");

  if (!parts_.unansweredTerminate)
    parts_.unansweredTerminate = [] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
  power_ = std::make_unique<PowerChannelRelay>(*parts_.power, hub, parts_.sessionEndReset,
                                               parts_.unansweredTerminate);
  logind_ = std::make_unique<LogindPowerBackend>(*parts_.power);
  if (parts_.listenSystemBus) logind_->listen();
  if (parts_.catchTerminationSignal) {
    termination_ = std::make_unique<TerminationSignal>(*parts_.power);
    termination_->install();
    termination_->followSessionManager();
  }
}

RunnerBackends::~RunnerBackends() {
  termination_.reset();
  logind_.reset();
  power_.reset();
  windowManager_.reset();
  screens_.reset();
  if (proxyRegistered_) parts_.hub->setHandler(platform::channels::kProxy, nullptr);
}

void RunnerBackends::registered(const std::string& name) {
  registered_.push_back(name);
  if (parts_.onRegistered) parts_.onRegistered(name);
}

std::unique_ptr<RunnerBackends> registerRunnerBackends(RunnerBackendParts parts) {
  return std::make_unique<RunnerBackends>(std::move(parts));
}

}  // namespace vusk::runner
