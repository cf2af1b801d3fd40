/*
 * Turns what the user typed into a host and port, passes that target to the rule-match run, and
 * flattens the answer into a centred note or a list of styled rows. Parsing and view building are
 * plain functions without page state. The page model shares state_ with the run in flight and
 * derives view_ from its result, once when a run has begun and once when it has ended. A run may
 * still be waiting when the page is destroyed, so whatever touches the page after a wait checks
 * alive_ first.
 */
#include "screens/tools/rules/rule_test_page.h"

#include <QRegularExpression>
#include <QVariantMap>

#include "foundation/error_text.h"
#include "foundation/user_messages.h"

namespace vusk::screens::tools {

namespace {

std::optional<int> readPort(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^\\d+$"));
  // The digit pattern turns away signs and spaces that toInt() would take, and the five-character
  // cap keeps the number at 99999 or less, so the conversion cannot overflow. "00080" is read as
  // 80, while "000080" is too long.
  if (!digits.match(text).hasMatch() || text.size() > 5) return std::nullopt;
  const int port = text.toInt();
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// A name or an IPv4 address: lower-cased, trailing dots gone, then the shape rules.
std::optional<QString> readNameHost(QString host) {
  host = host.toLower();
  while (host.endsWith(u'.')) host.chop(1);
  static const QRegularExpression allowed(QStringLiteral("^[a-z0-9_.-]+$"));
  static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
  // Measured after the trailing dots are gone: "example.com." passes as "example.com", and "..."
  // has become empty and is refused. 253 is the longest DNS name in text form.
  if (host.isEmpty() || host.size() > 253) return std::nullopt;
  if (!allowed.match(host).hasMatch()) return std::nullopt;
  if (host.startsWith(u'.') || host.contains(QStringLiteral(".."))) return std::nullopt;
  if (dotted.match(host).hasMatch()) {
    for (const QString& group : host.split(u'.'))
      if (group.toInt() > 255) return std::nullopt;
  }
  return host;
}

QString failureText(const QString& error) {
  return userMessage("ruleMatchFailed", "Test failed: {1}", friendlyErrorText(error));
}

}  // namespace

std::optional<RuleTestTarget> parseRuleTestInput(const QString& typed) {
  QString text = typed.trimmed();
  if (text.isEmpty()) return std::nullopt;

  std::optional<int> schemePort;
  // The "://" is required, so the "localhost" in "localhost:8080" is not mistaken for a scheme.
  static const QRegularExpression scheme(QStringLiteral("^([a-zA-Z][a-zA-Z0-9+.-]*)://"));
  if (const QRegularExpressionMatch m = scheme.match(text); m.hasMatch()) {
    const QString name = m.captured(1).toLower();
    // Any scheme other than http and ws falls to 443.
    schemePort = (name == u"http" || name == u"ws") ? 80 : 443;
    text = text.mid(m.capturedLength(0));
  }
  static const QRegularExpression pathStart(QStringLiteral("[/?#]"));
  if (const qsizetype cut = text.indexOf(pathStart); cut >= 0) text = text.left(cut);
  // The last "@" ends the user info, so a password that itself holds an "@" is dropped whole.
  if (const qsizetype at = text.lastIndexOf(u'@'); at >= 0) text = text.mid(at + 1);
  if (text.isEmpty()) return std::nullopt;

  QString host;
  std::optional<QString> portText;
  bool ipv6 = false;
  // "[::1]:8080" gives the host "::1" and the rest ":8080". An empty rest leaves the port to the
  // scheme, and a rest without a leading colon, as in "[::1]8080", is refused.
  if (text.startsWith(u'[')) {
    const qsizetype close = text.indexOf(u']');
    if (close < 0) return std::nullopt;
    host = text.mid(1, close - 1);
    const QString rest = text.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(u':')) return std::nullopt;
      portText = rest.mid(1);
    }
    if (!isIpv6LiteralWithZone(host)) return std::nullopt;
    ipv6 = true;
  } else if (text.count(u':') == 1) {
    const qsizetype colon = text.indexOf(u':');
    host = text.left(colon);
    // "example.com:" yields an empty but present port text, which readPort() refuses instead of
    // falling back to the default.
    portText = text.mid(colon + 1);
  } else if (text.count(u':') >= 2) {
    // Without brackets a port cannot be told from an address group, so the whole text has to be an
    // address.
    if (!isIpv6LiteralWithZone(text)) return std::nullopt;
    host = text;
    ipv6 = true;
  } else {
    host = text;
  }

  int port = schemePort.value_or(443);
  if (portText) {
    const std::optional<int> read = readPort(*portText);
    if (!read) return std::nullopt;
    port = *read;
  }

  // The address was checked above and must skip readNameHost(), whose character set has no colon.
  if (ipv6) {
    host = host.toLower();
  } else {
    const std::optional<QString> name = readNameHost(host);
    if (!name) return std::nullopt;
    host = *name;
  }
  return RuleTestTarget{host, port, {}};
}

// Fills either centredText or rows, never both: each centred case returns before the first row is
// added.
RuleResultView ruleMatchResultView(const std::optional<RuleMatchResult>& result) {
  RuleResultView view;
  if (!result) {
    view.centredText = userMessage("ruleMatchIntro",
                                   "Enter a domain to see how the core would route it now. Only "
                                   "matches rules, no connection is made");
    return view;
  }
  const RuleMatchResult& r = *result;
  switch (r.status) {
    case RuleMatchStatus::unsupported:
      view.centredText =
          userMessage("ruleMatchUnsupported",
                      "The current core does not support rule testing; update the app to use it");
      return view;
    case RuleMatchStatus::notRunning:
      view.centredText =
          userMessage("ruleMatchNotRunning", "The core is not running; connect and try again");
      return view;
    case RuleMatchStatus::failed:
      view.centredText = failureText(r.error.value_or(QString()));
      view.centredError = true;
      return view;
    case RuleMatchStatus::ok:
      break;
  }
  // An ok status can still carry an error. With no chains there is nothing else to show, so the
  // error takes the centre; otherwise the rows are built and the error closes them.
  const bool hasError = r.error && !r.error->isEmpty();
  if (hasError && r.chains.isEmpty()) {
    view.centredText = failureText(*r.error);
    view.centredError = true;
    return view;
  }

  QString matched;
  // The mode is looked at before the rule, so a rule in the answer is not shown in global or
  // direct mode. Otherwise rule "DOMAIN-SUFFIX" with payload "example.com" reads "DOMAIN-SUFFIX
  // (example.com)".
  if (r.mode == u"global")
    matched = userMessage("ruleMatchModeGlobal", "Global mode: rules are not used");
  else if (r.mode == u"direct")
    matched = userMessage("ruleMatchModeDirect", "Direct mode: rules are not used");
  else if (!r.rule.isEmpty())
    matched = r.payload.isEmpty() ? r.rule : r.rule + QStringLiteral(" (") + r.payload + u')';
  else
    matched = userMessage("ruleMatchNoRule", "No rule matched, direct");
  view.rows.push_back({userMessage("ruleMatchRule", "Matched rule"), matched});
  // Left out when the target is itself the final outbound, since the next row would repeat it.
  if (!r.target.isEmpty() && r.target != r.proxy)
    view.rows.push_back({userMessage("ruleMatchTarget", "Rule target"), r.target});
  view.rows.push_back(
      {userMessage("ruleMatchProxy", "Final outbound"), r.proxy, QStringLiteral("accent")});
  if (r.chains.size() >= 2)
    view.rows.push_back(
        {userMessage("ruleMatchChain", "Path"), r.chains.join(QStringLiteral("  →  "))});
  const QString ipTitle = userMessage("ruleMatchIp", "Destination IP");
  if (r.ip) {
    QString value = *r.ip;
    if (r.dns)
      value += QStringLiteral(" · ") +
               userMessage("ruleMatchIpResolved", "Resolved with the core's DNS for IP rules");
    view.rows.push_back({ipTitle, value, QStringLiteral("small")});
  }
  // Independent of the address row above, so an answer with both an address and a DNS error gets
  // two rows under the same title.
  if (r.dnsError)
    view.rows.push_back(
        {ipTitle,
         userMessage("ruleMatchDnsFailed", "IP rules needed an address, but resolution failed: {1}",
                     friendlyErrorText(*r.dnsError)),
         QStringLiteral("smallError")});
  if (hasError) view.rows.push_back({QString(), failureText(*r.error), QStringLiteral("error")});
  return view;
}

RuleTestPageModel::RuleTestPageModel(ControllerSource core, QObject* parent)
    : QObject(parent), core_(std::move(core)), view_(ruleMatchResultView(std::nullopt)) {}

// Hooks and coroutines hold their own reference to this flag, so they can still read it once the
// page is gone.
RuleTestPageModel::~RuleTestPageModel() { *alive_ = false; }

QVariantList RuleTestPageModel::rows() const {
  QVariantList out;
  for (const RuleResultRow& row : view_.rows)
    out.append(QVariantMap{{QStringLiteral("title"), row.title},
                           {QStringLiteral("value"), row.value},
                           {QStringLiteral("style"), row.style}});
  return out;
}

QVariantMap RuleTestPageModel::texts() const {
  return {
      {QStringLiteral("hint"),
       userMessage("ruleMatchHint", "Domain, URL or IP, e.g. example.com")},
      {QStringLiteral("badInput"),
       userMessage("ruleMatchBadInput", "Enter a valid domain, URL or IP")},
      {QStringLiteral("test"), userMessage("ruleMatchTest", "Test")},
      {QStringLiteral("note"),
       userMessage("ruleMatchNote",
                   "Per-app and inbound rules (e.g. PROCESS-NAME, IN-PORT) are not included; "
                   "groups follow their current choice")},
  };
}

void RuleTestPageModel::setInput(const QString& text) {
  // Unchanged text emits nothing, which keeps a field bound in both directions from echoing.
  if (text == input_) return;
  input_ = text;
  emit inputChanged();
}

void RuleTestPageModel::refresh() {
  view_ = ruleMatchResultView(state_->result);
  // Emitted even when the view is the same, because invalidInput and loading are read straight
  // from state_ and share this signal.
  emit changed();
}

void RuleTestPageModel::runTest(const QString& typed) {
  // Finished runs are let go; the ones still waiting stay with the page.
  std::erase_if(running_, [](const StartedPtr<bool>& r) { return r->done; });
  running_.push_back(startTask(runTestTask(typed)));
}

QCoro::Task<void> RuleTestPageModel::runTestTask(QString typed) {
  // The copy lives in the coroutine frame; alive_ itself could not be read after the wait if the
  // page had been destroyed.
  auto alive = alive_;
  setInput(typed);
  RuleTestHooks hooks;
  hooks.parseInput = parseRuleTestInput;
  hooks.clearFocus = [this, alive] {
    if (*alive) emit focusCleared();
  };
  // Copied so that the hook below does not reach through the page for core_.
  ControllerSource core = core_;
  hooks.runRuleMatch = [core](RuleTestTarget target) {
    return runRuleMatch(core ? core() : nullptr, std::move(target));
  };
  // Kept in a variable so that the page can be refreshed between the start of the run and the wait
  // for its end.
  QCoro::Task<void> running = runRuleMatchTest(state_, std::move(typed), std::move(hooks));
  // The parse, the invalid mark and the running flag are set before the first wait.
  refresh();
  co_await std::move(running);
  if (*alive) refresh();
}

}  // namespace vusk::screens::tools
