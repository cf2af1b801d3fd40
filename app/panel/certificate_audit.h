#pragma once

// Certificates that a channel of the client accepted although they did not verify: their
// classification and the one report per audit key, remembered in the preferences so that a
// restart does not report the same problem again.

#include <QDateTime>
#include <QSslCertificate>
#include <QString>

#include <qcoro/qcorotask.h>

#include "foundation/issue_reports.h"

namespace vusk {
class Clock;
class PreferencesStore;
}  // namespace vusk

namespace vusk::board {

// "expired", "not_yet_valid", "self_signed", "untrusted_or_mismatch", or "unreadable" when the
// validity or the names cannot be read.
QString classifyCertificate(const QSslCertificate& certificate, const QDateTime& now);
CertificateClassifier certificateClassifier(Clock& clock);

// Once per key (the preference flag named by the key): the "tls_invalid_cert_accepted" report.
// Never fails.
QCoro::Task<void> reportInvalidCertAccepted(PreferencesStore& prefs, QString key, QString channel,
                                            QString reason, bool trustStoreEmpty);

// The process-wide audit of the panel connection; until the application installs one with its
// clock and preferences, audits are classified with the system clock and not reported.
CertificateAudit& panelCertificateAudit();
void installPanelCertificateAudit(Clock& clock, PreferencesStore* prefs);

}  // namespace vusk::board
