/*
 * Closes a failed core start: it writes the reason to the app log, files an issue with diagnostic
 * tags and returns the error record. The reason is classified here for the issue and once more
 * inside startFailureErrorJson; both work on the same text, so the issue and the record carry the
 * same code.
 */
#include "core/start_failure_report.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>

#include "core/core_instance.h"
#include "core/start_failure.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"

namespace vusk {

namespace {

// The number of a "[os_error=<n>]" mark in the failure text, else "none".
QString launchOsError(const std::optional<QString>& reason) {
  if (!reason || reason->isEmpty()) return QStringLiteral("none");
  // Unlike the classifier's pattern this one takes a minus sign, so "[os_error=-5]" is tagged as
  // "-5".
  const auto m = QRegularExpression(QStringLiteral("\\[os_error=(-?\\d+)\\]")).match(*reason);
  return m.hasMatch() ? m.captured(1) : QStringLiteral("none");
}

IssueTags startFailureTags(const CoreInstance& instance, const QString& code, bool useHelper,
                           bool tunWanted) {
  IssueTags tags;
  const QMap<QString, QString> exitInfo = instance.exitInformation();
  for (auto it = exitInfo.cbegin(); it != exitInfo.cend(); ++it)
    tags.append({it.key(), it.value()});
  tags.append({QStringLiteral("core_err_class"), code});
  tags.append({QStringLiteral("core_launcher"),
               useHelper ? QStringLiteral("helper") : QStringLiteral("user")});
  tags.append({QStringLiteral("core_transport"),
               instance.pipeName() ? QStringLiteral("tcp+pipe") : QStringLiteral("tcp")});
  tags.append(
      {QStringLiteral("core_tun"), tunWanted ? QStringLiteral("true") : QStringLiteral("false")});
  tags.append({QStringLiteral("core_launch_os_error"), launchOsError(instance.failureReason())});
  tags.append({QStringLiteral("win_sac_state"), QStringLiteral("unknown")});
  return tags;
}

}  // namespace

QString reportCoreStartFailure(const CoreInstance& instance, bool useHelper, bool tunWanted) {
  const std::optional<QString> reason = instance.failureReason();
  const bool hasReason = reason && !reason->isEmpty();
  if (hasReason)
    appLog(QString::fromUtf8("[core] 内核启动失败,真实原因:\n") + *reason);
  else
    appLog(QString::fromUtf8("[core] 内核启动失败(launcher 未提供具体原因)"));
  const QString code = classifyStartFailure(reason);
  QString message = code;
  // The system's name goes into the issue message only, as in "core_exec_bad_format|Windows 10";
  // the tag and the returned record keep the bare code.
  if (code.startsWith(QStringLiteral("core_exec_bad_format")))
    message += u'|' + QSysInfo::prettyProductName();
  reportIssue(QStringLiteral("core_start_failed"), message,
              startFailureTags(instance, code, useHelper, tunWanted));
  // The Smart App Control state is left at its default, `unknown`, so a policy block gets the
  // general advice.
  return startFailureErrorJson(reason, QLocale::system().name());
}

}  // namespace vusk
