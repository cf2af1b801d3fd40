#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/issue_reports.h"
#include "foundation/shared_preferences.h"
#include "models/config.h"

namespace vusk::shell {

// Crash reporting: the client that sends error and issue events as JSON to the collector of
// this build, the filter every event passes before it leaves the machine, and the start-up
// step that brings the client up, enables issue reports and replays the errors that arrived
// before it. The flags and the early queue live beside the uncaught-error sink in foundation
// (foundation/uncaught_errors.h).

// ---- the crash-report address ----

// "<scheme>://<key>@<host>/<project>"; an empty host gives the empty address (reporting off).
// A host without a scheme is reached over https.
QString crashReportAddress(const QString& host, const QString& key, int project = 2);
// The address of this build: the compiled-in host and key (CMake cache settings
// VUSK_BUILD_CRASH_REPORT_HOST and VUSK_BUILD_CRASH_REPORT_KEY), each overridden by the
// environment variable VUSK_CRASH_REPORT_HOST or VUSK_CRASH_REPORT_KEY when that is set.
QString buildCrashReportAddress();
// The source revision the reports name (the "code_ref" tag).
QString buildSourceRevision();

// The parts of an address; none for an empty or malformed one.
struct CrashReportEndpoint {
  QUrl eventsUrl;  // <scheme>://<host>/api/<project>/events
  QString key;
};
std::optional<CrashReportEndpoint> parseCrashReportAddress(const QString& address);

// ---- events ----

struct CrashException {
  QString type;   // the error's class name
  QString value;  // its text
  std::optional<QString> stack;
  bool operator==(const CrashException&) const = default;
};

struct CrashEvent {
  QString eventId;  // 32 hexadecimal digits
  QDateTime timestamp;
  QString level = QStringLiteral("error");
  std::optional<QString> message;
  QList<CrashException> exceptions;
  QList<std::pair<QString, QString>> tags;
  QMap<QString, QVariantMap> contexts;
  QStringList fingerprint;
  std::optional<QString> userId;
  std::optional<QString> release;
  std::optional<QString> dist;
  QString environment;
  QJsonObject toJson() const;
};

// What the filter gets besides the event: the error the event was made from, when there is one.
struct CrashEventHint {
  std::exception_ptr error;
};

using CrashEventFilter =
    std::function<std::optional<CrashEvent>(CrashEvent event, const CrashEventHint& hint)>;

// The class name and text of an error as an event's exception shows them.
CrashException crashExceptionOf(std::exception_ptr error, const std::optional<QString>& stack);

// ---- the client's settings ----

struct CrashReportOptions {
  QString address;
  std::optional<QString> release;
  std::optional<QString> dist;
  QString environment;
  CrashEventFilter beforeSend;
  // The further settings this build fixes (configureCrashReportOptions: no performance
  // traces, at most 20 breadcrumbs, stacks with message events, no personal data added by the
  // client, no debug output). This client collects no traces or breadcrumbs and adds no
  // personal data of its own, so these record the choice for whoever reads the options.
  double tracesSampleRate = 0.0;
  int maxBreadcrumbs = 0;
  bool attachStacktrace = false;
  bool sendDefaultPii = false;
  bool debug = false;
};

struct CrashReportScope {
  QList<std::pair<QString, QString>> tags;
  std::optional<QString> userId;
  QMap<QString, QVariantMap> contexts;
  void setTag(const QString& key, const QString& value);
};

// The settings this system starts the client with (release and build number when known).
void configureCrashReportOptions(CrashReportOptions& options, const QString& address,
                                 const std::optional<PackageInfo>& package);
// Tags "brand", "core" and "code_ref"; the user when the installation id is known.
void configureCrashReportScope(CrashReportScope& scope,
                               const std::optional<QString>& installationId);
void setCrashReportUser(CrashReportScope& scope, const QString& installationId);

// ---- the filter ----

// The panel HTTP client's error type, as events name it.
inline constexpr const char* kHttpClientExceptionType = "HttpFailure";
// One of the event's exceptions is a cancelled request of the panel HTTP client.
bool isCancelledRequestEvent(const CrashEvent& event);
// Counts one report against the local day of `now`; false (not counted) once 40 were counted
// that day.
bool allowCrashReportToday(const QDateTime& now);
inline constexpr int kDailyCrashReportLimit = 40;
// Drops cancelled requests and events past the day's limit; redacts the message and every
// exception text. Never throws: a failure drops the event.
std::optional<CrashEvent> scrubCrashEvent(CrashEvent event, const CrashEventHint& hint);

// ---- the client ----

// Sends events over Qt Network: one POST of the event's JSON per event, the key in the
// "X-Report-Key" header. Also the crash-reporting client of issue reports.
class CrashReportClient final : public CrashReporter {
 public:
  static constexpr const char* kKeyHeader = "X-Report-Key";

  // Throws std::invalid_argument for an address it cannot use.
  CrashReportClient(CrashReportOptions options, Clock& clock);
  ~CrashReportClient() override;

  CrashReportScope& scope() { return scope_; }
  const CrashReportOptions& options() const { return options_; }

  // An error event of the error and its stack; `configureScope` may add to this event's scope.
  QCoro::Task<void> captureException(std::exception_ptr error, std::optional<QString> stack,
                                     std::function<void(CrashReportScope&)> configureScope = {});
  QCoro::Task<void> captureMessage(QString title,
                                   std::function<void(IssueEventScope&)> configureScope) override;

  // Events handed to the network and their answers (for diagnostics and tests).
  int eventsSent() const { return sent_; }
  int eventsFiltered() const { return filtered_; }
  int eventsInFlight() const { return inFlight_; }

 private:
  QCoro::Task<void> send(CrashEvent event, CrashEventHint hint);
  CrashEvent newEvent() const;

  CrashReportOptions options_;
  CrashReportEndpoint endpoint_;
  Clock& clock_;
  CrashReportScope scope_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int sent_ = 0;
  int filtered_ = 0;
  int inFlight_ = 0;
};

// ---- start-up ----

// The preference key of the installation id.
inline constexpr const char* kCrashReportInstallationIdKey = "vusk_crash_report_installation_id";

struct CrashReportingSetup {
  // The collector address; the build's address by default (empty: reporting stays off).
  QString address = buildCrashReportAddress();
  // The platform's package information; none when it could not be read.
  std::optional<PackageInfo> package;
  // The platform preference store of the installation id; none or a throwing function when it
  // is unavailable. By default the store of the default preferences file.
  std::function<std::shared_ptr<SharedPreferences>()> preferences;
  // The clock of the daily limit and the event times; none: the system clock.
  Clock* clock = nullptr;
};

// The stored installation id, or a new version-4 UUID stored under the key; none on failure.
std::optional<QString> crashReportInstallationId(
    const std::function<std::shared_ptr<SharedPreferences>()>& preferences);

// The uncaught-error sink's label of an escaped network error, with this build's error types:
// a socket failure of the network layer is "SocketException", a broken exchange of the raw HTTP
// layer "HttpException"; the panel HTTP client's own
// failures are no label (they reach the crash reporter, where cancelled requests are dropped);
// other errors by the class name their text starts with.
std::optional<QString> uncaughtNetworkErrorLabel(std::exception_ptr error);

// Installs the label rule above in the uncaught-error sink, starts the client, configures its
// scope, enables reporting (and the process-wide issue reporter with this client), then marks
// the start as over and replays the early errors. Never fails: without a usable address or
// scope, reporting stays off and the queued errors are dropped.
QCoro::Task<void> startCrashReporting(CrashReportingSetup setup = {});
// The running client, or none before a successful start.
CrashReportClient* crashReportClient();
// Gives the running client's reports the installation id of the loaded store (read, or made
// and stored): the start-up calls it once the time-limited load has the store, so no read of
// the preferences file happens on the UI thread before that load. Nothing without a client.
void attachCrashReportInstallation(const std::shared_ptr<SharedPreferences>& store);
// The scope entry "attachment_vusk_log" with the log tail's text and byte count; nothing without
// a tail.
void attachLogTail(CrashReportScope& scope, const std::optional<QByteArray>& tail);
// Sends one uncaught error with the log tail attached; never throws. The uncaught-error sink
// calls it while reporting is enabled.
void captureToCrashReporter(std::exception_ptr error, const std::optional<QString>& stack);

namespace detail {
// Drops the client, the daily count, the crash-reporting flags and the process-wide issue
// reporter; only for tests.
void resetCrashReportingForTest();
}  // namespace detail

}  // namespace vusk::shell
