/*
 * Turns the free text of a failed core start into a fixed code, and the code and text into a JSON
 * error record. startFailureErrorJson ties the steps together: classifyStartFailure picks the code
 * by the first matching rule, startFailurePrefix chooses the advice for it, extractCoreFatalReason
 * supplies the decisive line and coreErrorJson packs the result. The code strings are the link
 * between classifier and advice: one that startFailureAdvice does not know gives an empty advice,
 * not an error.
 */
#include "core/start_failure.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace vusk {

// A number outside the list gives none, which sends classifyStartFailure on to its text rules
// instead of straight to "other".
std::optional<QString> classifyOsStartError(std::optional<int> code) {
  if (!code) return std::nullopt;
  switch (*code) {
    case 225:
    case 577:
    case 1260:
      return QStringLiteral("blocked_by_policy");
    case 2:
    case 3:
      return QStringLiteral("core_file_missing");
    case 5:
      return QStringLiteral("permission_denied");
    case 193:
    case 216:
      return QStringLiteral("core_exec_bad_format");
    case 740:
      return QStringLiteral("elevation_required");
    default:
      return std::nullopt;
  }
}

// The rules run from top to bottom and the first hit wins. Moving one can change the code of a
// text that holds the phrases of two rules.
QString classifyStartFailure(const std::optional<QString>& reason) {
  const QString uncut = reason.value_or(QString());
  QString text = uncut;
  // The command part is dropped so that words in its paths or arguments cannot trigger a rule. The
  // uncut text stays at hand for the os_error mark, which is searched for in the whole reason.
  const qsizetype cut = text.indexOf(QStringLiteral("\n  command:"), 0, Qt::CaseInsensitive);
  if (cut >= 0) text.truncate(cut);
  static const QRegularExpression testFailed(QStringLiteral("configuration file .* test failed"),
                                             QRegularExpression::CaseInsensitiveOption);
  // The "test failed" summary line is left out of the matching. When it is the only line, nothing
  // remains and the code is "no_reason".
  QStringList kept;
  for (const QString& line : text.split(u'\n'))
    if (!testFailed.match(line).hasMatch()) kept << line;
  // Lower-casing makes the rules blind to case, so a phrase below has to be written in lower case
  // to match at all.
  const QString t = kept.join(u'\n').toLower();
  if (t.isEmpty()) return QStringLiteral("no_reason");
  auto has = [&t](const char* s) { return t.contains(QString::fromUtf8(s)); };
  auto any = [&has](std::initializer_list<const char*> list) {
    for (const char* s : list)
      if (has(s)) return true;
    return false;
  };
  if (has("native_start_timeout")) return QStringLiteral("android_native_start_timeout");
  // Stands before the network rules: "can't download x: i/o timeout" is "geo_data_failed" here,
  // not "dial_failed".
  if (any({"can't download", "can't initial", "can't remove invalid"}))
    return QStringLiteral("geo_data_failed");
  if (has("outside data dir")) return QStringLiteral("helper_data_dir_rejected");
  // The owner case must come before the plain "confine:" test, which would otherwise take it.
  if (has("confine:") && any({"not owned by", "does not belong to"}))
    return QStringLiteral("helper_data_owner_rejected");
  if (any({"invalid args:", "confine:"})) return QStringLiteral("helper_args_rejected");
  static const QRegularExpression osError(QStringLiteral("\\[os_error=(\\d+)\\]"));
  // The recorded system number outranks the wording rules below: "[os_error=5]" gives
  // "permission_denied" even if the text also says "timeout". A number too large for int, or one
  // not in the list, falls through to those rules.
  if (const auto m = osError.match(uncut); m.hasMatch()) {
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    if (ok)
      if (auto code = classifyOsStartError(n)) return *code;
  }
  // Must precede the "%1" rule, since the Windows text "%1 is not a valid Win32 application" holds
  // both phrases.
  if (any({"不是有效的 win32", "not a valid win32", "errno = 193"}))
    return QStringLiteral("core_exec_bad_format");
  if (any({"permission", "denied", "拒绝访问", "errno = 5"}))
    return QStringLiteral("permission_denied");
  if (any({"processexception", "%1", "no such file", "系统找不到"}))
    return QStringLiteral("core_exec_failed");
  if (has("unsupport")) return QStringLiteral("unsupported_proxy_type");
  if (has("is defined twice")) return QStringLiteral("duplicate_proxy_name");
  // "proxy" has to open the text, open a later line, or follow a colon and stand before a quoted
  // name, so a passing mention does not count. "proxy 2: cipher x not supported" passes by its
  // start.
  if ((t.startsWith(QStringLiteral("proxy ")) || has("\nproxy ") || has(": proxy \"")) &&
      any({"not supported", "is not known", "is supported"}))
    return QStringLiteral("unsupported_proxy_type");
  if (any({"there is no proxy or group named", "is not one of"}))
    return QStringLiteral("config_parse_error");
  // A rule that names a target, sub-rule list or rule set the configuration does not have:
  // "rules[3] [MATCH,Foo] error: proxy [Foo] not found", "... error: rule set [x] not found".
  static const QRegularExpression missingRuleTarget(QStringLiteral(
      R"(rules(\[[^\]]*\])+ \[.*\] error: (proxy|sub-rule|rule set) \[.*\] not found)"));
  // Matched against the lower-cased text, hence the lower-case pattern. The repeated bracket group
  // also takes nested positions such as "rules[a][3]".
  if (missingRuleTarget.match(t).hasMatch()) return QStringLiteral("config_parse_error");
  // "dial tcp: lookup host: i/o timeout" also holds the words of the dial rule; standing above it
  // makes this "dns_lookup_failed".
  if (any({"no such host", "lookup"})) return QStringLiteral("dns_lookup_failed");
  if (has("missing interface")) return QStringLiteral("tun_missing_interface");
  if (any({"address already in use", "bind"})) return QStringLiteral("port_bind_failed");
  // Reached only when neither bind phrase is present: a controller text with "address already in
  // use" has already become "port_bind_failed".
  if (has("external controller") && any({"listen error", "controller is off"}))
    return QStringLiteral("controller_listen_failed");
  if (has("未就绪")) return QStringLiteral("controller_not_ready");
  if (any({"connection refused", "i/o timeout", "timeout", "dial "}))
    return QStringLiteral("dial_failed");
  if (has("duplicate name")) return QStringLiteral("duplicate_proxy_name");
  if (has("内核异常退出")) return QStringLiteral("core_exit_silent");
  // These broad words come last because they can also turn up in the more specific errors above.
  if (any({"parse", "yaml", "unmarshal", "invalid"})) return QStringLiteral("config_parse_error");
  return QStringLiteral("other");
}

// Works on the full reason, command part included, in two passes over the trimmed, non-blank
// lines. For "level=info a" followed by "level=error b" the first pass returns the second line.
QString extractCoreFatalReason(const QString& text) {
  QStringList lines;
  for (const QString& l : text.split(u'\n')) {
    const QString t = l.trimmed();
    if (!t.isEmpty()) lines << t;
  }
  // Only blank input gets here, so the result is an empty string.
  if (lines.isEmpty()) return text.trimmed();
  for (const QString& l : lines) {
    const QString low = l.toLower();
    if (low.contains(QStringLiteral("level=fatal")) ||
        low.contains(QStringLiteral("level=panic")) ||
        low.contains(QStringLiteral("level=error")) || low.startsWith(QStringLiteral("panic:")) ||
        low.startsWith(QStringLiteral("fatal")))
      return l;
  }
  // Finds lines without a level mark, such as plain system messages, once no line has proved to be
  // a serious one.
  for (const QString& l : lines) {
    const QString low = l.toLower();
    if (!low.contains(QStringLiteral("level=info")) &&
        !low.contains(QStringLiteral("level=debug")) &&
        !low.contains(QStringLiteral("level=warning")))
      return l;
  }
  return lines.first();
}

// The caller joins the advice directly to the message, which is why the English texts end with a
// blank. `sac` matters for "blocked_by_policy" only, and there just `on` selects the Smart App
// Control text; the other three states share the general one.
QString startFailureAdvice(const QString& code, SmartAppControlState sac, bool zh) {
  auto pick = [zh](const char* chinese, const char* english) {
    return QString::fromUtf8(zh ? chinese : english);
  };
  if (code == u"permission_denied")
    return pick(
        "Windows "
        "拒绝运行内核程序。常见是安全软件(360、火绒、电脑管家等)拦截了它:"
        "请在安全软件里把本应用的安装目录加入信任,然后重试;还不行就重新安装本应用。",
        "Windows refused to run the core program. This is usually security software blocking it: "
        "add this app's install folder to its trusted list and retry; if that does not help, "
        "reinstall the app. ");
  if (code == u"core_exec_bad_format")
    return pick("当前系统版本过低,内核无法运行(需 Windows 10 或更高)。",
                "This Windows version is too old to run the core (Windows 10+ required). ");
  if (code == u"blocked_by_policy") {
    if (sac == SmartAppControlState::on)
      return pick(
          "Windows「智能应用控制」拦截了内核程序。处理:Windows 安全中心 → 应用和浏览器控制 → "
          "智能应用控制设置 → 关闭(注意:关闭后除非重装系统否则无法再开启)。",
          "Windows Smart App Control blocked the core. To fix: Windows Security → App & browser "
          "control → Smart App Control settings → Off (note: it cannot be turned back on without "
          "reinstalling Windows). ");
    return pick(
        "系统安全策略拦截了内核程序(不是文件损坏)。请在安全软件/系统策略中放行本应用的安装目录。",
        "A system security policy blocked the core (the file is not corrupt). Allow this app's "
        "install folder in your security software or system policy. ");
  }
  if (code == u"core_file_missing")
    return pick(
        "内核程序文件不见了,通常是被安全软件隔离或删除。请把本应用的安装目录加入安全软件的排除项,"
        "然后重新安装。",
        "The core program file is missing — usually quarantined or removed by security software. "
        "Add this app's install folder to its exclusions, then reinstall. ");
  if (code == u"helper_data_dir_rejected" || code == u"helper_args_rejected")
    return pick(
        "TUN 组件拒绝启动内核。可以先在设置里关掉 TUN 模式继续使用;仍有问题请导出日志发给客服。",
        "The TUN component refused to start the core. Turn TUN mode off in settings to keep using "
        "the app; if problems persist, export the logs and send them to support. ");
  if (code == u"helper_data_owner_rejected")
    return pick(
        "TUN "
        "组件不认本应用数据目录的所有者(通常是曾以管理员身份运行过本应用)"
        "。请以普通方式重新打开本应用,会自动修正;仍不行可先在设置里关掉 TUN "
        "模式继续使用,并导出日志发给客服。",
        "The TUN component doesn't accept the owner of this app's data folder (usually because the "
        "app was once run as administrator). Reopen the app normally to fix it automatically; if "
        "that does not help, turn TUN mode off in settings and send the exported logs to "
        "support. ");
  if (code == u"android_native_start_timeout")
    return pick(
        "内核在这台设备上没有响应。请在系统设置里强行停止本应用后重新打开;"
        "仍不行请导出日志发给客服。",
        "The core did not respond on this device. Force-stop the app in system settings and open "
        "it again; if it keeps failing, export the logs and send them to support. ");
  return QString();
}

QString startFailurePrefix(const QString& code, const QString& systemLocaleName,
                           SmartAppControlState sac) {
  // Only the start of the name counts: "zh_CN" and "zh_TW" give Chinese, "en_US" gives English.
  const bool zh = systemLocaleName.startsWith(QStringLiteral("zh"), Qt::CaseInsensitive);
  return startFailureAdvice(code,
                            code == u"blocked_by_policy" ? sac : SmartAppControlState::unknown, zh);
}

QString coreErrorJson(const QString& message, const QString& errClass) {
  QJsonObject o;
  o.insert(QStringLiteral("type"), QStringLiteral("error"));
  o.insert(QStringLiteral("message"), message);
  o.insert(QStringLiteral("errClass"), errClass);
  // QJsonObject keeps its keys sorted, so the text begins with "errClass" whatever the order of
  // the inserts.
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString startFailureErrorJson(const std::optional<QString>& reason, const QString& systemLocaleName,
                              SmartAppControlState sac) {
  const QString code = classifyStartFailure(reason);
  const QString r = reason.value_or(QString());
  // A reason of blanks alone gets the bare message, without advice or colon. Otherwise the line
  // shown is chosen independently of the code, so it need not be the line that matched a rule.
  const QString message = r.trimmed().isEmpty()
                              ? QStringLiteral("内核启动失败")
                              : startFailurePrefix(code, systemLocaleName, sac) +
                                    QStringLiteral("内核启动失败:") + extractCoreFatalReason(r);
  return coreErrorJson(message, code);
}

}  // namespace vusk
