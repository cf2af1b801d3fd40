#include "helper_client/install_script.h"

#include <QRegularExpression>

namespace vusk {

QString quotePowerShellLiteral(const QString& text) {
  QString out = QStringLiteral("'");
  for (QChar c : text) {
    const char16_t u = c.unicode();
    out += c;
    if (u == u'\'' || u == 0x2018 || u == 0x2019 || u == 0x201A || u == 0x201B) out += c;
  }
  out += u'\'';
  return out;
}

QString encodePowerShellCommand(const QString& script) {
  QByteArray bytes;
  bytes.reserve(script.size() * 2);
  for (QChar c : script) {
    const char16_t u = c.unicode();
    bytes.append(static_cast<char>(u & 0xFF));
    bytes.append(static_cast<char>(u >> 8));
  }
  return QString::fromLatin1(bytes.toBase64());
}

bool isUserSidShape(const QString& sid) {
  static const QRegularExpression shape(QStringLiteral("^(S-1-5-21|S-1-12-1)(-\\d{1,10}){4}$"));
  return shape.match(sid).hasMatch();
}

namespace {

bool isSafeItem(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c == u'"' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

QString dq(const QString& text) { return u'"' + text + u'"'; }

}  // namespace

std::optional<QString> helperServiceCommandLine(const QString& keyCopyPath,
                                                const QString& clientExe, const QString& userSid,
                                                const QString& helperExe,
                                                const QString& serviceName) {
  if (!isSafeItem(keyCopyPath) || !isSafeItem(clientExe) || !isSafeItem(helperExe) ||
      !isSafeItem(serviceName) || !isUserSidShape(userSid))
    return std::nullopt;
  return QStringList{dq(helperExe),   QStringLiteral("--auth-file"),
                     dq(keyCopyPath), QStringLiteral("--service-name"),
                     dq(serviceName), QStringLiteral("--client-exe"),
                     dq(clientExe),   QStringLiteral("--client-sid"),
                     userSid}
      .join(u' ');
}

std::optional<QString> helperDirectArguments(const QString& installKeyPath,
                                             const QString& clientExe, const QString& userSid,
                                             const QString& serviceName) {
  if (!isSafeItem(installKeyPath) || !isSafeItem(clientExe) || !isSafeItem(serviceName) ||
      !isUserSidShape(userSid))
    return std::nullopt;
  return QStringList{QStringLiteral("--auth-file"),    dq(installKeyPath),
                     QStringLiteral("--service-name"), dq(serviceName),
                     QStringLiteral("--client-exe"),   dq(clientExe),
                     QStringLiteral("--client-sid"),   userSid}
      .join(u' ');
}

QStringList helperDirectArgumentList(const QString& installKeyPath, const QString& clientExe,
                                     const QString& userSid, const QString& serviceName) {
  return {
      QStringLiteral("--auth-file"),  installKeyPath, QStringLiteral("--service-name"), serviceName,
      QStringLiteral("--client-exe"), clientExe,      QStringLiteral("--client-sid"),   userSid};
}

std::optional<QString> buildHelperInstallScript(const HelperInstallScriptInput& in) {
  const QString keyCopy = in.dataDir + QStringLiteral("\\helper.auth");
  const auto commandLine =
      helperServiceCommandLine(keyCopy, in.clientExe, in.userSid, in.helperExe, in.serviceName);
  if (!commandLine) return std::nullopt;
  auto q = quotePowerShellLiteral;
  const QString svc = q(in.serviceName);
  const QString dir = q(in.dataDir);
  QStringList lines;
  lines << QStringLiteral("$ErrorActionPreference = 'Continue'") << QStringLiteral("try {");
  for (const QString& rival : in.rivals)
    lines << QStringLiteral("  sc.exe stop ") + q(rival) +
                 QStringLiteral(" *> $null; sc.exe delete ") + q(rival) +
                 QStringLiteral(" *> $null");
  lines << QStringLiteral("  if (Get-Service -Name ") + svc +
               QStringLiteral(" -ErrorAction SilentlyContinue) {")
        << QStringLiteral("    Stop-Service -Name ") + svc +
               QStringLiteral(" -Force -ErrorAction SilentlyContinue")
        << QStringLiteral("    sc.exe delete ") + svc + QStringLiteral(" *> $null")
        << QStringLiteral("    Start-Sleep -Seconds 2") << QStringLiteral("  }")
        << QStringLiteral("  takeown.exe /F ") + dir + QStringLiteral(" /R /D Y *> $null")
        << QStringLiteral("  icacls.exe ") + dir + QStringLiteral(" /reset /T /C *> $null")
        << QStringLiteral("  Remove-Item -LiteralPath ") + dir +
               QStringLiteral(" -Recurse -Force -ErrorAction SilentlyContinue")
        << QStringLiteral("  New-Item -ItemType Directory -Path ") + dir +
               QStringLiteral(" -Force | Out-Null")
        << QStringLiteral("  icacls.exe ") + dir +
               QStringLiteral(
                   " /inheritance:r /grant:r '*S-1-5-18:(OI)(CI)F' '*S-1-5-32-544:(OI)(CI)F' *> "
                   "$null")
        << QStringLiteral("  Copy-Item -LiteralPath ") + q(in.installKeyPath) +
               QStringLiteral(" -Destination ") + q(keyCopy) + QStringLiteral(" -Force")
        << QStringLiteral("  icacls.exe ") + q(keyCopy) +
               QStringLiteral(
                   " /inheritance:r /grant:r '*S-1-5-18:(R)' '*S-1-5-32-544:(R)' *> $null")
        << QStringLiteral("  Get-Process | Where-Object { $_.Path -eq ") + q(in.helperExe) +
               QStringLiteral(" } | Stop-Process -Force -ErrorAction SilentlyContinue")
        << QStringLiteral("  Start-Sleep -Seconds 2")
        << QStringLiteral("  New-Service -Name ") + svc + QStringLiteral(" -BinaryPathName ") +
               q(*commandLine) + QStringLiteral(" -StartupType Automatic | Out-Null")
        << QStringLiteral("  Start-Service -Name ") + svc << QStringLiteral("} finally {")
        << QStringLiteral("  Set-Content -LiteralPath ") + q(in.markerPath) +
               QStringLiteral(" -Value 'done'")
        << QStringLiteral("}");
  return lines.join(QStringLiteral("\r\n"));
}

QString windowsPowerShellPath(const QString& systemRoot) {
  const QString root = systemRoot.isEmpty() ? QStringLiteral("C:\\Windows") : systemRoot;
  return root + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

QString installScriptParameters(const QString& script) {
  return QStringLiteral(
             "-NoProfile -NonInteractive -ExecutionPolicy Bypass -WindowStyle Hidden "
             "-EncodedCommand ") +
         encodePowerShellCommand(script);
}

QString stopHelperProcessesCommand(const QString& helperExe) {
  return QStringLiteral(
             "%SystemRoot%\\System32\\WindowsPowerShell\\v1.0\\powershell.exe -NoProfile "
             "-NonInteractive -Command \"Get-Process | Where-Object { $_.Path -eq ") +
         quotePowerShellLiteral(helperExe) +
         QStringLiteral(" } | Stop-Process -Force -ErrorAction SilentlyContinue\" >nul 2>&1");
}

std::optional<QString> buildTunUninstallParameters(const QString& serviceName,
                                                   const QString& helperExe,
                                                   const QString& dataDir) {
  static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:\\\\[^\\\\]"));
  auto cmdSafe = [](const QString& text) { return isSafeItem(text) && !text.contains(u'%'); };
  if (!cmdSafe(serviceName) || !cmdSafe(helperExe) || !cmdSafe(dataDir) ||
      !drivePath.match(dataDir).hasMatch())
    return std::nullopt;
  return QStringList{QStringLiteral("/c sc stop"),
                     dq(serviceName),
                     QStringLiteral("& sc delete"),
                     dq(serviceName),
                     QStringLiteral("&"),
                     stopHelperProcessesCommand(helperExe),
                     QStringLiteral("& rmdir /s /q"),
                     dq(dataDir)}
      .join(u' ');
}

QList<int> parseNetstatListeningPids(const QString& output, int port) {
  QList<int> pids;
  const QString needle = u':' + QString::number(port);
  for (const QString& raw : output.split(u'\n')) {
    const QString line = raw.trimmed();
    if (!line.contains(needle) || !line.contains(QStringLiteral("LISTENING"))) continue;
    const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    const int pid = fields.isEmpty() ? 0 : fields.last().toInt(&ok);
    if (ok && !pids.contains(pid)) pids << pid;
  }
  return pids;
}

QStringList parseTasklistServiceNames(const QString& output) {
  QStringList names;
  for (const QString& line : output.split(u'\n')) {
    const QStringList fields = line.split(QStringLiteral("\",\""));
    if (fields.size() < 3) continue;
    QString last = fields.last();
    last.remove(u'"');
    for (const QString& name : last.trimmed().split(u',')) {
      const QString trimmed = name.trimmed();
      if (!trimmed.isEmpty()) names << trimmed;
    }
  }
  return names;
}

bool isRivalHelperServiceName(const QString& name, const QString& ownServiceName) {
  const QString lower = name.toLower();
  if (name == ownServiceName) return false;
  return lower.endsWith(QStringLiteral(".helper")) ||
         lower.endsWith(QStringLiteral("helperservice"));
}

}  // namespace vusk
