/*
 * Checks the helpers that name and protect the core's control endpoint and those that start the
 * core process and explain its failures. The naming half covers secrets, pipe names, the pipe's
 * access descriptor and the repair of text read from outside. The process half follows a start:
 * its time budget, the environment it is given, the output captured from it, the search of that
 * output for listen errors and the report made from it. Random draws can be replaced by a
 * function, so exact results can be compared. Output logging uses a switch and a sink outside the
 * cap object, which a test has to put back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <set>

#include "core/controller_naming.h"
#include "core/core_process_support.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

TEST(ControllerNaming, SecretsAre24LettersOrDigitsAndDifferEachTime) {
  static const QRegularExpression shape(QStringLiteral("^[a-zA-Z0-9]{24}$"));
  std::set<QString> seen;
  for (int i = 0; i < 50; ++i) {
    const QString s = generateControllerSecret();
    EXPECT_TRUE(shape.match(s).hasMatch()) << s.toStdString();
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 50u);
  // Every draw maps onto the alphabet in order.
  int next = 0;
  // Draws of 0 to 23 give a to x, which fixes the lower-case letters at the start of the alphabet.
  // The bound of 62 is 26 + 26 letters and 10 digits, so each draw can be used as an index
  // directly.
  EXPECT_EQ(generateControllerSecret([&next](std::uint32_t bound) {
              EXPECT_EQ(bound, 62u);
              return static_cast<std::uint32_t>(next++ % 62);
            }),
            "abcdefghijklmnopqrstuvwx");
}

TEST(ControllerNaming, PipeNameCarriesPidAndEightHexDigits) {
  const QString name = makeCorePipeName(4242);
  static const QRegularExpression shape(
      QStringLiteral("^\\\\\\\\\\.\\\\pipe\\\\vuskcore-4242-[0-9a-f]{8}$"));
  EXPECT_TRUE(shape.match(name).hasMatch()) << name.toStdString();
  // Each digit takes its own draw: 15 every time gives eight f's, whereas a single draw of 15
  // would give 0000000f.
  EXPECT_EQ(makeCorePipeName(7, [](std::uint32_t) { return 15u; }),
            QStringLiteral("\\\\.\\pipe\\vuskcore-7-ffffffff"));
}

TEST(ControllerNaming, PipeDescriptorPrefersTheLocalUserSid) {
  struct Case {
    const char* text;
    std::optional<QString> sddl;
  };
  // The S-1-5-21 form wins even when an S-1-12-1 SID stands before it, and the latter is used only
  // when alone. The descriptor grants full access to that SID and to the local system account.
  // Without a usable SID there is no descriptor, so callers must handle the empty case.
  const Case cases[] = {
      {"\"host\\user\",\"S-1-12-1-1-2-3-4\" \"S-1-5-21-11-22-33-1001\"",
       QStringLiteral("D:P(A;;GA;;;S-1-5-21-11-22-33-1001)(A;;GA;;;SY)")},
      {"\"aad\\user\",\"S-1-12-1-10-20-30-40\"",
       QStringLiteral("D:P(A;;GA;;;S-1-12-1-10-20-30-40)(A;;GA;;;SY)")},
      {"S-1-5-21-1-2-3", std::nullopt},  // three parts are not enough
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pipeSecurityDescriptorFor(QString::fromUtf8(c.text)), c.sddl) << c.text;
}

TEST(ControllerNaming, LoneSurrogateEscapesBecomeReplacementCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"({"a":"\ud800x"})", R"({"a":"\ufffdx"})"},
      {R"({"a":"\udc00"})", R"({"a":"\ufffd"})"},
      {R"({"a":"\ud83d\ude00"})", R"({"a":"\ud83d\ude00"})"},
      {R"({"a":"\\ud800"})", R"({"a":"\\ud800"})"},  // an escaped backslash, not an escape
      {R"({"a":"plain"})", R"({"a":"plain"})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(escapeLoneSurrogates(c.in), QString::fromUtf8(c.out)) << c.in;
}

class NamingFiles : public test::TempDirFixture {};

TEST_F(NamingFiles, ReadFileLinesSplitsEveryLineEnd) {
  const QString path = QString::fromStdString(tempPath("lines.txt").string());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Mixes CRLF, a lone CR and LF. CRLF counts as one line end, the newline at the end adds no
  // empty line, and the bytes are decoded as UTF-8.
  f.write("a\r\nb\rc\n\xe5\x90\x8d\n");
  // Closing writes out the buffered bytes; reading the path before that could find an incomplete
  // file.
  f.close();
  EXPECT_EQ(readFileLines(path), (QStringList{"a", "b", "c", QString::fromUtf8("名")}));
  EXPECT_FALSE(readFileLines(path + ".missing"));
}

TEST(CoreProcessSupport, StartBudgetSplits) {
  struct Case {
    std::optional<Millis> budget;
    StartBudgetSplit split;
  };
  // The first part is never below 5000 ms, even for a budget of 0. A second part appears only once
  // at least 2000 ms remain for it: 6999 stays whole, 7000 becomes 5000 and 2000. Larger budgets
  // are halved, as 30000 into 15000 twice, until the caps of 20000 and 15000, which are also the
  // split without a budget.
  const Case cases[] = {
      {std::nullopt, {20000ms, 15000ms}}, {3000ms, {5000ms, std::nullopt}},
      {5000ms, {5000ms, std::nullopt}},   {6000ms, {6000ms, std::nullopt}},
      {6999ms, {6999ms, std::nullopt}},   {7000ms, {5000ms, 2000ms}},
      {10000ms, {5000ms, 5000ms}},        {30000ms, {15000ms, 15000ms}},
      {60000ms, {20000ms, 15000ms}},      {0ms, {5000ms, std::nullopt}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitStartBudget(c.budget), c.split) << (c.budget ? c.budget->count() : -1);
  }
}

TEST(CoreProcessSupport, ListenFailurePatternIgnoresCaseAndSkipsThePipe) {
  struct Case {
    const char* line;
    bool matches;
  };
  // Errors of the mixed port and of the TCP controller count, those of the pipe do not. The
  // pattern must therefore tell "external-controller" from "external-controller-pipe", and must
  // not take the line about listening normally for a failure.
  const Case cases[] = {
      {"level=error msg=\"Start Mixed(http+socks) server error: listen tcp 127.0.0.1:7890\"", true},
      {"START MIXED(HTTP+SOCKS) SERVER ERROR: bind", true},
      {"inbound: mixed inbound: listen tcp :7890: bind: address already in use", true},
      {"External controller listen error: listen tcp 127.0.0.1:9090", true},
      {"external controller tls listen error: x", true},
      {"External controller pipe listen error: open x", false},
      {"external controller is off: external-controller 127.0.0.1:1", true},
      {"external controller is off: external-controller-pipe x", false},
      {"controller: external-controller: listen tcp", true},
      {"RESTful API listening at: 127.0.0.1:9090", false},
  };
  for (const auto& c : cases) EXPECT_EQ(matchesListenFailure(c.line), c.matches) << c.line;
}

TEST(CoreProcessSupport, LastMixedPortLineIsTheLastMatchTrimmed) {
  const QString log = QStringLiteral(
      "  Start Mixed(http+socks) server error: first  \nother\r\n  inbound: mixed inbound: listen "
      "second  \nend");
  EXPECT_EQ(lastListenErrorLine(log), QStringLiteral("inbound: mixed inbound: listen second"));
  EXPECT_FALSE(lastListenErrorLine(QStringLiteral("all fine\nstill fine")));
}

TEST(CoreProcessSupport, CaptureKeepsTheLastFortyLinesAndTheFirstFailure) {
  CoreOutputCapture c;
  QStringList seen;
  c.setLineCallback([&seen](const QString& l) { seen << l; });
  // An empty chunk is not output, so it must not set the time of first output. The 10 bytes at 7
  // ms do, and the later chunk only adds to the byte count.
  c.chunk(0, 5ms);
  EXPECT_FALSE(c.firstOutputAt());
  c.chunk(10, 7ms);
  c.chunk(10, 9ms);
  for (int i = 0; i < 45; ++i) {
    c.line(i == 3   ? QStringLiteral("  Start Mixed(http+socks) server error: a  ")
           : i == 9 ? QStringLiteral("Start Mixed(http+socks) server error: later")
                    : QStringLiteral("line %1").arg(i));
  }
  EXPECT_EQ(c.lineCount(), 45);
  EXPECT_EQ(c.byteCount(), 20);
  EXPECT_EQ(c.firstOutputAt(), 7ms);
  ASSERT_EQ(c.keptLines().size(), 40u);
  EXPECT_EQ(c.keptLines().front(), "line 5");
  EXPECT_EQ(c.failureLine(), QStringLiteral("Start Mixed(http+socks) server error: a"));
  EXPECT_EQ(seen.size(), 45);
}

TEST(CoreProcessSupport, OutputTailAndOsSuffix) {
  CoreOutputCapture out, err;
  EXPECT_EQ(processOutputTail(out, err), "");
  out.line("o1");
  out.line("   ");
  err.line("e1");
  // Standard output comes before standard error and blank lines are skipped. The leading line
  // break lets the tail be appended to a message; with no output the result is empty, without a
  // break.
  EXPECT_EQ(processOutputTail(out, err), "\no1\ne1");
  // Code 0 means that there is no system error to show, so nothing is added.
  EXPECT_EQ(osErrorSuffix(0), "");
  EXPECT_EQ(osErrorSuffix(5), " [os_error=5]");
}

TEST(CoreProcessSupport, DiagnosticsKeepTheirOrderAndTexts) {
  CoreExitReport r;
  r.msElapsed = 12;
  r.probeAttempts = 3;
  const auto d = coreDiagnostics(r);
  QStringList keys;
  for (const auto& [k, v] : d) keys << k;
  EXPECT_EQ(keys,
            (QStringList{"core_exit_code", "core_alive_at_failure", "core_ms_elapsed",
                         "core_ms_to_first_output", "core_stdout_bytes", "core_stderr_bytes",
                         "core_stdout_lines", "core_probe_attempts", "core_last_probe_error"}));
  // Values that are not known get a word instead of a number: no exit code reads "alive", no first
  // output "never" and no probe error "none".
  EXPECT_EQ(d[0].second, "alive");
  EXPECT_EQ(d[3].second, "never");
  EXPECT_EQ(d[7].second, "3");
  EXPECT_EQ(d[8].second, "none");
  r.exitCode = -1073741510;
  r.msToFirstOutput = 40;
  EXPECT_EQ(coreDiagnostics(r)[0].second, "-1073741510");
  EXPECT_EQ(coreDiagnostics(r)[3].second, "40");
}

TEST(CoreProcessSupport, EnvironmentClearsTheEighteenNamesAndTheProxyVariables) {
  const auto cleared = clearedCoreEnvironment();
  ASSERT_EQ(cleared.size(), 18u);
  EXPECT_EQ(cleared.front().first, "CLASH_HOME_DIR");
  EXPECT_EQ(cleared.back().first, "LISTEN_NAMEDPIPE_SDDL");
  // The names are set to an empty text, not left out. Reading them with at() also proves that they
  // are present, because it throws for a missing key.
  const auto env = userCoreEnvironment(std::nullopt);
  for (const auto& [k, v] : cleared)
    EXPECT_EQ(env.at(k.toStdString()), std::string()) << k.toStdString();
  for (const char* k : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTPS_PROXY"})
    EXPECT_EQ(env.at(k), std::string()) << k;
  // A given descriptor replaces the empty value of the last cleared name, so it has to be applied
  // after the clearing.
  EXPECT_EQ(userCoreEnvironment(QStringLiteral("D:P(x)")).at("LISTEN_NAMEDPIPE_SDDL"), "D:P(x)");
}

TEST(CoreProcessSupport, OutputLogCapWritesThreeHundredLinesAndOneNotice) {
  QStringList written;
  // The sink outlives this test unless removed, and it refers to the local list. That is why it is
  // unset below, before the first assertion that could leave the test early.
  setCoreOutputSink(
      [&written](const QString& stream, const QString& line) { written << stream + u'|' + line; });
  CoreOutputLogCap cap;
  setCoreOutputLogging(false);
  cap.log("stdout", "before the switch");
  EXPECT_TRUE(written.isEmpty());
  setCoreOutputLogging(true);
  cap.log("stdout", "   ");
  // Both streams share one limit. The line from before the switch and the blank one did not use it
  // up, so l0 to l299 are written, l300 brings the notice and the other nine leave nothing: 301
  // entries.
  for (int i = 0; i < 310; ++i) cap.log(i % 2 ? "stderr" : "stdout", QStringLiteral("l%1").arg(i));
  setCoreOutputLogging(false);
  setCoreOutputSink(nullptr);
  ASSERT_EQ(written.size(), 301);
  EXPECT_EQ(written[0], "stdout|l0");
  EXPECT_EQ(written[299], "stderr|l299");
  EXPECT_EQ(written[300], QString::fromUtf8("stdout|…(内核输出超过 300 行,后续不再落盘)"));
}

}  // namespace
}  // namespace vusk
