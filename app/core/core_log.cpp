#include "core/core_log.h"

#include <QRegularExpression>
#include <algorithm>

#include "core/ipv6_probes.h"
#include "foundation/file_log_sink.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "models/enums.h"

namespace vusk {

namespace {

bool hasAny(const QString& line, std::initializer_list<const char*> needles) {
  for (const char* n : needles)
    if (line.contains(QLatin1String(n))) return true;
  return false;
}

}  // namespace

bool isNoiseCoreErrorLine(const QString& l) {
  if (hasAny(l, {"Health Check FAILED", "URL test FAILED", "generate_204",
                 "context deadline exceeded", "failed to get the second response"}))
    return true;
  if (hasAny(l, {"[TCP]", "[UDP]", "[TCP CONNECT]"}) &&
      hasAny(l, {" error: ", "dial ", "connection reset", "reset by peer", "broken pipe",
                 "use of closed network connection", "EOF", "i/o timeout", "connection refused"}))
    return true;
  if (hasAny(l, {"reset by peer", "broken pipe", "use of closed network connection", "ICMP echo",
                 "read udp 0.0.0.0:0", "batch read packet", "file already closed",
                 "bad file descriptor", "operation on non-socket", "initial rule provider"}))
    return true;
  if (l.contains(QLatin1String("[Provider]")) && l.contains(QLatin1String("pull error")))
    return true;
  if (hasAny(l, {"[GEO]", "[Smart]", "default interface lost", "configuration is removed",
                 "configuration was removed",
                 "configuration is not allowed, please set it directly on the proxy",
                 "Error downloading UI", "to host error", "[Alert from server]",
                 "failed to close the conn"}))
    return true;
  if (hasAny(l, {"[Masque]", "[OpenVPN]"}) && hasAny(l, {"device", "connection closed"}))
    return true;
  if (hasAny(l, {"Initialize PROCESS-NAME failed", "[Sniffer]", "may not have any sent data",
                 "External controller listen error", "Only one usage of each socket address",
                 "address already in use", "bind: permission denied"}))
    return true;
  if ((l.contains(QLatin1String("External controller")) &&
       l.contains(QLatin1String("Server closed"))) ||
      l.contains(QLatin1String("http: Server closed")))
    return true;
  if (l.contains(QLatin1String("add route")) && l.contains(QLatin1String("file exists")))
    return true;
  if (hasAny(l, {"Start TUN listening error", "TUN is off:"}) &&
      l.contains(QLatin1String("file exists")))
    return true;
  return false;
}

bool isTunRouteTakenByOtherVpn(const QString& p) {
  return p.contains(QLatin1String("already taken")) ||
         (p.contains(QLatin1String("TUN is off")) && p.contains(QLatin1String("another VPN")));
}

bool shouldToastCoreError(CoreErrorToastMemory& memory, const QString& line, Millis now) {
  constexpr Millis kQuiet{10000};
  if (auto it = memory.lastShown.find(line);
      it != memory.lastShown.end() && now - it->second < kQuiet)
    return false;
  if (memory.lastShown.size() > 64) {
    std::erase_if(memory.lastShown, [&](const auto& e) { return now - e.second > kQuiet; });
    if (memory.lastShown.size() > 64) memory.lastShown.clear();
  }
  memory.lastShown[line] = now;
  return true;
}

QString dialFailureKey(const DialFailure& f) { return QString::fromStdString(f.summaryText()); }

std::optional<DialFailure> parseDialFailure(const QString& line) {
  if (!line.contains(QLatin1String(" error: "))) return std::nullopt;
  static const QRegularExpression dial(QStringLiteral("dial (\\S+)"));
  const auto m = dial.match(line);
  if (!m.hasMatch()) return std::nullopt;
  DialFailure f;
  f.transport = line.contains(QLatin1String("[TCP]"))   ? DialTransport::tcp
                : line.contains(QLatin1String("[UDP]")) ? DialTransport::udp
                                                        : DialTransport::other;
  const QString outbound = m.captured(1);
  f.outbound = outbound == QLatin1String("DIRECT") ? DialOutbound::direct
               : (outbound == QLatin1String("REJECT") || outbound == QLatin1String("REJECT-DROP"))
                   ? DialOutbound::reject
                   : DialOutbound::proxy;
  const QString l = line.toLower();
  if (hasAny(l, {"operation was canceled", "context canceled"}))
    f.reason = DialReason::canceled;
  else if (hasAny(l, {"dns resolve failed", "can't resolve ip"}))
    f.reason = DialReason::dnsResolveFailed;
  else if (hasAny(l, {"connection refused", "actively refused"}))
    f.reason = DialReason::connectionRefused;
  else if (hasAny(l, {"connection reset", "reset by peer", "forcibly closed by the remote host"}))
    f.reason = DialReason::connectionReset;
  else if (hasAny(l, {"i/o timeout", "did not properly respond", "no recent network activity"}))
    f.reason = DialReason::ioTimeout;
  else if (l.contains(QLatin1String("network is unreachable")))
    f.reason = DialReason::networkUnreachable;
  else if (l.contains(QLatin1String("no route to host")))
    f.reason = DialReason::noRouteToHost;
  else if (l.contains(QLatin1String("context deadline exceeded")))
    f.reason = DialReason::deadlineExceeded;
  else
    f.reason = DialReason::other;
  return f;
}

DialFailureTally& dialFailureTally() {
  static DialFailureTally tally;
  return tally;
}

std::optional<DialFailureSnapshot> tallyDialFailure(DialFailureTally& t, const QString& line,
                                                    Millis now) {
  const auto f = parseDialFailure(line);
  if (!f) return std::nullopt;
  if (f->reason == DialReason::canceled) return std::nullopt;
  if (f->outbound == DialOutbound::direct && f->reason == DialReason::connectionRefused)
    return std::nullopt;
  if (!t.windowStart || now - *t.windowStart > DialFailureTally::kWindow) {
    t.counts.clear();
    t.windowStart = now;
  }
  t.counts[*f] += 1;
  int sum = 0;
  for (const auto& [k, n] : t.counts) sum += n;
  if (sum >= DialFailureTally::kThreshold &&
      (!t.lastReport || now - *t.lastReport >= DialFailureTally::kReportInterval)) {
    t.lastReport = now;
    DialFailureSnapshot snap = t.counts;
    t.counts.clear();
    t.windowStart = now;
    return snap;
  }
  return std::nullopt;
}

std::vector<std::pair<QString, QString>> dialFailureSummary(const DialFailureSnapshot& snapshot) {
  if (snapshot.empty()) return {};
  std::vector<std::pair<DialFailure, int>> entries(snapshot.begin(), snapshot.end());
  // Highest count first; equal counts keep the key order (stable).
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  int total = 0;
  for (const auto& e : entries) total += e.second;
  return {{QStringLiteral("dial_fail_total"), QString::number(total)},
          {QStringLiteral("dial_fail_kinds"), QString::number(entries.size())},
          {QStringLiteral("dial_fail_dominant"), dialFailureKey(entries.front().first)},
          {QStringLiteral("dial_fail_dominant_count"), QString::number(entries.front().second)}};
}

Millis nodeChangeRefetchBackoff(int attempt) {
  if (attempt < 1) return Millis(0);
  const Millis five(5 * 60 * 1000);
  const Millis value = five * (1 << std::min(attempt - 1, 4));
  return std::min(value, Millis(60 * 60 * 1000));
}

// ---------------------------------------------------------------------------------------------

NodeFailureRepull::NodeFailureRepull(Clock& clock, NodeFailureRepullHooks hooks)
    : clock_(clock), hooks_(std::move(hooks)) {}

NodeFailureRepull::~NodeFailureRepull() { *alive_ = false; }

QCoro::Task<bool> NodeFailureRepull::repullOnNodeFailure(QString reason) {
  auto alive = alive_;
  if (hooks_.isNetworkReachable) {
    const bool reachable = co_await hooks_.isNetworkReachable();
    if (!*alive) co_return false;
    if (!reachable) co_return false;
  }
  if (hooks_.flushDns) {
    try {
      hooks_.flushDns(QStringLiteral("节点连不上(") + reason + QStringLiteral(")"));
    } catch (...) {
    }
  }
  if (inFlight_) co_return false;
  const Millis now = clock_.monotonic();
  if (lastRepullAt_ && now - *lastRepullAt_ > kCountReset) repullCount_ = 0;
  if (lastRepullAt_ && now - *lastRepullAt_ < nodeChangeRefetchBackoff(repullCount_))
    co_return false;
  lastRepullAt_ = now;
  repullCount_ += 1;
  const auto minutes =
      std::chrono::duration_cast<std::chrono::minutes>(nodeChangeRefetchBackoff(repullCount_))
          .count();
  logInfo(QStringLiteral("[节点变化] 节点连不上(%1) → 重新拉订阅(第 %2 次,下次最早 %3 分钟后)")
              .arg(reason)
              .arg(repullCount_)
              .arg(minutes));
  const bool ok = co_await repullSubscriptionOnce();
  co_return ok;
}

QCoro::Task<bool> NodeFailureRepull::repullSubscriptionOnce() {
  if (inFlight_) co_return false;
  auto alive = alive_;
  inFlight_ = true;
  bool ok = true;
  try {
    if (hooks_.repull) co_await hooks_.repull();
  } catch (const std::exception& e) {
    ok = false;
    if (*alive)
      logInfo(QStringLiteral("[节点变化] 重新拉订阅失败: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    ok = false;
  }
  if (*alive) inFlight_ = false;
  co_return ok;
}

// ---------------------------------------------------------------------------------------------

CoreLogHandler::CoreLogHandler(Clock& clock, CoreLogHooks hooks, DialFailureTally* tally)
    : clock_(clock), hooks_(std::move(hooks)), tally_(tally ? tally : &dialFailureTally()) {}

QString CoreLogHandler::fileLine(const QDateTime& localTime, LogLevel level,
                                 const QString& payload) {
  const QString name =
      QString::fromUtf8(enumName(level).data(), qsizetype(enumName(level).size())).toUpper();
  return localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" [") +
         name.leftJustified(7, QLatin1Char(' ')) + QStringLiteral("] [CORE] ") + payload;
}

void CoreLogHandler::handleCoreLogEntry(const Log& entry) {
  const QString payload = QString::fromStdString(entry.payload);
  // 1. File log.
  try {
    const bool userDebug = hooks_.userLogLevelIsDebug && hooks_.userLogLevelIsDebug();
    if (entry.logLevel != LogLevel::debug || userDebug) {
      const QString line = fileLine(clock_.now().toLocalTime(), entry.logLevel, payload);
      if (hooks_.writeFileLine)
        hooks_.writeFileLine(line);
      else
        logWithCorrelationId(fileLogSinkInstance(), line);
    }
  } catch (...) {
  }
  // 2. Dial-failure bursts.
  try {
    const auto snapshot = tallyDialFailure(*tally_, payload, clock_.monotonic());
    if (snapshot) {
      const auto summary = dialFailureSummary(*snapshot);
      QString dominant, dominantCount, total;
      for (const auto& [k, v] : summary) {
        if (k == QLatin1String("dial_fail_dominant")) dominant = v;
        if (k == QLatin1String("dial_fail_dominant_count")) dominantCount = v;
        if (k == QLatin1String("dial_fail_total")) total = v;
      }
      if (dominant.contains(QLatin1String("/proxy/")) && hooks_.repullOnNodeFailure)
        hooks_.repullOnNodeFailure(QStringLiteral("成片连接失败"));
      logInfo(QStringLiteral("[dial] 窗口内拨号失败成片出现: %1 ×%2(共 %3 次),已上报")
                  .arg(dominant, dominantCount, total));
      QStringList parts;
      for (const auto& [f, n] : *snapshot)
        parts << dialFailureKey(f) + QStringLiteral("×") + QString::number(n);
      auto tags = summary;
      tags.emplace_back(QStringLiteral("detail"), dominant);
      if (hooks_.report) {
        hooks_.report(QStringLiteral("core_dial_failures"), parts.join(QLatin1Char(' ')), tags);
      } else {
        IssueTags t;
        for (const auto& e : tags) t.append(e);
        reportIssue(QStringLiteral("core_dial_failures"), parts.join(QLatin1Char(' ')), t,
                    dominant);
      }
    }
  } catch (...) {
  }
  // 3. The in-app list.
  try {
    if (hooks_.addToList) hooks_.addToList(entry);
  } catch (...) {
  }
  // 4. Error toasts.
  try {
    if (entry.logLevel != LogLevel::error) return;
    if (isNoiseCoreErrorLine(payload)) return;
    if (!shouldToastCoreError(toastMemory_, payload, clock_.monotonic())) return;
    const QString text = isTunRouteTakenByOtherVpn(payload) ? tunRouteTakenText() : payload;
    if (hooks_.showError)
      hooks_.showError(text);
    else
      showErrorToast(text);
  } catch (...) {
  }
}

}  // namespace vusk
