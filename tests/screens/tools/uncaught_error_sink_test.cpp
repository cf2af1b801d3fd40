/*
 * Checks that an uncaught unsolicited-response error is titled by whether a data path rebuild is
 * running or has just ended, and that a class name is read from an exception's text. The fixture
 * drives the transition and the issue capture from one virtual clock, so advancing it ages the
 * rebuild without waiting. The transition has to be bound before an error is reported, or its
 * state cannot affect the title.
 */
#include "screens/tools/diagnostics/uncaught_error_sink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stdexcept>

#include "core/core_session.h"
#include "foundation/clock.h"
#include "foundation/uncaught_errors.h"
#include "support/issue_capture.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

std::exception_ptr unsolicited() {
  return std::make_exception_ptr(
      std::runtime_error("HttpClientError: unsolicited response without request"));
}

class TransitionRecentTest : public ::testing::Test {
 protected:
  void SetUp() override { vusk::detail::resetUncaughtErrorsForTest(); }
  void TearDown() override {
    // dataPath is destroyed after TearDown, so a pointer left bound here would dangle.
    bindTransitionRecent(nullptr);
    vusk::detail::resetUncaughtErrorsForTest();
  }
  // The title the sink reports for an unsolicited answer now.
  QString reported() {
    // Drops the titles of earlier calls, so only this report is judged.
    issues.events.clear();
    reportUncaughtError(unsolicited(), std::nullopt);
    QCoreApplication::processEvents();
    const QStringList titles = issues.titles();
    // No report gives an empty string and several give a joined one, so neither can match an
    // expected title.
    return titles.size() == 1 ? titles.front() : titles.join(u'|');
  }
  VirtualClock clock;
  test::IssueCapture issues{clock};
  DataPathTransition dataPath{clock};
};

TEST_F(TransitionRecentTest, UnsolicitedAnswersAreToldByTheirDistanceFromARebuild) {
  EXPECT_FALSE(isTransitionRecent(dataPath)) << "no rebuild yet";
  bindTransitionRecent(&dataPath);
  // Each case uses its own message, since one type and message is sent at most once in 300 s.
  EXPECT_EQ(reported(), QStringLiteral("http_unsolicited_response: idle"));

  dataPath.enter();
  EXPECT_TRUE(isTransitionRecent(dataPath)) << "while it runs";
  clock.advance(60s);
  EXPECT_TRUE(isTransitionRecent(dataPath)) << "a long rebuild is still recent";
  dataPath.leave();
  clock.advance(9s);
  EXPECT_TRUE(isTransitionRecent(dataPath));
  EXPECT_EQ(reported(), QStringLiteral("http_unsolicited_response: after_transition"));
  // 9 s + 1 s is exactly 10 s after leave(), so the limit itself no longer counts as recent.
  clock.advance(1s);
  EXPECT_FALSE(isTransitionRecent(dataPath)) << "10 s after its end it is no longer recent";
  clock.advance(1s);
  EXPECT_FALSE(isTransitionRecent(dataPath));
}

TEST_F(TransitionRecentTest, ElevenSecondsAfterARebuildIsIdle) {
  bindTransitionRecent(&dataPath);
  dataPath.enter();
  dataPath.leave();
  clock.advance(11s);
  EXPECT_EQ(reported(), QStringLiteral("http_unsolicited_response: idle"));
}

TEST(ErrorClassNameOfTheSink, TrayAndSinkLabels) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {{"FormatException: bad input", "FormatException"},
               {"Exception: x", "Error"},
               {"socket closed", "Error"},
               {"TlsHandshakeError: alert 40", "TlsHandshakeError"}};
  for (const Case& c : cases)
    EXPECT_EQ(errorClassName(std::make_exception_ptr(std::runtime_error(c.text))).toStdString(),
              c.name)
        << c.text;
}

}  // namespace
}  // namespace vusk::screens::tools
