/*
 * Reports functional failures and audits certificates, as two separate halves. For a failure,
 * reportIssue checks the enabled flag, the sampling draw and the throttle, in that order, then
 * starts sendIssueReport, which builds the event and gives it to the client. The free functions
 * forward to one process-wide reporter, created on first use. For a certificate, CertificateAudit
 * classifies it, derives a key from channel and reason, and passes each new key to its sink.
 */
#include "foundation/issue_reports.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <memory>
#include <stdexcept>

#include "foundation/file_log_sink.h"
#include "foundation/redaction.h"

namespace vusk {

// A repeated key keeps its place in the list and takes the new value, so keys stay unique as long
// as tags are added here.
void IssueEventScope::setTag(const QString& key, const QString& value) {
  for (auto& [k, v] : tags) {
    if (k == key) {
      v = value;
      return;
    }
  }
  tags.append({key, value});
}

std::optional<double> IssueReporter::sampleRate(const QString& type) {
  static const QMap<QString, double> rates = {{"core_dial_failures", 0.1},
                                              {"android_connected_no_internet", 0.2},
                                              {"subscription_import_failed", 0.3},
                                              {"uncaught_network_error", 0.2},
                                              {"core_exited_by_system", 0.1}};
  auto it = rates.constFind(type);
  // A type without a rate is not sampled: reportIssue lets it go on to the throttle.
  if (it == rates.constEnd()) return std::nullopt;
  return *it;
}

IssueReporter::IssueReporter(Clock& clock, CrashReporter* client, std::function<double()> uniform01,
                             std::function<std::optional<QByteArray>()> logTail)
    : clock_(clock),
      client_(client),
      uniform01_(std::move(uniform01)),
      logTail_(std::move(logTail)) {
  // Empty callables are replaced here, so later code calls both without a check.
  if (!uniform01_) uniform01_ = [] { return QRandomGenerator::global()->generateDouble(); };
  if (!logTail_) logTail_ = [] { return readLogTailForReport(); };
}

void IssueReporter::reportIssue(const QString& type, const std::optional<QString>& message,
                                const std::optional<IssueTags>& tags,
                                const std::optional<QString>& groupingText) {
  try {
    if (!enabled_) return;
    if (const auto rate = sampleRate(type)) {
      // At a rate of 0.1 a draw of 0.05 goes on and 0.1 is dropped. A dropped draw returns before
      // the throttle records anything, so it does not hold back the next report.
      if (uniform01_() >= *rate) return;
    }
    // The raw message is used, so texts that differ only in a number are throttled apart although
    // they share a grouping key. A missing message and an empty one count as the same.
    const QString key = type + u'|' + message.value_or(QString());
    const Millis now = clock_.monotonic();
    auto it = lastSent_.constFind(key);
    // A suppressed report does not renew the time: after one sent at 0 s, a repeat at 299 s is
    // dropped and one at 300 s passes.
    if (it != lastSent_.constEnd() && now - *it < kThrottle) return;
    // Recorded before the send starts: an identical report during the send is suppressed.
    lastSent_.insert(key, now);
    // Started, not awaited.
    sendIssueReport(type, message, tags, groupingText);
  } catch (...) {
  }
}

QString issueGroupingKey(const std::optional<QString>& text) {
  static const QRegularExpression digits(QStringLiteral("\\d+"));
  // Redaction comes first, so it sees the digits before they turn into "#". If it changes nothing,
  // "retry 12 of 30" becomes "retry # of #", and reports differing only in counts fall into one
  // group.
  QString out = redactIssueText(text);
  out.replace(digits, QStringLiteral("#"));
  out = out.trimmed();
  if (out.size() > 80) out = out.left(80);
  return out;
}

// Parameters are taken by value because reportIssue does not wait: the coroutine may outlive the
// caller's arguments and needs its own copies.
QCoro::Task<void> IssueReporter::sendIssueReport(QString type, std::optional<QString> message,
                                                 std::optional<IssueTags> tags,
                                                 std::optional<QString> groupingText) {
  try {
    if (!client_) co_return;
    std::optional<QByteArray> attachment;
    try {
      // A failing log read costs only the attachment; the report is still sent.
      attachment = logTail_();
    } catch (...) {
      attachment.reset();
    }
    const QString title = message ? type + QStringLiteral(": ") + *message : type;
    // The grouping text, when given, replaces the message here but not in the title.
    const QString grouping = issueGroupingKey(groupingText ? groupingText : message);
    // Captures copies, so the callback does not depend on this frame when the client runs it.
    auto configure = [type, grouping, tags, attachment](IssueEventScope& scope) {
      scope.fingerprint = QStringList{type, grouping};
      scope.setTag(QStringLiteral("issue_type"), type);
      scope.setTag(QStringLiteral("kind"), QStringLiteral("functional"));
      if (tags) {
        // Set after the built-in tags, so a caller's "issue_type" or "kind" would replace them.
        // The length is measured before redaction, and a value of 65 characters is replaced whole,
        // not cut.
        for (const auto& [key, value] : *tags) {
          // Tag values leave the device: they pass the same redaction as the grouping text.
          scope.setTag(key,
                       value.size() > 64 ? QStringLiteral("oversized") : redactIssueText(value));
        }
      }
      if (attachment) {
        // Turns "vusk.log" into "vusk_log", giving the context key "attachment_vusk_log".
        static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]+"));
        QString name = QStringLiteral("vusk.log");
        name.replace(other, QStringLiteral("_"));
        scope.contexts.insert(QStringLiteral("attachment_") + name,
                              QVariantMap{{QStringLiteral("text"), QString::fromUtf8(*attachment)},
                                          {QStringLiteral("bytes"), attachment->size()}});
      }
    };
    // Awaited inside the try block, so a failure during the send also ends here.
    co_await client_->captureMessage(title, configure);
  } catch (...) {
  }
}

namespace {
std::unique_ptr<IssueReporter>& reporterSlot() {
  static std::unique_ptr<IssueReporter> slot;
  return slot;
}
}  // namespace

IssueReporter& issueReporter() {
  auto& slot = reporterSlot();
  // Has no client and starts disabled, so reports made through it stop at the first check.
  if (!slot) slot = std::make_unique<IssueReporter>(systemClock(), nullptr);
  return *slot;
}

// Destroys the previous reporter, so references obtained from issueReporter() before this call are
// no longer valid. After a null pointer, the next issueReporter() call builds a default one.
void setIssueReporter(std::unique_ptr<IssueReporter> reporter) {
  reporterSlot() = std::move(reporter);
}

void reportIssue(const QString& type, const std::optional<QString>& message,
                 const std::optional<IssueTags>& tags, const std::optional<QString>& groupingText) {
  issueReporter().reportIssue(type, message, tags, groupingText);
}

// ---------------------------------------------------------------------------------------------

std::optional<QString> tlsAuditReason(const QString& classification, bool trustStoreEmpty) {
  // Without a trust store every certificate is untrusted; only the other problems count.
  if (trustStoreEmpty && classification == QLatin1String("untrusted_or_mismatch"))
    return std::nullopt;
  // An empty classification means there is nothing to report.
  if (classification.isEmpty()) return std::nullopt;
  return classification;
}

// The prefix keeps audits with and without a trust store apart: "oss" and "expired" give
// "tls_audit_v2_oss_expired" when the store is empty.
QString tlsAuditKey(const QString& channel, const QString& reason, bool trustStoreEmpty) {
  return (trustStoreEmpty ? QStringLiteral("tls_audit_v2_") : QStringLiteral("tls_audit_v1_")) +
         channel + u'_' + reason;
}

QString certificateFingerprintKey(const QString& channel, const QString& reason,
                                  bool trustStoreEmpty) {
  return channel + u'|' + reason + (trustStoreEmpty ? QStringLiteral("|leaf") : QString());
}

QDateTime certificateValidFrom(const QSslCertificate& certificate) {
  const QDateTime from = certificate.effectiveDate();
  if (!from.isValid()) throw std::range_error("certificate validity start is not a valid time");
  const qint64 ms = from.toMSecsSinceEpoch();
  // 100 million days of 86,400,000 ms, on either side of 1970.
  constexpr qint64 kLimit = 8'640'000'000'000'000LL;
  if (ms > kLimit || ms < -kLimit)
    throw std::range_error("certificate validity start out of range");
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

void CertificateAudit::auditAcceptedCertificate(const QString& channel,
                                                const QSslCertificate& certificate,
                                                bool trustStoreEmpty) {
  QString classification;
  try {
    // A missing classifier and one that throws both count as "unreadable", so the certificate is
    // still audited.
    classification = classify_ ? classify_(certificate) : QStringLiteral("unreadable");
  } catch (...) {
    classification = QStringLiteral("unreadable");
  }
  const auto reason = tlsAuditReason(classification, trustStoreEmpty);
  if (!reason) return;
  const QString key = tlsAuditKey(channel, *reason, trustStoreEmpty);
  if (audited_.contains(key)) return;
  // Recorded before the sink runs, so a sink that throws or calls back in does not get the same
  // key twice.
  audited_.insert(key);
  if (sink_) sink_(key, channel, *reason, trustStoreEmpty);
}

bool CertificateAudit::acceptOssCertificate(const QSslCertificate& certificate, const QString&,
                                            int) {
  // Audited as if the trust store were empty, so "untrusted_or_mismatch" is not reported for this
  // channel.
  auditAcceptedCertificate(QStringLiteral("oss"), certificate, true);
  return false;
}

}  // namespace vusk
