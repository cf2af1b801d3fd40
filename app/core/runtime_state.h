#pragma once

// The connection code's live figures around the runtime state: the in-app log list fed by the
// core's log stream (through the message bus), the bootstrap-core decision and its attempt
// record, and the removal of a profile's stored data.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "models/app_state.h"

namespace vusk {

// A log message's data map as a log entry, stamped with `receivedAt` (a "dateTime" in the
// message is not used). A missing "LogLevel" gives app; an unknown one gives none (dropped).
std::optional<Log> logFromMessage(const Json& data, const QString& receivedAt);

// Adds the entry to the in-app log list after the current synchronous work (the list keeps the
// last 500).
void appendLogEntry(state::Container& container, Log log);

// The bus between the core's streams and the app: maps put on it are dispatched in order of
// arrival; only "log" messages reach the registered log handlers.
class CoreMessageBus : public QObject {
  Q_OBJECT
 public:
  using LogHandler = std::function<void(const Log&)>;
  // Each handler gets an id for its removal.
  int addLogListener(LogHandler handler);
  void removeLogListener(int id);
  void add(const Json& message);
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  void dispatch(const Json& message);
  std::vector<std::pair<int, LogHandler>> listeners_;
  int nextId_ = 1;
};
CoreMessageBus& coreMessageBus();

// Not signed in to a profile and not connected: the core may run with the built-in API
// proxy only.
bool needsBootstrapCore(state::Container& container);
inline const QString kBootstrapAttemptKey = QStringLiteral("bootstrap_core_attempt_v1");
// "<version>#<attempt>#<text>", or "" for an empty text.
void recordBootstrapAttempt(SharedPreferences& prefs, const QString& appVersion, int attempt,
                            const QString& text);

// A profile id that may name files: 1 to 64 characters of letters, digits, "-" and "_".
bool isSafeProfileId(const QString& id);
// Removes "<profilesDir>/<id>.yaml" and "<profilesDir>/providers/<id>" in a worker thread;
// failures there are ignored. An id of another form removes nothing and throws
// std::invalid_argument, so no outside text can steer the recursive delete.
QCoro::Task<void> deleteProfileData(QString profilesDir, QString profileId,
                                    std::function<void(const QString&)> removeFavorites = {});

}  // namespace vusk
