// Classification of certificates that did not verify and the once-per-key report.

#include <gtest/gtest.h>

#include <QSslCertificate>

#include "foundation/clock.h"
#include "panel/certificate_audit.h"
#include "panel_test_support.h"
#include "support/await.h"
#include "testbed/http/test_ca.h"

namespace vusk::board {
namespace {

using testbed::CertKind;
using testbed::TestCa;

QSslCertificate pem(const std::string& text) {
  return QSslCertificate(QByteArray::fromStdString(text), QSsl::Pem);
}

TEST(CertificateClassification, Table) {
  auto ca = TestCa::create();
  const QSslCertificate caCert = pem(ca->certPem());
  const QSslCertificate leaf = pem(ca->issue({"panel-a.test"}, {}).certPem);
  const QSslCertificate selfSigned =
      pem(ca->issue({"panel-a.test"}, {}, CertKind::SelfSigned).certPem);
  const QSslCertificate expired = pem(ca->issue({"panel-a.test"}, {}, CertKind::Expired).certPem);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  struct Case {
    const char* name;
    QSslCertificate cert;
    QDateTime at;
    const char* expected;
  } cases[] = {
      {"leaf of an unknown issuer", leaf, now, "untrusted_or_mismatch"},
      {"own issuer", selfSigned, now, "self_signed"},
      {"the authority itself", caCert, now, "self_signed"},
      {"ended yesterday", expired, now, "expired"},
      {"seen long after its end", leaf, now.addYears(200), "expired"},
      {"seen before its start", leaf, now.addYears(-30), "not_yet_valid"},
      {"nothing readable", QSslCertificate(), now, "unreadable"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(classifyCertificate(c.cert, c.at), QString::fromLatin1(c.expected)) << c.name;
}

class CertificateReportTest : public vusk::test::TempDirFixture {
 protected:
  VirtualClock clock;
  test::IssueCapture issues{clock};
};

TEST_F(CertificateReportTest, OneReportPerKeyAlsoAcrossRestarts) {
  {
    auto prefs = test::tempPreferences(root);
    vusk::test::awaitTask(reportInvalidCertAccepted(*prefs, "tls_audit_v1_api_self_signed", "api",
                                                    "self_signed", false));
    vusk::test::awaitTask(reportInvalidCertAccepted(*prefs, "tls_audit_v1_api_self_signed", "api",
                                                    "self_signed", false));
    EXPECT_TRUE(vusk::test::awaitTask(prefs->prefsGetBool("tls_audit_v1_api_self_signed")));
  }
  ASSERT_EQ(issues.events.size(), 1u);
  const auto& e = issues.events.front();
  EXPECT_EQ(e.title, QStringLiteral("tls_invalid_cert_accepted: api|self_signed"));
  EXPECT_EQ(e.tag("tls_channel"), QStringLiteral("api"));
  EXPECT_EQ(e.tag("tls_reason"), QStringLiteral("self_signed"));
  EXPECT_EQ(e.tag("tls_trust_store"), QStringLiteral("system"));

  // A later start reads the flag and stays quiet; another key still reports.
  auto again = test::tempPreferences(root);
  vusk::test::awaitTask(reportInvalidCertAccepted(*again, "tls_audit_v1_api_self_signed", "api",
                                                  "self_signed", false));
  vusk::test::awaitTask(
      reportInvalidCertAccepted(*again, "tls_audit_v2_oss_expired", "oss", "expired", true));
  ASSERT_EQ(issues.events.size(), 2u);
  EXPECT_EQ(issues.events.back().title,
            QStringLiteral("tls_invalid_cert_accepted: oss|expired|leaf"));
  EXPECT_EQ(issues.events.back().tag("tls_trust_store"), QStringLiteral("empty"));
}

TEST_F(CertificateReportTest, InstalledAuditClassifiesWithTheClockAndReports) {
  auto prefs = test::tempPreferences(root);
  auto ca = TestCa::create();
  const QSslCertificate expired = pem(ca->issue({"panel-a.test"}, {}, CertKind::Expired).certPem);
  clock.setNow(QDateTime::currentDateTimeUtc());
  installPanelCertificateAudit(clock, prefs.get());
  panelCertificateAudit().auditAcceptedCertificate("api", expired);
  panelCertificateAudit().auditAcceptedCertificate("api", expired);
  vusk::test::awaitTask(prefs->prefsGetBool("tls_audit_v1_api_expired"));
  ASSERT_EQ(issues.events.size(), 1u);
  EXPECT_EQ(issues.events.front().tag("tls_reason"), QStringLiteral("expired"));
  installPanelCertificateAudit(clock, nullptr);
}

}  // namespace
}  // namespace vusk::board
