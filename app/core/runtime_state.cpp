/*
 * Feeds the in-app log from core messages and handles a few stored records around the connection.
 * A message put on the bus is queued, dispatched from the event loop, parsed into a Log and passed
 * to the registered handlers; appendLogEntry then queues its state change in the same way. Both
 * queues preserve order, and neither runs its work inside the caller's stack.
 */
#include "core/runtime_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <stdexcept>
#include <thread>

#include "foundation/app_directories.h"
#include "foundation/logger.h"
#include "foundation/serial_chain.h"
#include "state/app_holders.h"

namespace vusk {

std::optional<Log> logFromMessage(const Json& data, const QString& receivedAt) {
  Log log;
  log.dateTime = receivedAt.toStdString();
  if (!data.is_object()) return std::nullopt;
  auto level = data.find("LogLevel");
  if (level != data.end()) {
    // A level that is present but not text drops the entry, like an unknown name; only an absent
    // level falls back to app.
    if (!level->is_string()) return std::nullopt;
    const auto parsed = enumFromName<LogLevel>(level->get<std::string>());
    if (!parsed) return std::nullopt;
    log.logLevel = *parsed;
  } else {
    log.logLevel = LogLevel::app;
  }
  auto payload = data.find("Payload");
  // An absent or non-text payload leaves the entry's default in place and does not drop it.
  if (payload != data.end() && payload->is_string()) log.payload = payload->get<std::string>();
  return log;
}

void appendLogEntry(state::Container& container, Log log) {
  // The container is the context object, so the change runs on its thread and Qt discards it if
  // the container is destroyed first.
  QMetaObject::invokeMethod(
      &container,
      [&container, log = std::move(log)] {
        updateRuntimeState(container, [&log](const AppState& s) {
          AppState next = s;
          next.logs = s.logs.added(log);
          return next;
        });
      },
      Qt::QueuedConnection);
}

int CoreMessageBus::addLogListener(LogHandler handler) {
  // The stored id and the returned one are the same: the first handler is stored as 1 and gets 1,
  // then the counter moves to 2. Removed ids are not handed out again.
  listeners_.emplace_back(nextId_, std::move(handler));
  return nextId_++;
}

void CoreMessageBus::removeLogListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void CoreMessageBus::add(const Json& message) {
  // Dispatched from the event loop, in order of arrival, like a stream.
  QMetaObject::invokeMethod(
      this, [this, message] { dispatch(message); }, Qt::QueuedConnection);
}

void CoreMessageBus::dispatch(const Json& message) {
  if (!message.is_object() || message.empty()) return;
  auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return;
  const auto kind = enumFromName<AppMessageType>(type->get<std::string>());
  if (!kind || *kind != AppMessageType::log) return;
  auto data = message.find("data");
  // A log message without "data" is read as an empty object and gives an entry at app level. The
  // time is that of dispatch, not of add.
  const auto log =
      logFromMessage(data != message.end() ? *data : Json::object(), currentTimeText());
  if (!log) return;
  // Handlers run over a copy, so one may add or remove listeners during the call. A handler
  // removed meanwhile still gets this message.
  const auto listeners = listeners_;
  for (const auto& [id, handler] : listeners) handler(*log);
}

CoreMessageBus& coreMessageBus() {
  // Never deleted, so the bus remains usable while other static objects are destroyed at exit.
  static CoreMessageBus* bus = new CoreMessageBus;
  return *bus;
}

bool needsBootstrapCore(state::Container& container) {
  // Either a current profile or a run time is enough to rule the bootstrap core out.
  return !container.read(holders::currentProfileProvider) &&
         !container.read(holders::runTimeProvider);
}

void recordBootstrapAttempt(SharedPreferences& prefs, const QString& appVersion, int attempt,
                            const QString& text) {
  prefs.setString(
      kBootstrapAttemptKey,
      text.isEmpty() ? QString() : appVersion + u'#' + QString::number(attempt) + u'#' + text);
}

bool isSafeProfileId(const QString& id) {
  static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return form.match(id).hasMatch();
}

QCoro::Task<void> deleteProfileData(QString profilesDir, QString profileId,
                                    std::function<void(const QString&)> removeFavorites) {
  // The check comes before any removal, so a refused id leaves the favorites untouched too. The
  // exception reaches the caller when it awaits the task.
  if (!isSafeProfileId(profileId)) {
    appLog(QStringLiteral("[profile] refused to delete data of a malformed profile id"));
    throw std::invalid_argument("malformed profile id");
  }
  if (removeFavorites) removeFavorites(profileId);
  // The id "ab12" gives "ab12.yaml" and "providers/ab12" under the profiles directory.
  const QString file = QDir(profilesDir).filePath(profileId + QStringLiteral(".yaml"));
  const QString providers = QDir(profilesDir).filePath(QStringLiteral("providers/") + profileId);
  QCoro::Task<void> deleting = deleteProfileFiles(std::filesystem::path(file.toStdString()),
                                                  std::filesystem::path(providers.toStdString()));
  co_await std::move(deleting);
}

}  // namespace vusk
