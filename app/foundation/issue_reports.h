#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk {

// The crash-reporting client as issue reports use it: capture a titled message event whose
// scope receives a grouping fingerprint, tags and named context entries. The shell provides the
// real client; tests provide their own.
struct IssueEventScope {
  QStringList fingerprint;
  QList<std::pair<QString, QString>> tags;  // in the order they were set
  QMap<QString, QVariantMap> contexts;
  void setTag(const QString& key, const QString& value);
};

class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  virtual QCoro::Task<void> captureMessage(
      QString title, std::function<void(IssueEventScope&)> configureScope) = 0;
};

using IssueTags = QList<std::pair<QString, QString>>;

// Sampled (per type) and throttled (per type and message, 300 s) functional-failure reports,
// each with the redacted tail of the log file.
class IssueReporter {
 public:
  static constexpr Millis kThrottle{300'000};

  IssueReporter(Clock& clock, CrashReporter* client, std::function<double()> uniform01 = {},
                std::function<std::optional<QByteArray>()> logTail = {});

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }
  void setClient(CrashReporter* client) { client_ = client; }

  // Returns at once; a report, when one is made, is sent in the background.
  void reportIssue(const QString& type, const std::optional<QString>& message = std::nullopt,
                   const std::optional<IssueTags>& tags = std::nullopt,
                   const std::optional<QString>& groupingText = std::nullopt);
  // Builds and sends one report; never throws.
  QCoro::Task<void> sendIssueReport(QString type, std::optional<QString> message,
                                    std::optional<IssueTags> tags,
                                    std::optional<QString> groupingText);

  std::size_t throttleEntries() const { return lastSent_.size(); }
  static std::optional<double> sampleRate(const QString& type);

 private:
  Clock& clock_;
  CrashReporter* client_;
  std::function<double()> uniform01_;
  std::function<std::optional<QByteArray>()> logTail_;
  bool enabled_ = false;
  QMap<QString, Millis> lastSent_;
};

// The grouping key of a text: redacted for issues, digit runs as "#", trimmed, at most 80.
QString issueGroupingKey(const std::optional<QString>& text);

// The process-wide reporter (disabled until the shell enables it once the crash-reporting
// client has started) and its entry point.
IssueReporter& issueReporter();
void setIssueReporter(std::unique_ptr<IssueReporter> reporter);
void reportIssue(const QString& type, const std::optional<QString>& message = std::nullopt,
                 const std::optional<IssueTags>& tags = std::nullopt,
                 const std::optional<QString>& groupingText = std::nullopt);

// ---- certificate audit ----

// The classification of the panel connection: "expired", "not_yet_valid", "self_signed",
// "untrusted_or_mismatch" or "unreadable".
using CertificateClassifier = std::function<QString(const QSslCertificate&)>;
// Hands a new audit key to the panel connection's once-per-key reporter.
using CertificateAuditSink = std::function<void(const QString& key, const QString& channel,
                                                const QString& reason, bool trustStoreEmpty)>;

std::optional<QString> tlsAuditReason(const QString& classification, bool trustStoreEmpty);
QString tlsAuditKey(const QString& channel, const QString& reason, bool trustStoreEmpty);
QString certificateFingerprintKey(const QString& channel, const QString& reason,
                                  bool trustStoreEmpty);
// The start of validity as a UTC date-time; throws std::range_error outside the representable
// span.
QDateTime certificateValidFrom(const QSslCertificate& certificate);

class CertificateAudit {
 public:
  CertificateAudit(CertificateClassifier classify, CertificateAuditSink sink)
      : classify_(std::move(classify)), sink_(std::move(sink)) {}
  void auditAcceptedCertificate(const QString& channel, const QSslCertificate& certificate,
                                bool trustStoreEmpty = false);
  // The remote-configuration client's bad-certificate callback: audits, then refuses (false).
  bool acceptOssCertificate(const QSslCertificate& certificate, const QString& host, int port);
  bool audited(const QString& key) const { return audited_.contains(key); }

 private:
  CertificateClassifier classify_;
  CertificateAuditSink sink_;
  QSet<QString> audited_;
};

}  // namespace vusk
