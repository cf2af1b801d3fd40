#include "core/core_process_support.h"

#include <QRegularExpression>

#include "foundation/file_log_sink.h"
#include "foundation/logger.h"
#include "platform/core_environment.h"

namespace vusk {

std::vector<std::pair<QString, QString>> clearedCoreEnvironment() {
  std::vector<std::pair<QString, QString>> out;
  for (const char* n : platform::coreControlEnvironment)
    out.emplace_back(QString::fromLatin1(n), QString());
  return out;
}

const QStringList& clearedProxyVariables() {
  static const QStringList names = {QStringLiteral("http_proxy"), QStringLiteral("https_proxy"),
                                    QStringLiteral("all_proxy"),  QStringLiteral("no_proxy"),
                                    QStringLiteral("HTTP_PROXY"), QStringLiteral("HTTPS_PROXY"),
                                    QStringLiteral("ALL_PROXY"),  QStringLiteral("NO_PROXY")};
  return names;
}

std::map<std::string, std::optional<std::string>> userCoreEnvironment(
    const std::optional<QString>& pipeSddl) {
  std::map<std::string, std::optional<std::string>> env;
  for (const auto& [k, v] : clearedCoreEnvironment()) env[k.toStdString()] = v.toStdString();
  for (const auto& k : clearedProxyVariables()) env[k.toStdString()] = std::string();
  if (pipeSddl) env["LISTEN_NAMEDPIPE_SDDL"] = pipeSddl->toStdString();
  return env;
}

StartBudgetSplit splitStartBudget(std::optional<Millis> budget) {
  using namespace std::chrono_literals;
  if (!budget) return {20000ms, 15000ms};
  const Millis b = *budget;
  if (b <= 5000ms) return {5000ms, std::nullopt};
  const Millis rest = b - 5000ms;
  if (rest < 2000ms) return {std::min<Millis>(20000ms, b), std::nullopt};
  const Millis test = std::min<Millis>(15000ms, rest);
  Millis readiness = std::min<Millis>(20000ms, b - test);
  if (readiness < 5000ms) readiness = 5000ms;
  return {readiness, test};
}

namespace {

const QRegularExpression& listenFailurePattern() {
  static const QRegularExpression re(
      QStringLiteral("External controller(?: (?!pipe\\b)\\w+)? listen error|"
                     "Start Mixed\\(http\\+socks\\) server error|inbound: mixed inbound: listen |"
                     "external controller is off: external-controller(?!-pipe)|"
                     "controller: external-controller: listen "),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression& mixedPortPattern() {
  static const QRegularExpression re(
      QStringLiteral("Start Mixed\\(http\\+socks\\) server error|inbound: mixed inbound: listen "),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

}  // namespace

bool matchesListenFailure(const QString& line) {
  return listenFailurePattern().match(line).hasMatch();
}
bool matchesMixedPortFailure(const QString& line) {
  return mixedPortPattern().match(line).hasMatch();
}

std::optional<QString> lastListenErrorLine(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList lines = t.split(u'\n');
  for (auto it = lines.crbegin(); it != lines.crend(); ++it)
    if (matchesMixedPortFailure(*it)) return it->trimmed();
  return std::nullopt;
}

void CoreOutputCapture::reset() {
  kept_.clear();
  bytes_ = 0;
  lines_ = 0;
  firstOutputAt_.reset();
  failureLine_.reset();
  done_ = false;
}

void CoreOutputCapture::chunk(qint64 bytes, Millis now) {
  if (bytes <= 0) return;
  bytes_ += bytes;
  if (!firstOutputAt_) firstOutputAt_ = now;
}

void CoreOutputCapture::line(const QString& text) {
  ++lines_;
  if (!failureLine_ && matchesListenFailure(text)) failureLine_ = text.trimmed();
  kept_.push_back(text);
  while (kept_.size() > static_cast<std::size_t>(kKeptLines)) kept_.pop_front();
  if (onLine_) onLine_(text);
}

QString processOutputTail(const CoreOutputCapture& out, const CoreOutputCapture& err) {
  QStringList lines;
  for (const auto* c : {&out, &err})
    for (const auto& l : c->keptLines())
      if (!l.trimmed().isEmpty()) lines << l;
  if (lines.isEmpty()) return QString();
  return u'\n' + lines.join(u'\n');
}

QString osErrorSuffix(int osErrorCode) {
  if (osErrorCode == 0) return QString();
  return QStringLiteral(" [os_error=") + QString::number(osErrorCode) + u']';
}

std::vector<std::pair<QString, QString>> coreDiagnostics(const CoreExitReport& r) {
  return {
      {QStringLiteral("core_exit_code"),
       r.exitCode ? QString::number(*r.exitCode) : QStringLiteral("alive")},
      {QStringLiteral("core_alive_at_failure"),
       r.aliveAtFailure ? QStringLiteral("true") : QStringLiteral("false")},
      {QStringLiteral("core_ms_elapsed"), QString::number(r.msElapsed)},
      {QStringLiteral("core_ms_to_first_output"),
       r.msToFirstOutput ? QString::number(*r.msToFirstOutput) : QStringLiteral("never")},
      {QStringLiteral("core_stdout_bytes"), QString::number(r.stdoutBytes)},
      {QStringLiteral("core_stderr_bytes"), QString::number(r.stderrBytes)},
      {QStringLiteral("core_stdout_lines"), QString::number(r.stdoutLines)},
      {QStringLiteral("core_probe_attempts"), QString::number(r.probeAttempts)},
      {QStringLiteral("core_last_probe_error"), r.lastProbeError},
  };
}

QMap<QString, QString> coreDiagnosticsMap(const CoreExitReport& report) {
  QMap<QString, QString> m;
  for (const auto& [k, v] : coreDiagnostics(report)) m.insert(k, v);
  return m;
}

namespace {

std::function<void(const QString&, const QString&)>& outputSink() {
  static std::function<void(const QString&, const QString&)> sink;
  return sink;
}
bool g_outputLogging = false;

}  // namespace

void logCoreOutputLine(const QString& stream, const QString& line) {
  const QString text =
      fileTimeText(loggingClock().now().toLocalTime()) + QStringLiteral(" [") +
      (stream == u"stderr" ? QStringLiteral("CORE-ERR") : QStringLiteral("CORE-OUT")) +
      QStringLiteral("] ") + line;
  // The correlation entry appends the run's id; the sink redacts before anything is stored.
  logWithCorrelationId(fileLogSinkInstance(), text);
}

void setCoreOutputSink(std::function<void(const QString& stream, const QString& line)> sink) {
  outputSink() = std::move(sink);
}
void setCoreOutputLogging(bool on) { g_outputLogging = on; }
bool coreOutputLogging() { return g_outputLogging; }

void CoreOutputLogCap::log(const QString& stream, const QString& line) {
  if (!g_outputLogging || line.trimmed().isEmpty()) return;
  if (counter_ > kMaxLines) return;
  const QString text =
      counter_ < kMaxLines ? line : QStringLiteral("…(内核输出超过 300 行,后续不再落盘)");
  ++counter_;
  try {
    if (outputSink())
      outputSink()(stream, text);
    else
      logCoreOutputLine(stream, text);
  } catch (...) {
  }
}

}  // namespace vusk
