#include "backends/logind_power.h"

namespace vusk::runner {

bool LogindPowerBackend::listen(QDBusConnection bus) {
  if (!bus.isConnected()) return false;
  const QString path = QString::fromLatin1(kLogindPath);
  const QString iface = QString::fromLatin1(kLogindManager);
  const bool sleep = bus.connect(service_, path, iface, QStringLiteral("PrepareForSleep"), this,
                                 SLOT(onPrepareForSleep(bool)));
  const bool shutdown = bus.connect(service_, path, iface, QStringLiteral("PrepareForShutdown"),
                                    this, SLOT(onPrepareForShutdown(bool)));
  listening_ = sleep && shutdown;
  return listening_;
}

void LogindPowerBackend::onPrepareForSleep(bool start) {
  if (start)
    source_.raiseSleep();
  else
    source_.raiseWake();
}

void LogindPowerBackend::onPrepareForShutdown(bool start) {
  if (start) {
    source_.raiseSessionEndQuery(false);
    source_.raiseSessionEnd(true);
  } else {
    source_.raiseSessionEnd(false);
  }
}

}  // namespace vusk::runner
