#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vusk {

// The texts of the helper's elevated install and removal on Windows, as pure functions of
// their inputs. Every input is a Windows path or name already in backslash form.

// "'" + text with every ' U+2018 U+2019 U+201A U+201B written twice + "'".
QString quotePowerShellLiteral(const QString& text);
// The script's UTF-16 code units as little-endian pairs, standard Base64 (for -EncodedCommand).
QString encodePowerShellCommand(const QString& script);

// A user SID of the shape the helper registers: "S-1-5-21-" or "S-1-12-1-" and four more
// decimal parts of at most 10 digits.
bool isUserSidShape(const QString& sid);

// The service's command line: the quoted helper executable, --auth-file "<key copy>",
// --service-name "<name>", --client-exe "<client>", --client-sid <sid>. None when a path or
// name holds a double quote or a control character, or the SID is not a user SID: such a
// text would let its content become options of a program that runs with rights.
std::optional<QString> helperServiceCommandLine(const QString& keyCopyPath,
                                                const QString& clientExe, const QString& userSid,
                                                const QString& helperExe,
                                                const QString& serviceName);
// The same options without the executable and with the install key file: the elevated
// fallback's argument text.
std::optional<QString> helperDirectArguments(const QString& installKeyPath,
                                             const QString& clientExe, const QString& userSid,
                                             const QString& serviceName);
// The same, one argument per item, for launchers that take a list (no quoting involved).
QStringList helperDirectArgumentList(const QString& installKeyPath, const QString& clientExe,
                                     const QString& userSid, const QString& serviceName);

struct HelperInstallScriptInput {
  QString dataDir;         // the helper's data folder (from the program-data folder)
  QString installKeyPath;  // .helper_auth_install
  QString clientExe;
  QString userSid;
  QString markerPath;
  QString helperExe;
  QString serviceName;
  QStringList rivals;
};
// The install script, lines joined with CR LF; none when the service command line cannot be
// built safely (see helperServiceCommandLine).
std::optional<QString> buildHelperInstallScript(const HelperInstallScriptInput& input);

// "<SystemRoot or C:\Windows>\System32\WindowsPowerShell\v1.0\powershell.exe".
QString windowsPowerShellPath(const QString& systemRoot);
// "-NoProfile -NonInteractive -ExecutionPolicy Bypass -WindowStyle Hidden -EncodedCommand <b64>".
QString installScriptParameters(const QString& script);

// The cmd.exe line that stops running copies of the helper executable.
QString stopHelperProcessesCommand(const QString& helperExe);
// The parameters of the elevated "cmd.exe" that removes the service and its folder:
// /c sc stop "<svc>" & sc delete "<svc>" & <stop processes> & rmdir /s /q "<data dir>".
// None when the name or folder holds a double quote, a percent sign (cmd would expand it
// even inside quotes) or a control character, or the folder is not an absolute drive path.
std::optional<QString> buildTunUninstallParameters(const QString& serviceName,
                                                   const QString& helperExe,
                                                   const QString& dataDir);

// `netstat -ano`: process ids listening on ":<port>", without duplicates, in order.
QList<int> parseNetstatListeningPids(const QString& output, int port);
// `tasklist /svc /fo csv /nh`: the service names of the last column.
QStringList parseTasklistServiceNames(const QString& output);
// A name ending (lower-cased) with ".helper" or "helperservice" that is not our own.
bool isRivalHelperServiceName(const QString& name, const QString& ownServiceName);

}  // namespace vusk
