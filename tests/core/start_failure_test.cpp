#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <set>

#include "core/start_failure.h"
#include "core/supervision.h"

namespace vusk {
namespace {

// Fixed output fixtures, one (at least) per code.
TEST(StartFailure, ClassifiesEveryCodeFromFixedOutputs) {
  struct Case {
    std::optional<QString> reason;
    const char* code;
  };
  const Case cases[] = {
      {std::nullopt, "no_reason"},
      {QStringLiteral(""), "no_reason"},
      {QStringLiteral("\n  command: VuskCore -d x"), "no_reason"},
      {QStringLiteral("configuration file /x test failed: y"), "no_reason"},
      {QStringLiteral("native_start_timeout after 10s"), "android_native_start_timeout"},
      {QStringLiteral("level=fatal msg=\"can't initial GeoIP: x\""), "geo_data_failed"},
      {QStringLiteral("Can't Download geosite"), "geo_data_failed"},
      {QStringLiteral("config path is outside data dir"), "helper_data_dir_rejected"},
      {QStringLiteral("confine: C:\\x is not owned by S-1-5-21"), "helper_data_owner_rejected"},
      {QStringLiteral("confine: folder does not belong to user"), "helper_data_owner_rejected"},
      {QStringLiteral("invalid args: -d missing"), "helper_args_rejected"},
      {QStringLiteral("confine: symlink"), "helper_args_rejected"},
      {QStringLiteral("内核进程启动失败 [os_error=1260]: blocked"), "blocked_by_policy"},
      {QStringLiteral("内核进程启动失败 [os_error=2]: ProcessException"), "core_file_missing"},
      {QStringLiteral("内核进程启动失败 [os_error=5]: ProcessException: %1"), "permission_denied"},
      {QStringLiteral("内核进程启动失败 [os_error=740]: x"), "elevation_required"},
      {QStringLiteral("x is not a valid Win32 application"), "core_exec_bad_format"},
      {QStringLiteral("内核进程启动失败 [os_error=193]: bad"), "core_exec_bad_format"},
      {QStringLiteral("open config: Permission denied"), "permission_denied"},
      {QStringLiteral("ProcessException: cannot run"), "core_exec_failed"},
      {QStringLiteral("内核进程启动失败 [os_error=999]: no such file or directory"),
       "core_exec_failed"},
      {QStringLiteral("proxy 3: unsupport proxy type: foo"), "unsupported_proxy_type"},
      {QStringLiteral("proxy node-a is defined twice"), "duplicate_proxy_name"},
      {QStringLiteral("parse config: proxy \"x\" cipher is not known"), "unsupported_proxy_type"},
      {QStringLiteral("rules[3] [MATCH,Foo] error: there is no proxy or group named Foo"),
       "config_parse_error"},
      {QStringLiteral("time=\"t\" level=error msg=\"rules[3] [DOMAIN-SUFFIX,example.com,Foo] "
                      "error: proxy [Foo] not found\"\nconfiguration file /x test failed"),
       "config_parse_error"},
      {QStringLiteral("sub-rules[web][0] [MATCH,Foo] error: proxy [Foo] not found"),
       "config_parse_error"},
      {QStringLiteral("rules[0] [SUB-RULE,(NETWORK,tcp),web] error: sub-rule [web] not found"),
       "config_parse_error"},
      {QStringLiteral("rules[1] [RULE-SET,ads,REJECT] error: rule set [ads] not found"),
       "config_parse_error"},
      {QStringLiteral("dial tcp: lookup doh.example: no such host"), "dns_lookup_failed"},
      {QStringLiteral("start TUN: missing interface"), "tun_missing_interface"},
      {QStringLiteral("listen tcp 127.0.0.1:7890: bind: address already in use"),
       "port_bind_failed"},
      {QStringLiteral("External controller is off: external-controller 127.0.0.1:1 timed"),
       "controller_listen_failed"},
      {QStringLiteral("内核 20s 内控制面未就绪(内核无任何输出)\n[probe=none]"),
       "controller_not_ready"},
      {QStringLiteral("dial tcp 1.2.3.4:443: i/o timeout"), "dial_failed"},
      {QStringLiteral("group duplicate name x"), "duplicate_proxy_name"},
      {QStringLiteral("内核异常退出(code=2)"), "core_exit_silent"},
      {QStringLiteral("yaml: line 3: mapping values are not allowed"), "config_parse_error"},
      {QStringLiteral("something odd happened"), "other"},
  };
  std::set<QString> covered;
  for (const auto& c : cases) {
    const QString got = classifyStartFailure(c.reason);
    EXPECT_EQ(got, QString::fromUtf8(c.code)) << (c.reason ? c.reason->toStdString() : "(none)");
    covered.insert(got);
  }
  EXPECT_EQ(covered.size(), 23u);
}

TEST(StartFailure, OsErrorMarkerDecidesBeforeTheTextTests) {
  EXPECT_EQ(classifyStartFailure(QStringLiteral("ProcessException [os_error=5] Permission")),
            "permission_denied");
  EXPECT_EQ(classifyOsStartError(225), "blocked_by_policy");
  EXPECT_EQ(classifyOsStartError(3), "core_file_missing");
  EXPECT_EQ(classifyOsStartError(216), "core_exec_bad_format");
  EXPECT_FALSE(classifyOsStartError(1));
  EXPECT_FALSE(classifyOsStartError(std::nullopt));
}

TEST(StartFailure, DecisiveLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"time=1 level=info msg=a\n  time=2 level=ERROR msg=\"boom\"  \nlevel=fatal x",
       "time=2 level=ERROR msg=\"boom\""},
      {"level=info a\nplain words\nlevel=fatal b", "level=fatal b"},
      {"level=info a\nlevel=warning b\nplain words", "plain words"},
      {"level=info first\nlevel=debug second", "level=info first"},
      {"panic: runtime error\nlevel=info x", "panic: runtime error"},
      {"   \n  ", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(extractCoreFatalReason(QString::fromUtf8(c.text)), QString::fromUtf8(c.line))
        << c.text;
}

TEST(StartFailure, AdviceFollowsTheSystemLocaleAndSmartAppControl) {
  EXPECT_TRUE(startFailurePrefix("permission_denied", "zh_CN")
                  .startsWith(QString::fromUtf8("Windows 拒绝")));
  EXPECT_EQ(startFailurePrefix("permission_denied", "en_US").back(), u' ');
  EXPECT_TRUE(startFailurePrefix("blocked_by_policy", "en_US", SmartAppControlState::on)
                  .startsWith("Windows Smart App Control"));
  EXPECT_TRUE(startFailurePrefix("blocked_by_policy", "en_US", SmartAppControlState::evaluation)
                  .startsWith("A system security policy"));
  EXPECT_EQ(startFailurePrefix("elevation_required", "zh_CN"), "");
  for (const char* code : {"helper_data_dir_rejected", "helper_args_rejected"})
    EXPECT_TRUE(startFailureAdvice(code, SmartAppControlState::unknown, false)
                    .startsWith("The TUN component refused"));
}

TEST(StartFailure, ErrorJsonCarriesAdviceLineAndCode) {
  const auto doc = QJsonDocument::fromJson(
      startFailureErrorJson(QStringLiteral("内核进程启动失败 [os_error=740]: need admin"), "zh_CN")
          .toUtf8());
  EXPECT_EQ(doc.object().value("type").toString(), "error");
  EXPECT_EQ(doc.object().value("errClass").toString(), "elevation_required");
  EXPECT_EQ(doc.object().value("message").toString(),
            QString::fromUtf8("内核启动失败:内核进程启动失败 [os_error=740]: need admin"));
  const auto empty = QJsonDocument::fromJson(startFailureErrorJson(std::nullopt, "en").toUtf8());
  EXPECT_EQ(empty.object().value("message").toString(), QString::fromUtf8("内核启动失败"));
  EXPECT_EQ(empty.object().value("errClass").toString(), "no_reason");
}

TEST(Supervision, SystemEndedExitCodesAndLabels) {
  for (const char* code : {"0", "1073807364", "-1073741510", "3221225786"})
    EXPECT_TRUE(isEndedBySystemExitCode(QString::fromLatin1(code))) << code;
  for (const char* code : {"1", "2", "alive", "-1"})
    EXPECT_FALSE(isEndedBySystemExitCode(QString::fromLatin1(code)));
  EXPECT_FALSE(isEndedBySystemExitCode(std::nullopt));

  EXPECT_EQ(coreExitLabel({}), "unknown");
  EXPECT_EQ(coreExitLabel({{"core_exit_code", "alive"}}), "alive_none");
  EXPECT_EQ(
      coreExitLabel({{"core_exit_code", "alive"}, {"core_last_probe_error", "connect_timeout"}}),
      "alive_connect_timeout");
  EXPECT_EQ(coreExitLabel({{"core_exit_code", "2"}}), "exit_2");

  EXPECT_EQ(coreCrashLogLine({{"core_exit_code", "3221225786"}}, QStringLiteral("x")),
            QString::fromUtf8("[core] 内核被系统结束(多半是关机 / 注销 / 重启)| exit=3221225786"));
  EXPECT_EQ(coreCrashLogLine({}, std::nullopt),
            QString::fromUtf8("[core] 运行中内核崩溃/失联: 无原因 | exit=? probe=?"));
  EXPECT_EQ(coreCrashReportKey({{"core_exit_code", "0"}}), "core_exited_by_system");
  EXPECT_EQ(coreCrashReportKey({{"core_exit_code", "2"}}), "core_crashed_while_connected");
}

}  // namespace
}  // namespace vusk
