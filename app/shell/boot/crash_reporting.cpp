/*
 * Builds JSON events from errors and issue messages, filters them and posts them to the collector.
 * startCrashReporting creates the client and hooks it into the uncaught-error sink and the issue
 * reporter. Both captureException and captureMessage then start from newEvent, add their own scope
 * and end in send, where scrubCrashEvent filters the event before the network gets it. One
 * process-wide state holds the client, the clock and the daily count, so errors and issue messages
 * share one quota. The clock must be set before the client is built, and the client must be in
 * place before early errors are replayed.
 */
#include "shell/boot/crash_reporting.h"

#include <cxxabi.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "foundation/file_log_sink.h"
#include "foundation/gate.h"
#include "foundation/redaction.h"
#include "foundation/uncaught_errors.h"
#include "net/controller_error.h"
#include "net/raw_http.h"
#include "panel/panel_http.h"
#include "shell/crash_report_defaults.h"

namespace vusk::shell {
namespace {

// How long one POST may stay unanswered before send aborts it: 30 seconds.
constexpr Millis kSendLimit{30'000};

// The default quotaDate is a null date, which differs from any real day, so the first counted
// report starts the quota at zero. The count lives in memory and starts over with each process.
struct CrashReportingState {
  std::unique_ptr<CrashReportClient> client;
  Clock* clock = nullptr;
  QDate quotaDate;
  int quotaCount = 0;
};

CrashReportingState& state() {
  static CrashReportingState s;
  return s;
}

// Chosen anew at each call, but a client keeps the reference it was built with; a clock set later
// reaches the quota check, not the event times of that client.
Clock& crashClock() { return state().clock ? *state().clock : systemClock(); }

// A variable that is set but empty still wins over the compiled value, so an empty host variable
// yields the empty address and leaves reporting off.
QString settingOrEnvironment(const char* variable, const char* compiled) {
  if (qEnvironmentVariableIsSet(variable)) return qEnvironmentVariable(variable);
  return QString::fromUtf8(compiled);
}

QString demangledTypeName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence the free below once QString has copied
  // the text; free accepts the null of a failed call, where the raw name is used instead.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString text = QString::fromUtf8(status == 0 && name ? name : type.name());
  std::free(name);
  // Only the class name itself: namespaces say nothing to whoever reads the report.
  const int colon = text.lastIndexOf(QStringLiteral("::"));
  // A name ending in "board::HttpFailure" becomes "HttpFailure", the word isCancelledRequestEvent
  // looks for in the type.
  if (colon >= 0) text = text.mid(colon + 2);
  return text;
}

QJsonObject variantMapObject(const QVariantMap& map) { return QJsonObject::fromVariantMap(map); }

QJsonObject tagsObject(const QList<std::pair<QString, QString>>& tags) {
  QJsonObject out;
  for (const auto& [k, v] : tags) out.insert(k, v);
  return out;
}

// Replaces the value in place when the key exists, so keys stay unique and keep their first
// position; a linear search is enough for a handful of tags.
void setTagIn(QList<std::pair<QString, QString>>& tags, const QString& key, const QString& value) {
  for (auto& [k, v] : tags) {
    if (k == key) {
      v = value;
      return;
    }
  }
  tags.append({key, value});
}

}  // namespace

// ---- address ----

QString crashReportAddress(const QString& host, const QString& key, int project) {
  QString rest = host.trimmed();
  if (rest.isEmpty()) return {};
  QString scheme = QStringLiteral("https");
  const int sep = rest.indexOf(QStringLiteral("://"));
  if (sep >= 0) {
    scheme = rest.left(sep);
    rest = rest.mid(sep + 3);
  }
  while (rest.endsWith(u'/')) rest.chop(1);
  return scheme + QStringLiteral("://") + key + u'@' + rest + u'/' + QString::number(project);
}

QString buildCrashReportAddress() {
  return crashReportAddress(
      settingOrEnvironment("VUSK_CRASH_REPORT_HOST", VUSK_DEFAULT_CRASH_REPORT_HOST),
      settingOrEnvironment("VUSK_CRASH_REPORT_KEY", VUSK_DEFAULT_CRASH_REPORT_KEY));
}

QString buildSourceRevision() { return QString::fromUtf8(VUSK_SOURCE_REVISION); }

std::optional<CrashReportEndpoint> parseCrashReportAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  // The key travels as the user name of the address, so an address built with an empty key is
  // refused here just like one without a host.
  if (!url.isValid() || url.host().isEmpty() || url.userName().isEmpty()) return std::nullopt;
  if (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))
    return std::nullopt;
  // Drops the leading slash: the path "/2" gives "2". A host that carries a path of its own leaves
  // something like "sub/2", which is not a number and is refused.
  const QString project = url.path().mid(1);
  bool numeric = false;
  project.toInt(&numeric);
  if (!numeric) return std::nullopt;
  QUrl events;
  events.setScheme(url.scheme());
  events.setHost(url.host());
  // port() is -1 when the address names none, and setPort(-1) leaves the port unset, so the
  // scheme's default applies.
  events.setPort(url.port());
  events.setPath(QStringLiteral("/api/") + project + QStringLiteral("/events"));
  return CrashReportEndpoint{events, url.userName()};
}

// ---- events ----

QJsonObject CrashEvent::toJson() const {
  // Unset optionals and empty collections are left out of the object rather than written as null
  // or empty values.
  QJsonObject out;
  out.insert(QStringLiteral("event_id"), eventId);
  out.insert(QStringLiteral("timestamp"), timestamp.toUTC().toString(Qt::ISODateWithMs));
  out.insert(QStringLiteral("level"), level);
  out.insert(QStringLiteral("platform"), QStringLiteral("native"));
  if (message) out.insert(QStringLiteral("message"), *message);
  if (!exceptions.isEmpty()) {
    QJsonArray values;
    for (const auto& e : exceptions) {
      QJsonObject item{{QStringLiteral("type"), e.type}, {QStringLiteral("value"), e.value}};
      if (e.stack) item.insert(QStringLiteral("stacktrace"), *e.stack);
      values.append(item);
    }
    out.insert(QStringLiteral("exception"), values);
  }
  if (!tags.isEmpty()) out.insert(QStringLiteral("tags"), tagsObject(tags));
  if (!contexts.isEmpty()) {
    QJsonObject c;
    for (auto it = contexts.constBegin(); it != contexts.constEnd(); ++it)
      c.insert(it.key(), variantMapObject(it.value()));
    out.insert(QStringLiteral("contexts"), c);
  }
  if (!fingerprint.isEmpty())
    out.insert(QStringLiteral("fingerprint"), QJsonArray::fromStringList(fingerprint));
  if (userId) out.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), *userId}});
  if (release) out.insert(QStringLiteral("release"), *release);
  if (dist) out.insert(QStringLiteral("dist"), *dist);
  if (!environment.isEmpty()) out.insert(QStringLiteral("environment"), environment);
  return out;
}

CrashException crashExceptionOf(std::exception_ptr error, const std::optional<QString>& stack) {
  CrashException out{QStringLiteral("unknown"), QStringLiteral("unknown error"), stack};
  // A null pointer must be caught before rethrow_exception, which requires a real exception; the
  // placeholder type and text stay.
  if (!error) return out;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // typeid on a reference to a polymorphic class gives the type that was thrown, not
    // std::exception. Anything not derived from std::exception keeps the placeholders.
    out.type = demangledTypeName(typeid(e));
    out.value = QString::fromUtf8(e.what());
  } catch (...) {
  }
  return out;
}

// ---- settings ----

void CrashReportScope::setTag(const QString& key, const QString& value) {
  setTagIn(tags, key, value);
}

void configureCrashReportOptions(CrashReportOptions& options, const QString& address,
                                 const std::optional<PackageInfo>& package) {
  options.address = address;
  if (package) {
    const QString build = QString::fromStdString(package->buildNumber);
    options.release = QString::fromStdString(package->packageName) + u'@' +
                      QString::fromStdString(package->version) + u'+' + build;
    options.dist = build;
  }
  options.environment = QStringLiteral("production");
  // This assignment is what puts the filter in the path: send posts events unchanged when
  // beforeSend is empty.
  options.beforeSend = scrubCrashEvent;
  options.tracesSampleRate = 0.0;
  options.maxBreadcrumbs = 20;
  options.attachStacktrace = true;
  options.sendDefaultPii = false;
  options.debug = false;
}

void setCrashReportUser(CrashReportScope& scope, const QString& installationId) {
  scope.userId = installationId;
}

void configureCrashReportScope(CrashReportScope& scope,
                               const std::optional<QString>& installationId) {
  scope.setTag(QStringLiteral("brand"), QStringLiteral("TolviClient"));
  scope.setTag(QStringLiteral("core"), QStringLiteral("official"));
  scope.setTag(QStringLiteral("code_ref"), buildSourceRevision());
  if (installationId) setCrashReportUser(scope, *installationId);
}

// ---- filter ----

bool isCancelledRequestEvent(const CrashEvent& event) {
  for (const auto& e : event.exceptions) {
    // The text alone does not decide: another error type whose text starts with "cancel: " is
    // still reported.
    if (!e.type.contains(QLatin1String(kHttpClientExceptionType))) continue;
    // The panel client's text of a cancelled request is "cancel: ..."; the bracketed and
    // "manually" forms are how a cancelled request reads when its text was passed on.
    if (e.value.contains(QLatin1String("[request cancelled]")) ||
        e.value.contains(QLatin1String("manually cancelled")) ||
        e.value.startsWith(QLatin1String("cancel: ")))
      return true;
  }
  return false;
}

bool allowCrashReportToday(const QDateTime& now) {
  auto& s = state();
  const QDate today = now.toLocalTime().date();
  // Compares for inequality, so a clock set back to an earlier day also opens a new quota.
  if (today != s.quotaDate) {
    s.quotaDate = today;
    s.quotaCount = 0;
  }
  // The count runs from 0 to 39 for the 40 reports let through; the next call finds 40 and is
  // refused. Counting happens before the POST, so a report that fails on the network still uses
  // its place.
  if (s.quotaCount >= kDailyCrashReportLimit) return false;
  ++s.quotaCount;
  return true;
}

std::optional<CrashEvent> scrubCrashEvent(CrashEvent event, const CrashEventHint&) {
  try {
    // Checked before the quota, so that cancelled requests do not use up the day's reports.
    if (isCancelledRequestEvent(event)) return std::nullopt;
    if (!allowCrashReportToday(crashClock().now())) return std::nullopt;
    if (event.message) event.message = redactIssueText(*event.message);
    for (auto& e : event.exceptions) e.value = redactIssueText(e.value);
    return event;
  } catch (...) {
    return std::nullopt;
  }
}

// ---- client ----

CrashReportClient::CrashReportClient(CrashReportOptions options, Clock& clock)
    : options_(std::move(options)), clock_(clock) {
  auto endpoint = parseCrashReportAddress(options_.address);
  // startCrashReporting relies on this throw: an empty address ends up here and leaves the process
  // without a client.
  if (!endpoint) throw std::invalid_argument("unusable crash-report address");
  endpoint_ = *endpoint;
  network_ = std::make_unique<QNetworkAccessManager>();
}

CrashReportClient::~CrashReportClient() {
  // Sends still waiting resume when their replies go with the network manager and see this.
  *alive_ = false;
}

// Copies the scope as it is now, so later changes to it affect later events only.
CrashEvent CrashReportClient::newEvent() const {
  CrashEvent event;
  event.eventId = QUuid::createUuid().toString(QUuid::Id128);
  event.timestamp = clock_.now();
  event.tags = scope_.tags;
  event.userId = scope_.userId;
  event.contexts = scope_.contexts;
  event.release = options_.release;
  event.dist = options_.dist;
  event.environment = options_.environment;
  return event;
}

QCoro::Task<void> CrashReportClient::captureException(
    std::exception_ptr error, std::optional<QString> stack,
    std::function<void(CrashReportScope&)> configureScope) {
  CrashEvent event = newEvent();
  // configureScope works on a copy, so an addition such as the log tail belongs to this event and
  // does not leak into the next.
  CrashReportScope local = scope_;
  if (configureScope) configureScope(local);
  event.tags = local.tags;
  event.userId = local.userId;
  event.contexts = local.contexts;
  event.exceptions = {crashExceptionOf(error, stack)};
  // Named first: a temporary inside the awaited expression is destroyed twice by GCC 12.
  auto sending = send(std::move(event), CrashEventHint{error});
  co_await std::move(sending);
}

QCoro::Task<void> CrashReportClient::captureMessage(
    QString title, std::function<void(IssueEventScope&)> configureScope) {
  CrashEvent event = newEvent();
  event.level = QStringLiteral("info");
  event.message = title;
  IssueEventScope issue;
  // The client's tags go in first, so configureScope can override them. The user id needs no
  // copying back, as newEvent has already set it.
  for (const auto& [k, v] : scope_.tags) issue.setTag(k, v);
  issue.contexts = scope_.contexts;
  if (configureScope) configureScope(issue);
  event.tags = issue.tags;
  event.contexts = issue.contexts;
  event.fingerprint = issue.fingerprint;
  auto sending = send(std::move(event), CrashEventHint{});
  co_await std::move(sending);
}

QCoro::Task<void> CrashReportClient::send(CrashEvent event, CrashEventHint hint) {
  // Held in the coroutine frame because the client may be destroyed during the wait below; after
  // that, no member may be touched.
  auto alive = alive_;
  std::optional<CrashEvent> kept = std::move(event);
  if (options_.beforeSend) kept = options_.beforeSend(std::move(*kept), hint);
  if (!kept) {
    ++filtered_;
    co_return;
  }
  QNetworkRequest request(endpoint_.eventsUrl);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader(kKeyHeader, endpoint_.key.toUtf8());
  QPointer<QNetworkReply> reply =
      network_->post(request, QJsonDocument(kept->toJson()).toJson(QJsonDocument::Compact));
  // Counts events handed to the network. The answer is not examined, so a refused or failed event
  // is neither retried nor taken off this count.
  ++sent_;
  ++inFlight_;
  auto gate = std::make_shared<Gate>();
  QObject::connect(reply, &QNetworkReply::finished, [gate] { gate->open(); });
  // Covers a reply destroyed without finishing, as when the network manager goes; without it the
  // coroutine would wait for ever.
  QObject::connect(reply, &QObject::destroyed, [gate] { gate->open(); });
  Clock& clock = clock_;
  // abort() makes the reply emit finished, so a timeout opens the gate like an ordinary answer.
  // The QPointer turns a late timer into a no-op when the reply is already gone, which matters
  // when the client died and the timer was not cancelled.
  const Clock::TimerId limit = clock.schedule(kSendLimit, [reply] {
    if (reply) reply->abort();
  });
  co_await Gate::wait(gate);
  if (!*alive) co_return;
  --inFlight_;
  clock.cancel(limit);
  if (reply) reply->deleteLater();
}

// ---- start-up ----

std::optional<QString> crashReportInstallationId(
    const std::function<std::shared_ptr<SharedPreferences>()>& preferences) {
  try {
    auto store =
        preferences ? preferences() : SharedPreferences::instanceFor(defaultPreferencesFile());
    if (!store) return std::nullopt;
    const QString key = QString::fromLatin1(kCrashReportInstallationIdKey);
    // An empty stored id counts as missing and is replaced by a new one.
    if (auto stored = store->getString(key); stored && !stored->isEmpty()) return *stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store->setString(key, id);
    return id;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<QString> uncaughtNetworkErrorLabel(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const SocketError&) {
    return QStringLiteral("SocketException");
  } catch (const WireProtocolError&) {
    // A broken exchange of the raw HTTP layer (controller and helper pipes).
    return QStringLiteral("HttpException");
  } catch (const board::HttpFailure&) {
    // Returned here so that the lookup by name below cannot give this error a label.
    return std::nullopt;
  } catch (...) {
  }
  return networkErrorLabelByName(error);
}

QCoro::Task<void> startCrashReporting(CrashReportingSetup setup) {
  auto& s = state();
  setNetworkErrorLabeler(uncaughtNetworkErrorLabel);
  s.clock = setup.clock;
  const std::optional<QString> installationId = crashReportInstallationId(setup.preferences);
  try {
    CrashReportOptions options;
    configureCrashReportOptions(options, setup.address, setup.package);
    // Throws for an unusable address, before anything is enabled; the catch below then leaves
    // reporting off.
    auto client = std::make_unique<CrashReportClient>(std::move(options), crashClock());
    configureCrashReportScope(client->scope(), installationId);
    s.client = std::move(client);
    setUncaughtErrorCapture(captureToCrashReporter);
    setCrashReportingEnabled(true);
    issueReporter().setClient(s.client.get());
    issueReporter().setEnabled(true);
  } catch (...) {
    s.client.reset();
  }
  // Runs after failure too: the start is over either way, and the early errors must not stay
  // queued. On success the capture function and the enabled flag are already set, so the replay
  // can reach the client.
  setCrashReportingStarted(true);
  drainPendingErrors();
  co_return;
}

CrashReportClient* crashReportClient() { return state().client.get(); }

void attachCrashReportInstallation(const std::shared_ptr<SharedPreferences>& store) {
  CrashReportClient* client = crashReportClient();
  if (!client || !store) return;
  // Wraps the loaded store so that the same read-or-create step serves here. Without an id the
  // scope's user stays as it was.
  if (const auto id = crashReportInstallationId([store] { return store; }))
    setCrashReportUser(client->scope(), *id);
}

void attachLogTail(CrashReportScope& scope, const std::optional<QByteArray>& tail) {
  if (!tail) return;
  static const QRegularExpression nonWord(QStringLiteral("[^A-Za-z0-9]+"));
  QString name = QStringLiteral("vusk.log");
  // Turns "vusk.log" into "vusk_log", the ending of the context key.
  name.replace(nonWord, QStringLiteral("_"));
  scope.contexts.insert(QStringLiteral("attachment_") + name,
                        QVariantMap{{QStringLiteral("text"), QString::fromUtf8(*tail)},
                                    {QStringLiteral("bytes"), tail->size()}});
}

void captureToCrashReporter(std::exception_ptr error, const std::optional<QString>& stack) {
  try {
    CrashReportClient* client = crashReportClient();
    if (!client) return;
    std::optional<QByteArray> tail;
    // A separate try, so that an unreadable log costs the report its tail but not the report
    // itself.
    try {
      tail = readLogTailForReport();
    } catch (...) {
    }
    auto attach = [tail](CrashReportScope& scope) { attachLogTail(scope, tail); };
    // Started, not awaited.
    client->captureException(error, stack, attach);
  } catch (...) {
  }
}

namespace detail {
void resetCrashReportingForTest() {
  // A fresh process-wide issue reporter: disabled, without a client or throttle entries.
  setIssueReporter(nullptr);
  // The client goes after the issue reporter that was given its raw pointer.
  state().client.reset();
  state() = CrashReportingState{};
  vusk::detail::resetUncaughtErrorsForTest();
}
}  // namespace detail

}  // namespace vusk::shell
