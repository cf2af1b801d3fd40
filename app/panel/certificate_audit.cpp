#include "panel/certificate_audit.h"

#include <memory>

#include "foundation/clock.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"

namespace vusk::board {
namespace {

// The distinguished name in a fixed attribute order, so two names compare as texts.
QString nameText(const QSslCertificate& c, bool issuer) {
  QList<QByteArray> attributes = issuer ? c.issuerInfoAttributes() : c.subjectInfoAttributes();
  std::sort(attributes.begin(), attributes.end());
  QStringList parts;
  for (const QByteArray& a : attributes) {
    const QStringList values = issuer ? c.issuerInfo(a) : c.subjectInfo(a);
    parts << QString::fromLatin1(a) + u'=' + values.join(u',');
  }
  return parts.join(u'/');
}

std::unique_ptr<CertificateAudit>& auditSlot() {
  static std::unique_ptr<CertificateAudit> a;
  return a;
}

}  // namespace

QString classifyCertificate(const QSslCertificate& certificate, const QDateTime& now) {
  try {
    if (certificate.isNull()) return QStringLiteral("unreadable");
    const QDateTime from = certificateValidFrom(certificate);
    const QDateTime until = certificate.expiryDate();
    if (!until.isValid()) return QStringLiteral("unreadable");
    if (now > until) return QStringLiteral("expired");
    if (now < from) return QStringLiteral("not_yet_valid");
    const QString subject = nameText(certificate, false);
    const QString issuer = nameText(certificate, true);
    if (subject.isEmpty() || issuer.isEmpty()) return QStringLiteral("unreadable");
    if (subject == issuer) return QStringLiteral("self_signed");
    return QStringLiteral("untrusted_or_mismatch");
  } catch (...) {
    return QStringLiteral("unreadable");
  }
}

CertificateClassifier certificateClassifier(Clock& clock) {
  return [&clock](const QSslCertificate& c) { return classifyCertificate(c, clock.now()); };
}

QCoro::Task<void> reportInvalidCertAccepted(PreferencesStore& prefs, QString key, QString channel,
                                            QString reason, bool trustStoreEmpty) {
  try {
    const bool already = co_await prefs.prefsGetBool(key, false);
    if (already) co_return;
    co_await prefs.prefsSetBool(key, true);
    const QString detail = certificateFingerprintKey(channel, reason, trustStoreEmpty);
    const IssueTags tags{{QStringLiteral("tls_channel"), channel},
                         {QStringLiteral("tls_reason"), reason},
                         {QStringLiteral("tls_trust_store"),
                          trustStoreEmpty ? QStringLiteral("empty") : QStringLiteral("system")}};
    reportIssue(QStringLiteral("tls_invalid_cert_accepted"), detail, tags);
  } catch (...) {
  }
}

CertificateAudit& panelCertificateAudit() {
  if (!auditSlot())
    auditSlot() = std::make_unique<CertificateAudit>(certificateClassifier(systemClock()),
                                                     CertificateAuditSink());
  return *auditSlot();
}

void installPanelCertificateAudit(Clock& clock, PreferencesStore* prefs) {
  CertificateAuditSink sink;
  if (prefs) {
    sink = [prefs](const QString& key, const QString& channel, const QString& reason,
                   bool trustStoreEmpty) {
      // Started, not awaited: the hooks that audit run during connection set-up.
      reportInvalidCertAccepted(*prefs, key, channel, reason, trustStoreEmpty);
    };
  }
  auditSlot() = std::make_unique<CertificateAudit>(certificateClassifier(clock), std::move(sink));
}

}  // namespace vusk::board
