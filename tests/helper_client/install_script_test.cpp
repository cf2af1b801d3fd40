#include <gtest/gtest.h>

#include "helper_client/install_script.h"
#include "qt_print.h"

namespace vusk {
namespace {

const QString kSid = QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1001");

HelperInstallScriptInput windowsInput() {
  return HelperInstallScriptInput{
      QStringLiteral("C:\\ProgramData\\tolviclientHelperService"),
      QString::fromUtf16(u"C:\\Users\\O'Neil\\AppData\\Roaming\\Tolvi’s\\.helper_auth_install"),
      QStringLiteral("C:\\Program Files\\Tolvi\\Vusk.exe"),
      kSid,
      QStringLiteral("C:\\Users\\O'Neil\\AppData\\Local\\Temp\\.helper_install_done_1767225600000"),
      QStringLiteral("C:\\Program Files\\Tolvi\\VuskHelperService.exe"),
      QStringLiteral("tolviclientHelperService"),
      {QStringLiteral("old.helper"), QStringLiteral("OtherHelperService")}};
}

TEST(InstallScript, QuotingDoublesEveryApostropheKind) {
  const std::pair<QString, QString> cases[] = {
      {"plain", "'plain'"},
      {"", "''"},
      {"O'Neil", "'O''Neil'"},
      {QString::fromUtf16(u"a‘b’c‚d‛e"), QString::fromUtf16(u"'a‘‘b’’c‚‚d‛‛e'")},
      {"\"x\"", "'\"x\"'"},
      {"$env:Path", "'$env:Path'"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(quotePowerShellLiteral(in), out);
}

TEST(InstallScript, EncodedCommandIsUtf16LittleEndianBase64) {
  EXPECT_EQ(encodePowerShellCommand(QString::fromUtf16(u"a'’")), "YQAnABkg");
  EXPECT_EQ(encodePowerShellCommand("Write-Output 'ok'"),
            "VwByAGkAdABlAC0ATwB1AHQAcAB1AHQAIAAnAG8AawAnAA==");
  EXPECT_EQ(encodePowerShellCommand(QString::fromUtf16(u"中\r\n")), "LU4NAAoA");
  // The whole script round-trips through the encoding.
  const QString script = *buildHelperInstallScript(windowsInput());
  const QByteArray bytes = QByteArray::fromBase64(encodePowerShellCommand(script).toLatin1());
  EXPECT_EQ(
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
      script);
  EXPECT_TRUE(installScriptParameters("x").startsWith(
      "-NoProfile -NonInteractive -ExecutionPolicy Bypass -WindowStyle Hidden -EncodedCommand "));
  EXPECT_EQ(windowsPowerShellPath({}),
            "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  EXPECT_EQ(windowsPowerShellPath("D:\\Win"),
            "D:\\Win\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

TEST(InstallScript, GoldenScript) {
  const QString golden = QString::fromUtf16(
      u"$ErrorActionPreference = 'Continue'\r\n"
      u"try {\r\n"
      u"  sc.exe stop 'old.helper' *> $null; sc.exe delete 'old.helper' *> $null\r\n"
      u"  sc.exe stop 'OtherHelperService' *> $null; sc.exe delete 'OtherHelperService' *> "
      u"$null\r\n"
      u"  if (Get-Service -Name 'tolviclientHelperService' -ErrorAction SilentlyContinue) {\r\n"
      u"    Stop-Service -Name 'tolviclientHelperService' -Force -ErrorAction SilentlyContinue\r\n"
      u"    sc.exe delete 'tolviclientHelperService' *> $null\r\n"
      u"    Start-Sleep -Seconds 2\r\n"
      u"  }\r\n"
      u"  takeown.exe /F 'C:\\ProgramData\\tolviclientHelperService' /R /D Y *> $null\r\n"
      u"  icacls.exe 'C:\\ProgramData\\tolviclientHelperService' /reset /T /C *> $null\r\n"
      u"  Remove-Item -LiteralPath 'C:\\ProgramData\\tolviclientHelperService' -Recurse -Force "
      u"-ErrorAction SilentlyContinue\r\n"
      u"  New-Item -ItemType Directory -Path 'C:\\ProgramData\\tolviclientHelperService' -Force | "
      u"Out-Null\r\n"
      u"  icacls.exe 'C:\\ProgramData\\tolviclientHelperService' /inheritance:r /grant:r "
      u"'*S-1-5-18:(OI)(CI)F' '*S-1-5-32-544:(OI)(CI)F' *> $null\r\n"
      u"  Copy-Item -LiteralPath "
      u"'C:\\Users\\O''Neil\\AppData\\Roaming\\Tolvi’’s\\.helper_auth_install' -Destination "
      u"'C:\\ProgramData\\tolviclientHelperService\\helper.auth' -Force\r\n"
      u"  icacls.exe 'C:\\ProgramData\\tolviclientHelperService\\helper.auth' /inheritance:r "
      u"/grant:r '*S-1-5-18:(R)' '*S-1-5-32-544:(R)' *> $null\r\n"
      u"  Get-Process | Where-Object { $_.Path -eq 'C:\\Program "
      u"Files\\Tolvi\\VuskHelperService.exe' } | Stop-Process -Force -ErrorAction "
      u"SilentlyContinue\r\n"
      u"  Start-Sleep -Seconds 2\r\n"
      u"  New-Service -Name 'tolviclientHelperService' -BinaryPathName '\"C:\\Program "
      u"Files\\Tolvi\\VuskHelperService.exe\" --auth-file "
      u"\"C:\\ProgramData\\tolviclientHelperService\\helper.auth\" --service-name "
      u"\"tolviclientHelperService\" --client-exe \"C:\\Program Files\\Tolvi\\Vusk.exe\" "
      u"--client-sid S-1-5-21-1004336348-1177238915-682003330-1001' -StartupType Automatic | "
      u"Out-Null\r\n"
      u"  Start-Service -Name 'tolviclientHelperService'\r\n"
      u"} finally {\r\n"
      u"  Set-Content -LiteralPath "
      u"'C:\\Users\\O''Neil\\AppData\\Local\\Temp\\.helper_install_done_1767225600000' -Value "
      u"'done'\r\n"
      u"}");
  const auto script = buildHelperInstallScript(windowsInput());
  ASSERT_TRUE(script);
  EXPECT_EQ(*script, golden);
  // Without rivals the rival lines are simply absent.
  auto input = windowsInput();
  input.rivals.clear();
  EXPECT_EQ(buildHelperInstallScript(input)->count(QStringLiteral("\r\n")), 20);
}

TEST(InstallScript, CommandLinesAndTheirRefusals) {
  EXPECT_EQ(*helperDirectArguments("C:\\a\\.helper_auth_install", "C:\\b\\Vusk.exe", kSid, "svc"),
            "--auth-file \"C:\\a\\.helper_auth_install\" --service-name \"svc\" --client-exe "
            "\"C:\\b\\Vusk.exe\" --client-sid " +
                kSid);
  struct Case {
    QString key, client, sid, helper, service;
  };
  // A quote or line break in any item, or a SID that is not a user SID, would let the text
  // add options to a program that runs with rights.
  const Case refused[] = {{"C:\\k\" --auth-file \"C:\\evil", "C:\\c.exe", kSid, "C:\\h.exe", "svc"},
                          {"C:\\k", "C:\\c.exe\" --client-sid S-1-5-18", kSid, "C:\\h.exe", "svc"},
                          {"C:\\k", "C:\\c.exe", "S-1-5-18", "C:\\h.exe", "svc"},
                          {"C:\\k", "C:\\c.exe", kSid + " --evil", "C:\\h.exe", "svc"},
                          {"C:\\k", "C:\\c.exe", kSid, "C:\\h.exe", "svc\nx"},
                          {"C:\\k", "C:\\c.exe", kSid, "", "svc"}};
  for (const auto& c : refused) {
    EXPECT_FALSE(helperServiceCommandLine(c.key, c.client, c.sid, c.helper, c.service))
        << c.key.toStdString() << " " << c.client.toStdString() << " " << c.sid.toStdString();
  }
  auto input = windowsInput();
  input.clientExe = "C:\\x\" --client-sid S-1-5-18 \"";
  EXPECT_FALSE(buildHelperInstallScript(input));
  EXPECT_TRUE(isUserSidShape("S-1-12-1-1-2-3-4"));
  EXPECT_FALSE(isUserSidShape("S-1-5-21-1-2-3"));
  EXPECT_FALSE(isUserSidShape("S-1-5-21-1-2-3-12345678901"));
}

TEST(InstallScript, GoldenRemoval) {
  const auto params = buildTunUninstallParameters(
      "tolviclientHelperService", "C:\\Program Files\\O'Neil\\VuskHelperService.exe",
      "C:\\ProgramData\\tolviclientHelperService");
  ASSERT_TRUE(params);
  EXPECT_EQ(*params,
            "/c sc stop \"tolviclientHelperService\" & sc delete \"tolviclientHelperService\" & "
            "%SystemRoot%\\System32\\WindowsPowerShell\\v1.0\\powershell.exe -NoProfile "
            "-NonInteractive -Command \"Get-Process | Where-Object { $_.Path -eq "
            "'C:\\Program Files\\O''Neil\\VuskHelperService.exe' } | Stop-Process -Force "
            "-ErrorAction SilentlyContinue\" >nul 2>&1 & rmdir /s /q "
            "\"C:\\ProgramData\\tolviclientHelperService\"");
  // A folder taken from a variable could be anything; what reaches rmdir must be a plain
  // absolute folder without quotes or expansions.
  for (const QString& dir :
       {QStringLiteral("C:\\"), QStringLiteral("%TEMP%\\x"),
        QStringLiteral("C:\\a\" & del /q C:\\b \""), QStringLiteral("x"), QStringLiteral("")})
    EXPECT_FALSE(buildTunUninstallParameters("svc", "C:\\h.exe", dir)) << dir.toStdString();
  EXPECT_FALSE(buildTunUninstallParameters("svc%x%", "C:\\h.exe", "C:\\data"));
}

TEST(InstallScript, RivalsFromNetstatAndTasklist) {
  const QString netstat = QStringLiteral(
      "\r\nActive Connections\r\n\r\n  Proto  Local Address          Foreign Address        State  "
      "         PID\r\n"
      "  TCP    0.0.0.0:135            0.0.0.0:0              LISTENING       1040\r\n"
      "  TCP    127.0.0.1:47331        0.0.0.0:0              LISTENING       4242\r\n"
      "  TCP    [::1]:47331            [::]:0                 LISTENING       4242\r\n"
      "  TCP    127.0.0.1:47331        127.0.0.1:50000        ESTABLISHED     77\r\n"
      "  TCP    127.0.0.1:473310       0.0.0.0:0              LISTENING       5151\r\n");
  // ":47331" is contained in ":473310" too: the text rule keeps it, as tasklist then decides.
  EXPECT_EQ(parseNetstatListeningPids(netstat, 47331), (QList<int>{4242, 5151}));
  const QString tasklist = QStringLiteral(
      "\"svchost.exe\",\"4242\",\"old.helper,Dnscache\"\r\n"
      "\"short\",\"1\"\r\n"
      "\"x.exe\",\"4243\",\"N/A\"\r\n");
  EXPECT_EQ(parseTasklistServiceNames(tasklist), (QStringList{"old.helper", "Dnscache", "N/A"}));
  const std::pair<QString, bool> names[] = {
      {"old.helper", true},       {"Old.HELPER", true},
      {"FooHelperService", true}, {"tolviclientHelperService", false},
      {"Dnscache", false},        {"helper", false}};
  for (const auto& [name, rival] : names)
    EXPECT_EQ(isRivalHelperServiceName(name, "tolviclientHelperService"), rival)
        << name.toStdString();
}

}  // namespace
}  // namespace vusk
