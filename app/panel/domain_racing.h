#pragma once

// Racing the panel's addresses: every address probed at once with a cheap GET of the public
// guest configuration, directly and through each proxy given. The quick race answers with the
// first success and cancels the rest; the full race answers early with the first reachable
// ones and keeps collecting for up to 20 s, handing the whole list to a callback.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "net/cancel_signal.h"
#include "subscription/download_support.h"

namespace vusk::board {

struct DomainTestResult {
  QString domain;
  bool success = false;
  qint64 responseTime = 0;
  std::optional<QString> error;
  bool viaProxy = false;
  std::optional<QString> proxy;
  bool operator==(const DomainTestResult&) const = default;
  QString toString() const;
};

struct DomainRacingResult {
  QString domain;
  bool viaProxy = false;
  std::optional<QString> proxy;
  qint64 responseTime = 0;
  bool operator==(const DomainRacingResult&) const = default;
  QString toString() const;
};

bool isIpPortTarget(const QString& text);
// "https://" added when no scheme, one trailing "/" removed, then prefix + "/guest/comm/config".
QString panelProbeUrl(const QString& domain, const QString& apiPrefix);
// By response time, the first entry per lower-cased domain kept.
QList<DomainRacingResult> sortAndDedupeRaceResults(QList<DomainRacingResult> results);

class DomainRacer {
 public:
  explicit DomainRacer(Clock& clock, QString apiPrefix = QStringLiteral("/api/v1"));

  QCoro::Task<std::optional<DomainRacingResult>> racePanelDomains(QStringList domains,
                                                                  bool addScheme,
                                                                  QStringList proxies = {});
  QCoro::Task<QList<DomainRacingResult>> racePanelDomainsFull(
      QStringList domains, std::function<void(QList<DomainRacingResult>)> onComplete,
      QStringList proxies = {});
  QCoro::Task<DomainTestResult> probePanelDomain(QString domain, DownloadCancelTokenPtr token,
                                                 int number, bool viaProxy,
                                                 std::optional<QString> proxy);

  // Ends every probe still in flight, of either race, as cancelled: the owner calls it when it
  // goes, so no probe's request outlives the client (its clock and its panel addresses).
  void cancelAll();

  // The custom CA of direct probes of IP:port targets (none: the platform's roots).
  void setCustomCaPath(std::optional<QString> path);
  // The custom CA's certificates, loaded once per path; none: the platform's roots.
  std::optional<QList<QSslCertificate>> loadCustomCaCertificate();

  static constexpr Millis kConnectLimit{8000};
  static constexpr Millis kHeadLimit{10'000};
  static constexpr Millis kFullRaceLimit{20'000};

 private:
  Clock& clock_;
  QString apiPrefix_;
  std::optional<QString> caPath_;
  std::optional<QList<QSslCertificate>> customRoots_;
  // The tokens of the races' probes; a probe that ended has let its token go.
  std::vector<std::weak_ptr<CancelSignal>> probes_;
  DownloadCancelTokenPtr newProbeToken();
};

}  // namespace vusk::board
