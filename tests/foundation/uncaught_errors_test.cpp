/*
 * Follows an uncaught error from the report call to the place where it ends up. While crash
 * reporting is neither enabled nor started, errors wait in a bounded queue; draining it later
 * hands them to the installed capture, or discards them when reporting was started without being
 * enabled. Errors labelled as network noise become issue reports and skip the capture. The queue,
 * the flags and the installed functions are process-wide, which is why the fixture resets them
 * before and after each test.
 */
#include "foundation/uncaught_errors.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stdexcept>

#include "foundation/clock.h"
#include "qstring_printer.h"
#include "support/issue_capture.h"

namespace vusk {
namespace {

// Wraps the text in a std::runtime_error, so the class names these tests look for come from the
// message and not from the C++ type.
std::exception_ptr failure(const QString& text) {
  return std::make_exception_ptr(std::runtime_error(text.toStdString()));
}

QString textOf(std::exception_ptr error) { return uncaughtErrorText(error); }

class UncaughtErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override { detail::resetUncaughtErrorsForTest(); }
  void TearDown() override { detail::resetUncaughtErrorsForTest(); }
  // Installs a capture that records what it is handed.
  void recordCaptures() {
    // Each record is the error text, a bar and the stack, with "-" for no stack. The lambda holds
    // this, so it must not be called after the fixture is gone.
    setUncaughtErrorCapture([this](std::exception_ptr error, const std::optional<QString>& stack) {
      captured << textOf(error) + u'|' + stack.value_or(QStringLiteral("-"));
    });
  }
  VirtualClock clock;
  QStringList captured;
};

TEST_F(UncaughtErrorsTest, EarlyErrorsWaitUpToTenAndAreReplayedInOrder) {
  recordCaptures();
  for (int i = 1; i <= 11; ++i)
    reportUncaughtError(failure(QStringLiteral("early %1").arg(i)),
                        i == 2 ? std::optional<QString>(QStringLiteral("#0 two")) : std::nullopt);
  // Eleven errors were reported against a limit of ten. The queue keeps the oldest and refuses the
  // newest, so the last one replayed is "early 10" and "early 11" is lost.
  ASSERT_EQ(pendingErrorQueue().size(), kPendingErrorLimit);
  EXPECT_TRUE(captured.isEmpty());

  setCrashReportingEnabled(true);
  setCrashReportingStarted(true);
  drainPendingErrors();
  EXPECT_TRUE(pendingErrorQueue().isEmpty());
  ASSERT_EQ(captured.size(), 10);
  EXPECT_EQ(captured[0], QStringLiteral("early 1|-"));
  EXPECT_EQ(captured[1], QStringLiteral("early 2|#0 two"));
  EXPECT_EQ(captured[9], QStringLiteral("early 10|-"));

  reportUncaughtError(failure(QStringLiteral("later")), std::nullopt);
  EXPECT_EQ(captured.last(), QStringLiteral("later|-"));
}

TEST_F(UncaughtErrorsTest, AfterAFailedStartErrorsAreDropped) {
  recordCaptures();
  reportUncaughtError(failure(QStringLiteral("early")), std::nullopt);
  // Started without enabled is how a failed start looks here: the queued error is discarded by the
  // drain, and the next one is not queued again.
  setCrashReportingStarted(true);
  drainPendingErrors();
  reportUncaughtError(failure(QStringLiteral("late")), std::nullopt);
  EXPECT_TRUE(pendingErrorQueue().isEmpty());
  EXPECT_TRUE(captured.isEmpty());
}

TEST_F(UncaughtErrorsTest, NetworkNoiseBecomesIssueReportsInsteadOfCrashReports) {
  test::IssueCapture issues(clock);
  recordCaptures();
  setCrashReportingEnabled(true);
  setCrashReportingStarted(true);
  // The title comes from a label and not from the first word: TlsError is reported as
  // TlsException. A network class name in the middle of the text doesn't count, so the sixth case
  // stays a crash report.
  struct Case {
    const char* text;
    const char* title;  // none: a crash report
  } cases[] = {
      {"SocketException: Connection refused", "uncaught_network_error: SocketException"},
      {"HandshakeException: handshake failed", "uncaught_network_error: HandshakeException"},
      {"TlsError: bad record", "uncaught_network_error: TlsException"},
      {"HttpException: Connection closed before full header",
       "uncaught_network_error: HttpException"},
      {"HttpClientError: unsolicited response without request", "http_unsolicited_response: idle"},
      {"the text names SocketException later", nullptr},
      {"StateError: bad state", nullptr},
  };
  for (const auto& c : cases) {
    issues.events.clear();
    captured.clear();
    reportUncaughtError(failure(QString::fromLatin1(c.text)), std::nullopt);
    // Issue reports are checked only after the event loop has run, whereas captures happen within
    // the report call.
    QCoreApplication::processEvents();
    if (c.title) {
      EXPECT_EQ(issues.titles(), QStringList{QString::fromLatin1(c.title)}) << c.text;
      EXPECT_TRUE(captured.isEmpty()) << c.text;
    } else {
      EXPECT_TRUE(issues.titles().isEmpty()) << c.text;
      EXPECT_EQ(captured.size(), 1) << c.text;
    }
  }
  issues.events.clear();
  // The probe decides the ending of the title: "idle" in the table above, "after_transition" when
  // it returns true. This text has no class name in front, so the phrase alone is recognised.
  setTransitionRecentProbe([] { return true; });
  reportUncaughtError(failure(QStringLiteral("unsolicited response without request")), {});
  QCoreApplication::processEvents();
  EXPECT_EQ(issues.titles(),
            QStringList{QStringLiteral("http_unsolicited_response: after_transition")});
}

TEST_F(UncaughtErrorsTest, AnInstalledLabelerDecides) {
  test::IssueCapture issues(clock);
  recordCaptures();
  setCrashReportingEnabled(true);
  // The installed labeler replaces the built-in matching. "connect refused" is labelled although
  // it names no class, and "SocketException: read" goes to the capture because nullopt is final.
  setNetworkErrorLabeler([](std::exception_ptr error) -> std::optional<QString> {
    if (uncaughtErrorText(error).contains(QLatin1String("refused")))
      return QStringLiteral("SocketException");
    return std::nullopt;
  });
  reportUncaughtError(failure(QStringLiteral("connect refused")), {});
  reportUncaughtError(failure(QStringLiteral("SocketException: read")), {});
  QCoreApplication::processEvents();
  EXPECT_EQ(issues.titles(),
            QStringList{QStringLiteral("uncaught_network_error: SocketException")});
  EXPECT_EQ(captured, QStringList{QStringLiteral("SocketException: read|-")});
}

TEST_F(UncaughtErrorsTest, SilentFrameworkErrorsAreNotReported) {
  FrameworkErrorDetails details;
  details.errorText = QStringLiteral("overflowed by 3 pixels");
  details.silent = true;
  reportErrorUnlessHandled(details);
  EXPECT_TRUE(pendingErrorQueue().isEmpty());
  details.silent = false;
  details.stack = QStringLiteral("#0 layout");
  reportErrorUnlessHandled(details);
  ASSERT_EQ(pendingErrorQueue().size(), 1);
  // The framework hands over plain text, yet the queue holds exceptions; the text must survive
  // that conversion.
  EXPECT_EQ(textOf(pendingErrorQueue().front().error), QStringLiteral("overflowed by 3 pixels"));
  EXPECT_EQ(pendingErrorQueue().front().stack, QStringLiteral("#0 layout"));
}

TEST(ErrorClassName, FirstClassNameOfTheText) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {{"StateError: bad state", "StateError"},
               {"FormatException: not JSON", "FormatException"},
               {"SocketException_2 closed", "Error"},
               {"lower Error", "Error"},
               {"PathNotFoundException", "PathNotFoundException"},
               {"", "Error"}};
  // "SocketException_2" must give the fallback "Error", not a name cut short at the underscore,
  // while a name that is the whole text is accepted.
  for (const auto& c : cases)
    EXPECT_EQ(errorClassName(failure(QString::fromLatin1(c.text))), QString::fromLatin1(c.name))
        << c.text;
}

}  // namespace
}  // namespace vusk
