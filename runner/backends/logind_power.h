#pragma once

// Sleep and shut-down from systemd-logind on the system bus: PrepareForSleep(true) is the way
// to sleep and (false) the wake; PrepareForShutdown(true) is a power-off that goes ahead (asked
// about, then ended) and (false) one that was called off. Without a system bus nothing is
// heard.

#include <QDBusConnection>
#include <QObject>

#include "platform/power_events.h"

namespace vusk::runner {

inline constexpr const char* kLogindService = "org.freedesktop.login1";
inline constexpr const char* kLogindPath = "/org/freedesktop/login1";
inline constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

class LogindPowerBackend : public QObject {
  Q_OBJECT
 public:
  explicit LogindPowerBackend(platform::PowerEventSource& source, QObject* parent = nullptr)
      : QObject(parent), source_(source) {}

  // Listens on `bus` (the system bus unless given); false when the bus is not connected or
  // the signals cannot be joined.
  bool listen(QDBusConnection bus = QDBusConnection::systemBus());
  bool listening() const { return listening_; }
  // Signals from any sender are taken when `service` is empty (a test bus has no logind).
  void setService(QString service) { service_ = std::move(service); }

 public Q_SLOTS:
  void onPrepareForSleep(bool start);
  void onPrepareForShutdown(bool start);

 private:
  platform::PowerEventSource& source_;
  QString service_ = QString::fromLatin1(kLogindService);
  bool listening_ = false;
};

}  // namespace vusk::runner
