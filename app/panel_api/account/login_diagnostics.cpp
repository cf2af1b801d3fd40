/*
 * Composes the texts that describe a failed sign-in and starts a sign-in under a fresh correlation
 * id. buildLoginErrorDiagnostic gathers the surroundings (SDK address, OS label),
 * loginErrorDiagnosticText lays them out with the error's type name and category, and the finished
 * block goes to the account log in a single call. The reference code comes in as an argument, so
 * the same code can be shown elsewhere and found in the log. The two zone functions differ in the
 * id prefix and in which credential they pass on.
 */
#include "panel_api/account/login_diagnostics.h"

#include <functional>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include "core/connect_errors.h"
#include "foundation/clock.h"
#include "foundation/correlation.h"
#include "foundation/error_text.h"
#include "foundation/file_log_sink.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel_api/account/login_errors.h"

namespace vusk::panel_api {

namespace {

// The account layer's log: the sign-in road's lines carry its tag.
const TaggedLogger& accountLog() {
  static const TaggedLogger l(QStringLiteral("board_user_provider"));
  return l;
}

const Msg kLoginNoToken{"loginNoToken", "Login failed: the server did not return a token"};
const Msg kSwitchingLineRetry{"switchingLineRetry", "Switching line and retrying…"};
const Msg kLoginTokenRejectedByPanel{
    "loginTokenRejectedByPanel",
    "Signed in, but the server rejected the new session right away. Retrying won't help — please "
    "contact support."};
const Msg kLoginSuccess{"xboardLoginSuccess", "Login successful"};

// Template arguments are cut first, because a "::" inside them would otherwise count as the last
// separator: "a::Box<b::Item>" becomes "a::Box" and then "Box", not "Item>".
QString withoutNamespaces(QString name) {
  const auto angle = name.indexOf(u'<');
  if (angle >= 0) name.truncate(angle);
  const auto colons = name.lastIndexOf(QLatin1String("::"));
  return colons >= 0 ? name.mid(colons + 2) : name;
}

QString readableTypeName(const std::type_info& type) {
#if defined(__GNUG__)
  int status = 0;
  // Given no buffer, __cxa_demangle allocates the name with malloc, so it has to go back through
  // std::free once the QString holds its copy.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (status == 0 && demangled) {
    const QString name = QString::fromUtf8(demangled);
    std::free(demangled);
    return withoutNamespaces(name);
  }
  std::free(demangled);
#endif
  // The raw name serves where the GNU ABI is absent or the demangling failed.
  return withoutNamespaces(QString::fromUtf8(type.name()));
}

// A plain function, not a coroutine: the body is converted and the id built before the run
// starts (GCC 12 destroys such temporaries twice when they sit inside a co_await expression).
QCoro::Task<bool> runCorrelated(const QString& prefix, const Clock& clock,
                                std::function<QCoro::Task<bool>()> body) {
  QString id = newCorrelationId(prefix, clock.now().toSecsSinceEpoch());
  return runInCorrelationZone<bool>(std::move(id), std::move(body));
}

}  // namespace

QString loginNoTokenText() { return kLoginNoToken.text(); }
QString switchingLineRetryText() { return kSwitchingLineRetry.text(); }
QString loginTokenRejectedByPanelText() { return kLoginTokenRejectedByPanel.text(); }
QString loginSuccessText() { return kLoginSuccess.text(); }

QString formatLoginStep(const QString& step, const QString& detail, qint64 elapsedMs,
                        std::exception_ptr error) {
  QStringList lines;
  if (error) {
    if (auto technical = humanizeErrorDetail(error)) lines << *technical;
  }
  lines << step + QStringLiteral(" · ") + QString::number(elapsedMs) + QStringLiteral("ms · ") +
               detail;
  // Redaction runs over the joined text, so step and detail are covered as well as the error's own
  // line.
  return redactForReport(lines.join(u'\n'));
}

quint32 fnv1a32(const QByteArray& bytes) {
  quint32 hash = 0x811C9DC5u;
  for (const char c : bytes) {
    // The cast through quint8 matters where char is signed: byte 0xE9 would otherwise widen to
    // 0xFFFFFFE9 and flip the upper 24 bits of the hash too.
    hash ^= quint32(quint8(c));
    // The unsigned product wraps at 32 bits, which FNV-1a relies on. Empty input skips the loop
    // and yields the start value.
    hash *= 0x01000193u;
  }
  return hash;
}

QString errorReferenceCodeFor(const QString& context, qint64 unixSeconds, qint64 elapsedMs) {
  // The separators keep neighbouring numbers apart: 1 and 23 give "1|23", 12 and 3 give "12|3".
  const QString text =
      context + u'|' + QString::number(unixSeconds) + u'|' + QString::number(elapsedMs);
  // Zero padding keeps the code at a fixed length: a hash of 0xAB12 gives "ERR-0000AB12".
  return QStringLiteral("ERR-") +
         QStringLiteral("%1").arg(fnv1a32(text.toUtf8()), 8, 16, QChar(u'0')).toUpper();
}

QString makeErrorReferenceCode(const QString& context, qint64 elapsedMs, const Clock& clock) {
  return errorReferenceCodeFor(context, clock.now().toSecsSinceEpoch(), elapsedMs);
}

QString loginErrorTypeName(std::exception_ptr error) {
  if (!error) return QStringLiteral("(null)");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // Through a reference to a polymorphic class, typeid yields the dynamic type, so the thrown
    // class is named and not std::exception.
    return readableTypeName(typeid(e));
  } catch (...) {
  }
  return QStringLiteral("unknown");
}

QString loginErrorDiagnosticText(const LoginDiagnosticContext& c, std::exception_ptr error,
                                 const std::optional<QString>& stackTrace) {
  const QString bar(7, QChar(0x2550));
  QStringList lines;
  lines << bar + QStringLiteral(" ERROR DIAGNOSTIC ") + c.referenceCode + u' ' + bar;
  lines << QStringLiteral("email:     ") + maskEmailForDiagnostics(c.typedEmail);
  lines << QStringLiteral("baseUrl:   ") + c.baseUrl.value_or(QStringLiteral("(uninit)"));
  lines << QStringLiteral("kind:      ") + loginErrorTypeName(error);
  lines << QStringLiteral("abstract:  ") + classifyLoginError(error);
  lines << QStringLiteral("elapsed:   ") + QString::number(c.elapsedMs) + QStringLiteral("ms");
  lines << QStringLiteral("platform:  windows ") + c.osVersionLabel;
  lines << QStringLiteral("--- summary ---");
  // A null error still gives a whole block: kind reads "(null)", abstract "unknown" and the
  // summary this fixed line.
  lines << (error ? redactForReport(redactSensitiveText(exceptionText(error)))
                  : QStringLiteral("(no error object)"));
  if (stackTrace) {
    lines << QStringLiteral("--- stack ---");
    lines << redactForReport(redactSensitiveText(*stackTrace));
  }
  // The closing bar repeats the reference code, so a search for it finds both ends of the block.
  lines << bar + QStringLiteral(" END ") + c.referenceCode + u' ' + bar;
  return lines.join(u'\n');
}

void buildLoginErrorDiagnostic(const QString& referenceCode, qint64 elapsedMs,
                               const QString& typedEmail, std::exception_ptr error,
                               const std::optional<QString>& stackTrace) {
  LoginDiagnosticContext c;
  c.referenceCode = referenceCode;
  c.elapsedMs = elapsedMs;
  c.typedEmail = typedEmail;
  const board::BoardSdk& sdk = board::boardSdk();
  // The address is asked for once the SDK is initialised; before that the field stays unset and
  // the block prints "(uninit)".
  if (sdk.isInitialized()) c.baseUrl = sdk.currentPanelBaseUrl();
  c.osVersionLabel = fileLogSinkInstance().windowsVersionLabel();
  accountLog().error(loginErrorDiagnosticText(c, error, stackTrace));
}

QString maskEmailForDiagnostics(const QString& email) {
  const auto at = email.indexOf(u'@');
  if (at <= 1) return email;
  const QString local = email.left(at);
  const QString rest = email.mid(at);
  // With two characters the general form below would insert zero stars and show the whole local
  // part, so the second character becomes the star.
  if (local.size() < 3) return local.left(1) + u'*' + rest;
  return local.left(1) + QString(local.size() - 2, u'*') + local.right(1) + rest;
}

bool equalsIgnoreCase(const QString& a, const QString& b) {
  return a.trimmed().toLower() == b.trimmed().toLower();
}

QString crispWebsiteId() {
  const board::BoardConfig* config = board::boardConfigInstance();
  return config ? config->fields().crispWebsiteId : QString();
}

QString chatwootBaseUrl() {
  const board::BoardConfig* config = board::boardConfigInstance();
  return config ? config->fields().chatwootBaseUrl : QString();
}

QCoro::Task<bool> runLoginInTraceZone(LoginFlowEntry& account, QString email, QString password,
                                      const Clock& clock) {
  // The strings are copied into the lambda because this plain function can return before the run
  // is over. The account is held by reference and must outlive the task; the clock is read before
  // the return.
  return runCorrelated(QStringLiteral("login"), clock, [&account, email, password] {
    return account.loginFlow(email, password, std::nullopt);
  });
}

QCoro::Task<bool> runMailLoginInTraceZone(LoginFlowEntry& account, QString email, QString mailToken,
                                          const Clock& clock) {
  return runCorrelated(QStringLiteral("mail-login"), clock, [&account, email, mailToken] {
    return account.loginFlow(email, QString(), mailToken);
  });
}

}  // namespace vusk::panel_api
