/*
 * Turns the core's rule answers into values the interface can show and builds the shell line for
 * the local proxy. A rule test runs in two stages: matchRule sends the request and reduces
 * success, HTTP errors and transport failures to a status and bytes, then parseRuleMatchAnswer
 * decides what they mean. An absent status is the signal between the two that the bytes hold a
 * finished error text rather than JSON.
 */
#include "core/rules_view.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/controller_client.h"
#include "foundation/error_text.h"
#include "foundation/serial_chain.h"
#include "foundation/user_messages.h"
#include "net/controller_error.h"

namespace vusk {

std::vector<CoreRule> readCoreRules(const QString& rulesJson) {
  std::vector<CoreRule> rules;
  if (rulesJson.trimmed().isEmpty()) return rules;
  const QJsonDocument doc = QJsonDocument::fromJson(rulesJson.toUtf8());
  if (!doc.isObject()) return rules;
  // A missing or non-array "rules" yields an empty array, so the loop does nothing. An object
  // without "type" or "proxy" still makes an entry, with empty texts.
  for (const QJsonValue& v : doc.object().value(QStringLiteral("rules")).toArray()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    rules.push_back(
        {o.value(QStringLiteral("type")).toString(), o.value(QStringLiteral("proxy")).toString()});
  }
  return rules;
}

std::optional<QString> finalRuleTarget(const std::vector<CoreRule>& rules) {
  // A MATCH rule without a proxy is passed over, so a later one can still supply the target.
  for (const auto& rule : rules)
    if (rule.type.toUpper() == QStringLiteral("MATCH") && !rule.proxy.isEmpty()) return rule.proxy;
  return std::nullopt;
}

QString ruleMatchErrorText(const std::exception_ptr& error) {
  bool timeout = false;
  QString raw;
  try {
    // Rethrowing lets the handlers below sort the error by its type. A null pointer throws nothing
    // and ends in the no-response text.
    if (error) std::rethrow_exception(error);
  } catch (const OverallTimeoutError&) {
    timeout = true;
  } catch (const TimeLimitError&) {
    timeout = true;
  } catch (const ControllerError& e) {
    timeout = e.kind() == ControllerError::Kind::receiveTimeout ||
              e.kind() == ControllerError::Kind::connectionTimeout;
    raw = e.message();
  } catch (const std::exception& e) {
    raw = QString::fromUtf8(e.what());
  } catch (...) {
  }
  try {
    if (timeout)
      return userMessage("ruleMatchTimeout", "The core did not answer in time; try again later");
    return userMessage("ruleMatchNoResponse", "Could not reach the core; try again later");
  } catch (...) {
    // The raw text is used only here, when looking up the translated message itself throws.
    return friendlyErrorText(raw);
  }
}

QCoro::Task<std::optional<RuleMatchAnswer>> matchRule(ControllerClient* client, QString host,
                                                      int port) {
  if (!client) co_return std::nullopt;
  RuleMatchAnswer answer;
  std::exception_ptr error;
  try {
    ControllerRequest request;
    request.path = QStringLiteral("/vusk/rule-match");
    request.query.append({QStringLiteral("host"), host});
    request.query.append({QStringLiteral("port"), QString::number(port)});
    request.receiveTimeout = Millis(14000);
    // The overall limit is shorter than the receive limit, so a core that stays silent is cut off
    // at 12 s, not 14 s.
    request.overallTimeout = Millis(12000);
    ControllerReply reply = co_await client->send(std::move(request));
    answer.status = reply.status;
    answer.data = reply.body;
  } catch (const ControllerError& e) {
    // An HTTP error status is still an answer. It is kept with its body so that the parser can
    // tell a 404 from other failures.
    if (e.kind() == ControllerError::Kind::badResponse) {
      answer.status = e.status();
      answer.data = e.body();
    } else {
      error = std::current_exception();
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // Without a status the parser takes the data as the error text, so both must be set together.
    answer.status.reset();
    answer.data = ruleMatchErrorText(error).toUtf8();
  }
  co_return answer;
}

RuleMatchResult parseRuleMatchAnswer(std::optional<int> status, const QByteArray& data) {
  RuleMatchResult result;
  // Checked before the body is read: a core without this endpoint is reported as unsupported
  // whatever text it sends.
  if (status && *status == 404) {
    result.status = RuleMatchStatus::unsupported;
    return result;
  }
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
  const bool isMap = parseError.error == QJsonParseError::NoError && doc.isObject();
  if (!status) {
    result.status = RuleMatchStatus::failed;
    result.error = QString::fromUtf8(data);
    return result;
  }
  const QJsonObject o = isMap ? doc.object() : QJsonObject();
  if (*status == 200) {
    // A 200 without a "chains" array and a "proxy" key is not a rule-match answer, so it counts as
    // unsupported rather than failed.
    if (!isMap || !o.value(QStringLiteral("chains")).isArray() ||
        !o.contains(QStringLiteral("proxy"))) {
      result.status = RuleMatchStatus::unsupported;
      return result;
    }
    auto text = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
    // Absent, empty and non-string values all become none, so the page need not tell them apart.
    auto optText = [&text](const char* key) -> std::optional<QString> {
      const QString t = text(key);
      if (t.isEmpty()) return std::nullopt;
      return t;
    };
    result.status = RuleMatchStatus::ok;
    result.mode = text("mode");
    result.rule = text("rule");
    result.payload = text("payload");
    result.target = text("target");
    result.proxy = text("proxy");
    for (const QJsonValue& c : o.value(QStringLiteral("chains")).toArray())
      result.chains << (c.isString() ? c.toString() : c.toVariant().toString());
    result.ip = optText("ip");
    result.dnsError = optText("dnsError");
    result.error = optText("error");
    result.dns =
        o.value(QStringLiteral("dns")).toBool(false) && o.value(QStringLiteral("dns")).isBool();
    return result;
  }
  result.status = RuleMatchStatus::failed;
  const QString message = o.value(QStringLiteral("message")).toString();
  // A 500 with {"message":"busy"} shows "busy"; without a usable message, or with a body that is
  // no JSON object, it shows "HTTP 500".
  result.error = o.contains(QStringLiteral("message")) && !message.isEmpty()
                     ? message
                     : QStringLiteral("HTTP %1").arg(*status);
  return result;
}

QCoro::Task<RuleMatchResult> runRuleMatch(ControllerClient* client, RuleTestTarget target) {
  std::optional<RuleMatchAnswer> answer = co_await matchRule(client, target.host, target.port);
  if (!answer) {
    RuleMatchResult notRunning;
    notRunning.status = RuleMatchStatus::notRunning;
    co_return notRunning;
  }
  co_return parseRuleMatchAnswer(answer->status, answer->data);
}

bool isIpv6LiteralWithZone(const QString& text) {
  if (!text.contains(QLatin1Char(':'))) return false;
  const qsizetype zone = text.indexOf(QLatin1Char('%'));
  // In "fe80::1%" the sign is at 7 and the size is 8, so no zone follows and the text is refused.
  // "fe80::1%eth0" goes on with "fe80::1".
  if (zone >= 0 && zone == text.size() - 1) return false;
  const QString address = zone >= 0 ? text.left(zone) : text;
  QHostAddress parsed;
  // The address parser also turns away "example.com:80", which got this far by its colon.
  return parsed.setAddress(address) && parsed.protocol() == QAbstractSocket::IPv6Protocol;
}

ShellSyntax nativeShellSyntax() {
#ifdef Q_OS_WIN
  return ShellSyntax::PowerShell;
#else
  return ShellSyntax::Posix;
#endif
}

QString proxyEnvironmentText(int port, ShellSyntax syntax) {
  const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
  QStringList parts;
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
    parts << (syntax == ShellSyntax::Posix ? QStringLiteral("%1=\"%2\"")
                                           : QStringLiteral("$env:%1=\"%2\""))
                 .arg(QLatin1String(name), url);
  // A POSIX shell takes all three assignments after one export, parted by spaces; PowerShell needs
  // three statements, parted by semicolons.
  if (syntax == ShellSyntax::Posix) return QStringLiteral("export ") + parts.join(u' ');
  return parts.join(QStringLiteral("; "));
}

}  // namespace vusk
