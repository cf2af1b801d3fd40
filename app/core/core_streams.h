#pragma once

// The long-lived streams on the running core's controller (traffic, logs and, on demand,
// memory), each reconnecting by itself; the TUN self-heal fed by the log stream; and the serial
// chain of configuration patches.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/log_level.h"

class QWebSocket;

namespace vusk {

class ControllerClient;
class PipeHttpStream;

// Where a stream connects: a websocket on ws://host:port, or GET over the core's pipe when the
// controller client talks over the pipe.
struct StreamEndpoint {
  QString host = QStringLiteral("127.0.0.1");
  int port = 0;
  QString secret;
  std::optional<QString> pipeName;  // set: the pipe route
  static StreamEndpoint of(const ControllerClient& client);
};

// One stream of JSON objects (one per websocket message, or one per line of the pipe body).
// A good message resets the attempt count; each ended or failed connection adds one and
// reconnects after min(count, 5) s; above 10 failures the stream closes.
class ControllerStream {
 public:
  using OnMessage = std::function<void(const QJsonObject&)>;
  using OnClosed = std::function<void()>;
  static constexpr int kMaxAttempts = 10;

  ControllerStream(Clock& clock, StreamEndpoint endpoint, QString pathAndQuery, OnMessage onMessage,
                   OnClosed onClosed = {});
  ~ControllerStream();
  ControllerStream(const ControllerStream&) = delete;
  ControllerStream& operator=(const ControllerStream&) = delete;

  void listen();
  // Stops for good: the retry timer, the connection and the websocket go.
  void cancel();
  bool cancelled() const { return cancelled_; }
  bool closed() const { return closed_; }
  int attempts() const { return attempts_; }
  int connectionsOpened() const { return connects_; }
  const QString& path() const { return path_; }
  const std::optional<QString>& lastError() const { return lastError_; }

 private:
  void connect();
  void handleMessage(const QByteArray& text);
  void connectionEnded(const std::optional<QString>& error);
  void dropConnection();

  Clock& clock_;
  StreamEndpoint endpoint_;
  QString path_;
  OnMessage onMessage_;
  OnClosed onClosed_;
  std::unique_ptr<QWebSocket> socket_;
  std::unique_ptr<PipeHttpStream> pipe_;
  QByteArray lineBuffer_;
  std::optional<Clock::TimerId> retry_;
  int attempts_ = 0;
  int connects_ = 0;
  bool cancelled_ = false;
  bool closed_ = false;
  bool ended_ = false;  // the current connection has reported its end
  std::optional<QString> lastError_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct CoreTrafficSample {
  double up = 0;
  double down = 0;
  std::optional<double> upTotal;
  std::optional<double> downTotal;
};
CoreTrafficSample trafficSampleFromJson(const QJsonObject& o);
struct CoreLogEvent {
  QString level = QStringLiteral("info");
  QString payload;
};
CoreLogEvent coreLogEventFromJson(const QJsonObject& o);

// The TUN self-heal on core log payloads.
struct TunSelfHealHooks {
  // TUN is in use and the listener is active.
  std::function<bool()> active;
  // The full re-apply of the core's configuration.
  std::function<void()> fullReapply;
  std::function<void(const QString& type, const QString& message)> report;
  std::function<void()> disconnectQuietly;
};
class TunSelfHeal {
 public:
  static constexpr int kMaxReapplies = 3;
  TunSelfHeal(Clock& clock, TunSelfHealHooks hooks) : clock_(clock), hooks_(std::move(hooks)) {}
  void onLogPayload(const QString& payload);
  int count() const { return count_; }

 private:
  Clock& clock_;
  TunSelfHealHooks hooks_;
  int count_ = 0;
  std::optional<Millis> last_;
};

// The three streams of one core: traffic (its end restarts all three 3 s later), logs, and
// memory on demand.
struct CoreStreamHooks {
  // The running core's controller client, null without a core instance.
  std::function<ControllerClient*()> client;
  std::function<void(const CoreTrafficSample&)> onTraffic;
  std::function<void(const QJsonObject&)> onMemory;
  // Every log event (the TUN self-heal check runs first).
  std::function<void(const CoreLogEvent&)> onLogEvent;
  // The controller-event hub: {"type": "log", "data": {"LogLevel", "Payload"}}, only while
  // forwarding is on.
  std::function<void(const QJsonObject&)> postEvent;
  // The app's log-level setting is debug.
  std::function<bool()> appLogLevelIsDebug;
};

class CoreStreams {
 public:
  static constexpr Millis kRestartDelay{3000};
  static constexpr Millis kMemoryIdle{10000};

  CoreStreams(Clock& clock, CoreStreamHooks hooks, TunSelfHeal* selfHeal = nullptr);
  ~CoreStreams();

  void restartStreams();
  void scheduleStreamRestart();
  // level: "debug" or none (the app setting decides).
  void startCoreLogStream(std::optional<QString> level = std::nullopt);
  // The log-level setting changed: restarts the log stream only when the level text changes.
  void onLogLevelSettingChanged();
  // The core's log level changed: an open log stream whose level text is not the one for
  // `level` ("debug" for debug, "info" for every other level) is cancelled and reopened at it;
  // without an open stream nothing happens.
  void switchCoreLogStreamLevel(LogLevel level);
  // Opens the memory stream when needed and notes the request.
  void requestMemory();
  void cancelAll();
  void setForwardCoreLogs(bool on) { forward_ = on; }

  const std::optional<CoreTrafficSample>& lastTraffic() const { return lastTraffic_; }
  const std::optional<QJsonObject>& lastMemory() const { return lastMemory_; }
  const QString& logLevel() const { return logLevel_; }
  ControllerStream* trafficStream() const { return traffic_.get(); }
  ControllerStream* logStream() const { return logs_.get(); }
  ControllerStream* memoryStream() const { return memory_.get(); }
  int restarts() const { return restarts_; }

 private:
  QString levelFor(std::optional<QString> level) const;
  void reopenLogStreamAt(const QString& level);

  Clock& clock_;
  CoreStreamHooks hooks_;
  TunSelfHeal* selfHeal_;
  std::optional<StreamEndpoint> endpoint_;
  std::unique_ptr<ControllerStream> traffic_, logs_, memory_;
  // Streams ended from another stream's callback, dropped on the loop's next turn.
  std::vector<std::unique_ptr<ControllerStream>> retired_;
  std::optional<CoreTrafficSample> lastTraffic_;
  std::optional<Millis> lastTrafficAt_;
  std::optional<QJsonObject> lastMemory_;
  std::optional<Millis> memoryAskedAt_;
  QString logLevel_ = QStringLiteral("info");
  bool forward_ = false;
  std::optional<Clock::TimerId> restartTimer_;
  int restarts_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The running instance's configuration map with every key of the patch set.
QJsonObject mergeIntoInstanceConfig(const QJsonObject& config, const QJsonObject& patch);
// The stored TUN block (when it is a map), then the patch's keys, then "enable" = flag.
QJsonObject tunBlockWithEnable(const QJsonValue& stored, const QJsonObject& patch, bool enable);

}  // namespace vusk
