// Profile apply without connecting and the three-attempt re-import.
#include <gtest/gtest.h>

#include "core/profile_apply.h"
#include "foundation/started_task.h"
#include "support/await.h"
#include "support/log_capture.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Runs ProfileApplier on hooks that count their calls and fail as each test asks, with a
// VirtualClock that lets long waits pass at once. The exceptions thrown by the setup hook go
// through the classify hook, and the resulting ApplyErrorKind decides the path: a format error
// starts the re-import, no usable nodes is passed on to the caller, a timeout becomes a toast. Log
// lines and the Rig's counters then show which path was taken.
struct FormatError : std::runtime_error {
  FormatError() : std::runtime_error("cannot decipher") {}
};
struct NoNodes : std::runtime_error {
  NoNodes() : std::runtime_error("no nodes") {}
};

// The hooks capture this, so a Rig must stay in place and outlive the applier that holds them.
struct Rig {
  int setups = 0, refreshes = 0, imports = 0;
  int failSetups = 0;  // the first n setups fail with a format error
  bool noNodes = false, timeout = false, importRunning = false;
  // Left empty, it stands for a subscription URL that is not ready yet.
  std::optional<QString> url;
  std::vector<bool> importAnswers;
  ProfileApplyHooks hooks() {
    ProfileApplyHooks h;
    h.setup = [this]() -> QCoro::Task<void> {
      // Counted before the checks, so with failSetups = 1 the first call compares 1 <= 1 and
      // throws, and the second compares 2 <= 1 and succeeds.
      ++setups;
      if (noNodes) throw NoNodes();
      if (timeout) throw std::runtime_error("timeout");
      if (setups <= failSetups) throw FormatError();
      co_return;
    };
    h.updateGroups = [this]() -> QCoro::Task<void> {
      ++refreshes;
      co_return;
    };
    h.importRunning = [this] { return importRunning; };
    h.subscribeUrl = [this] { return url; };
    h.importSubscription = [this](QString) -> QCoro::Task<bool> {
      // Answers are taken in call order; once the list is used up, or when it is empty, an import
      // succeeds.
      const bool ok =
          imports < static_cast<int>(importAnswers.size()) ? importAnswers[imports] : true;
      ++imports;
      co_return ok;
    };
    // The specific types must be caught before std::exception. Both derive from it, so the general
    // handler placed first would class them as other. A timeout has no type of its own and is told
    // by its text.
    h.classify = [](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const FormatError&) {
        return ApplyErrorKind::format;
      } catch (const NoNodes&) {
        return ApplyErrorKind::noUsableNodes;
      } catch (const std::exception& x) {
        return std::string(x.what()) == "timeout" ? ApplyErrorKind::timeout : ApplyErrorKind::other;
      }
    };
    return h;
  }
};

TEST(ProfileApply, UrlNeverReadyGivesThreeNotReadyLinesAndEndsNormally) {
  test::LogCapture logs;
  VirtualClock clock;
  Rig rig;
  // Far more failures than the applier has attempts, so no setup can succeed and end the run
  // early.
  rig.failSetups = 100;
  ProfileApplier a(clock, rig.hooks());
  test::awaitTask(a.applyProfileNow(), clock, 30s, 500ms);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(logs.count(QStringLiteral("subscribeUrl 尚未就绪(尝试 %1/3)").arg(i)), 1) << i;
  EXPECT_EQ(logs.count(QStringLiteral("[apply-profile] ❌ auto re-import 3 attempts all failed")),
            1);
  EXPECT_EQ(logs.count(QStringLiteral("auto-recover failed, silent")), 1);
  EXPECT_EQ(rig.imports, 0);
}

TEST(ProfileApply, ReimportSucceedsAtTheSecondAttempt) {
  test::LogCapture logs;
  VirtualClock clock;
  Rig rig;
  rig.failSetups = 1;
  rig.url = QStringLiteral("https://sub.example/x");
  // The first import fails and the second succeeds. The next setup then passes as well, because
  // only the first was set to fail, and one group refresh follows.
  rig.importAnswers = {false, true};
  ProfileApplier a(clock, rig.hooks());
  const Millis start = clock.monotonic();
  test::awaitTask(a.applyProfileNow(), clock, 30s, 500ms);
  // Virtual time: the run with its failed first attempt has to wait at least five seconds.
  EXPECT_GE(clock.monotonic() - start, 5s);
  EXPECT_EQ(logs.count(QStringLiteral("auto re-import attempt 2/3")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("✅ auto re-import successful (attempt 2)")), 1);
  EXPECT_EQ(rig.refreshes, 1);
}

TEST(ProfileApply, NoNodesFailsAfterItsLineTimeoutToastsAndImportBlocks) {
  test::LogCapture logs;
  test::ToastCapture toasts;
  VirtualClock clock;
  Rig rig;
  rig.noNodes = true;
  ProfileApplier a(clock, rig.hooks());
  // This error reaches the caller, unlike the timeout below, which ends the apply normally.
  EXPECT_THROW(test::awaitTask(a.applyProfileNow()), NoNodes);
  EXPECT_EQ(logs.count(QStringLiteral("当前配置没有节点")), 1);
  // Has to be cleared, because the setup hook checks it before the timeout flag.
  rig.noNodes = false;
  rig.timeout = true;
  test::awaitTask(a.applyProfileNow());
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(
      toasts.toasts[0].text,
      QStringLiteral("Timed out communicating with the core process, please restart the app"));
  rig.importRunning = true;
  EXPECT_FALSE(test::awaitTask(a.applyProfileRecovery()));
  EXPECT_EQ(logs.count(QStringLiteral("正在导入订阅,跳过自动重导")), 1);
}

// The applier goes (its controller with it) while an apply or a re-import waits: what resumes
// afterwards stops there and calls none of the hooks it held.
TEST(ProfileApply, AnApplyThatResumesAfterItsApplierWentCallsNoFurtherHook) {
  for (const bool reimport : {false, true}) {
    SCOPED_TRACE(reimport ? "re-import" : "apply");
    VirtualClock clock;
    Rig rig;
    rig.url = QStringLiteral("https://sub.example/s");
    ProfileApplyHooks hooks = rig.hooks();
    if (reimport) {
      hooks.importSubscription = [&clock, &rig](QString) -> QCoro::Task<bool> {
        ++rig.imports;
        co_await clock.sleep(1s);
        co_return true;
      };
    } else {
      hooks.setup = [&clock, &rig]() -> QCoro::Task<void> {
        ++rig.setups;
        co_await clock.sleep(1s);
      };
    }
    auto applier = std::make_unique<ProfileApplier>(clock, std::move(hooks));
    // The lambda takes the applier as a parameter and captures nothing: the closure is a temporary
    // and is gone while the coroutine still waits, whereas parameters live in its frame.
    auto started = reimport ? startTask<bool>([](ProfileApplier& a) -> QCoro::Task<bool> {
      co_return co_await a.applyProfileRecovery();
    }(*applier))
                            : startTask<bool>([](ProfileApplier& a) -> QCoro::Task<bool> {
                                co_await a.applyProfileNow();
                                co_return true;
                              }(*applier));
    // The call must still be inside its 1 s sleep; had it finished already, dropping the applier
    // would test nothing.
    ASSERT_FALSE(started->done);
    applier.reset();
    // Passes the end of the sleep, so the call resumes with its applier gone.
    clock.advance(2s);
    EXPECT_TRUE(started->done);
    // In the re-import case a successful import would normally lead to a setup, so 0 shows that it
    // stopped right after resuming; in the apply case the 1 is the setup that was already waiting.
    EXPECT_EQ(rig.setups, reimport ? 0 : 1);
    EXPECT_EQ(rig.refreshes, 0);
  }
}

}  // namespace
}  // namespace vusk
