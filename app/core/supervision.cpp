/*
 * Reads the exit fields of a core, a map of strings, into a label, a log line and a report key.
 * The log line and the key both rest on isEndedBySystemExitCode, so they agree on whether the
 * system ended the core. A missing code is not a system exit and therefore counts as a crash.
 */
#include "core/supervision.h"

namespace vusk {

bool isEndedBySystemExitCode(const std::optional<QString>& code) {
  if (!code) return false;
  // Codes are compared as text. The last two are one 32-bit value written signed and unsigned:
  // -1073741510 + 4294967296 = 3221225786.
  return *code == u"0" || *code == u"1073807364" || *code == u"-1073741510" ||
         *code == u"3221225786";
}

QString coreExitLabel(const QMap<QString, QString>& info) {
  if (!info.contains(QStringLiteral("core_exit_code"))) return QStringLiteral("unknown");
  const QString code = info.value(QStringLiteral("core_exit_code"));
  // "alive" with the probe error "timeout" gives "alive_timeout"; the code "2" gives "exit_2".
  if (code == u"alive")
    return QStringLiteral("alive_") +
           info.value(QStringLiteral("core_last_probe_error"), QStringLiteral("none"));
  return QStringLiteral("exit_") + code;
}

QString coreCrashLogLine(const QMap<QString, QString>& info, const std::optional<QString>& reason) {
  const std::optional<QString> code =
      info.contains(QStringLiteral("core_exit_code"))
          ? std::optional(info.value(QStringLiteral("core_exit_code")))
          : std::nullopt;
  if (isEndedBySystemExitCode(code))
    return QStringLiteral("[core] 内核被系统结束(多半是关机 / 注销 / 重启)| exit=") + *code;
  return QStringLiteral("[core] 运行中内核崩溃/失联: ") +
         (reason && !reason->isEmpty() ? *reason : QStringLiteral("无原因")) +
         QStringLiteral(" | exit=") + code.value_or(QStringLiteral("?")) +
         QStringLiteral(" probe=") +
         info.value(QStringLiteral("core_last_probe_error"), QStringLiteral("?"));
}

QString coreCrashReportKey(const QMap<QString, QString>& info) {
  const std::optional<QString> code =
      info.contains(QStringLiteral("core_exit_code"))
          ? std::optional(info.value(QStringLiteral("core_exit_code")))
          : std::nullopt;
  return isEndedBySystemExitCode(code) ? QStringLiteral("core_exited_by_system")
                                       : QStringLiteral("core_crashed_while_connected");
}

}  // namespace vusk
