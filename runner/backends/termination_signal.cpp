/*
 * Carries SIGTERM out of the signal handler into Qt's event loop. install opens a socket pair,
 * watches one end with a notifier and publishes the other in a process-wide atomic that the
 * handler writes to; drain then runs from the loop and raises the request. followSessionManager
 * reaches the same power source without the sockets.
 */
#include "backends/termination_signal.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>

namespace vusk::runner {

namespace {
std::atomic<int> writeEnd{-1};

void onTerminate(int) {
  const int fd = writeEnd.load();
  if (fd < 0) return;
  const char byte = 1;
  // Nothing else is safe here; a full pipe already holds a request.
  [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
}
}  // namespace

TerminationSignal::TerminationSignal(platform::PowerEventSource& source, QObject* parent)
    : QObject(parent), source_(source) {}

TerminationSignal::~TerminationSignal() {
  if (fds_[1] >= 0) {
    // The handler goes first, then its descriptor, then the sockets; closing earlier would let a
    // signal write to a closed or reused descriptor.
    std::signal(SIGTERM, SIG_DFL);
    writeEnd.store(-1);
  }
  notifier_.reset();
  for (int& fd : fds_)
    if (fd >= 0) ::close(fd);
}

bool TerminationSignal::install() {
  if (fds_[0] >= 0) return true;
  if (writeEnd.load() >= 0) return false;  // another instance holds the handler
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) {
    fds_[0] = fds_[1] = -1;
    return false;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
  // Published before sigaction, so the first signal already finds a descriptor.
  writeEnd.store(fds_[1]);
  struct sigaction action = {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void TerminationSignal::drain() {
  char buffer[64];
  bool any = false;
  while (::read(fds_[0], buffer, sizeof buffer) > 0) any = true;
  // Signals that pile up are merged: three bytes read in one pass raise a single request.
  if (any) source_.raiseTerminateRequest();
}

void TerminationSignal::followSessionManager() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
    source_.raiseSessionEndQuery(false);
    source_.raiseTerminateRequest();
  });
}

}  // namespace vusk::runner
