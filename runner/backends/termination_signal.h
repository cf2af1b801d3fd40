#pragma once

// SIGTERM (the session's or the service manager's request to end) turned into the power
// source's termination request on the UI thread: the handler only writes a byte to a pipe that
// a socket notifier reads. The desktop session manager's request to save before it quits is a
// power-off question followed by the same request.

#include <QObject>
#include <memory>

#include "platform/power_events.h"

class QSocketNotifier;

namespace vusk::runner {

class TerminationSignal : public QObject {
  Q_OBJECT
 public:
  explicit TerminationSignal(platform::PowerEventSource& source, QObject* parent = nullptr);
  ~TerminationSignal() override;

  // Installs the SIGTERM handler (once per process; false when it cannot).
  bool install();
  // Follows the application's session manager (QGuiApplication::commitDataRequest).
  void followSessionManager();

 private:
  void drain();
  platform::PowerEventSource& source_;
  std::unique_ptr<QSocketNotifier> notifier_;
  int fds_[2] = {-1, -1};
};

}  // namespace vusk::runner
