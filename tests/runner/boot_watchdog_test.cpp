#include <gtest/gtest.h>

#include <fstream>

#include "boot_watchdog.h"
#include "support/temp_root.h"

namespace {
using namespace vusk::runner;
namespace fs = std::filesystem;

// A start told as the log's content over the watchdog's own time: `at(s)` is what the file
// holds at second s (none: no log yet).
struct StartStory {
  std::function<std::optional<std::string>(int second)> at;
};

struct WatchRun {
  WatchdogEnd end;
  std::vector<int> readsAt;
  std::optional<int> boxLimit;
  int boxes = 0;
};

WatchRun watch(const StartStory& story) {
  WatchRun run{};
  int now = 0;
  WatchdogParts parts;
  parts.sleep = [&](std::chrono::seconds s) { now += int(s.count()); };
  parts.read = [&] {
    run.readsAt.push_back(now);
    const auto content = story.at(now);
    if (!content) return BootLogReading{};
    return BootLogReading{"/tmp/x-boot-diagnostics-1.log", *content};
  };
  parts.showBox = [&](int limit, const fs::path& log) {
    EXPECT_EQ(log, fs::path("/tmp/x-boot-diagnostics-1.log"));
    run.boxLimit = limit;
    ++run.boxes;
  };
  run.end = bootWatchdog(parts);
  return run;
}

std::vector<int> every5(int to) {
  std::vector<int> v;
  for (int s = 5; s <= to; s += 5) v.push_back(s);
  return v;
}

TEST(BootWatchdog, EndsAtTheEndMarkerAndWarnsAfterItsLimit) {
  const std::string start = "[     1ms] main:entry\n";
  // End marker at the 10 s read: ends there, never a box.
  WatchRun ended = watch({[&](int s) {
    return std::optional<std::string>(s >= 10 ? start + "[ 9000ms] main:after-runApp\n" : start);
  }});
  EXPECT_EQ(ended.end, WatchdogEnd::Finished);
  EXPECT_EQ(ended.readsAt, (std::vector<int>{5, 10}));
  EXPECT_EQ(ended.boxes, 0);

  // Binding up (at 20 s) but no end: cycles to 90 s, then the box names 90.
  WatchRun binding = watch({[&](int s) {
    return std::optional<std::string>(s >= 20 ? start + "[ 99ms] main:binding-ready\n" : start);
  }});
  EXPECT_EQ(binding.end, WatchdogEnd::BoxShown);
  auto reads = every5(90);
  reads.push_back(90);  // the final, fresh read
  EXPECT_EQ(binding.readsAt, reads);
  EXPECT_EQ(binding.boxLimit, 90);
  EXPECT_EQ(binding.boxes, 1);

  // Neither marker: the box after the 30 s cycle, naming 30; a runtime error line alone does
  // not matter, the missing end does.
  WatchRun neither = watch({[&](int) {
    return std::optional<std::string>(start + "[ 5ms] RUNTIME-ERROR/x :: late\n");
  }});
  reads = every5(30);
  reads.push_back(30);
  EXPECT_EQ(neither.readsAt, reads);
  EXPECT_EQ(neither.boxLimit, 30);
  EXPECT_EQ(neither.boxes, 1);

  // End marker and a boot-phase error line, both just before the final read: the box.
  int reads30 = 0;
  WatchRun lateError = watch({[&](int s) {
    if (s == 30 && ++reads30 == 2)
      return std::optional<std::string>(start + "[ 7ms] ERROR/framework-error :: boom\n" +
                                        "[ 8ms] main:after-runApp\n");
    return std::optional<std::string>(start);
  }});
  EXPECT_EQ(lateError.end, WatchdogEnd::BoxShown);
  EXPECT_EQ(lateError.boxLimit, 30);

  // End marker with only a runtime error at the final read: quiet.
  int finals = 0;
  WatchRun runtimeOnly = watch({[&](int s) {
    if (s == 30 && ++finals == 2)
      return std::optional<std::string>(start + "[ 8ms] main:after-runApp\n" +
                                        "[ 9ms] RUNTIME-ERROR/x :: later\n");
    return std::optional<std::string>(start);
  }});
  EXPECT_EQ(runtimeOnly.end, WatchdogEnd::Finished);
  EXPECT_EQ(runtimeOnly.boxes, 0);

  // No log at all: no box, the thread ends after the 30 s cycle.
  WatchRun noLog = watch({[](int) { return std::optional<std::string>(); }});
  EXPECT_EQ(noLog.end, WatchdogEnd::NoLog);
  EXPECT_EQ(noLog.boxes, 0);
  EXPECT_EQ(noLog.readsAt.back(), 30);
}

TEST(BootWatchdog, TheBindingMarkerLengthensTheLimitOnlyOnce) {
  // Seen at 85 s is too late: the limit was already reached at 30 s.
  WatchRun late = watch({[](int s) {
    return std::optional<std::string>(s >= 35 ? "main:binding-ready" : "main:entry");
  }});
  EXPECT_EQ(late.boxLimit, 30);
  // Seen at the 30 s read itself still counts (that cycle's read precedes the limit check).
  WatchRun atLimit = watch({[](int s) {
    return std::optional<std::string>(s >= 30 ? "main:binding-ready" : "main:entry");
  }});
  EXPECT_EQ(atLimit.boxLimit, 90);
}

TEST(BootWatchdog, ReadsThisProcessesLogOfAnyPrefix) {
  vusk::test::TempRoot root;
  const fs::path dir = root / "tmp";
  fs::create_directories(dir);
  EXPECT_TRUE(readBootDiagnosticsLog(dir, 42).path.empty());
  std::ofstream(dir / "b-boot-diagnostics-42.log") << "second";
  std::ofstream(dir / "a-boot-diagnostics-42.log") << "main:entry\n";
  std::ofstream(dir / "a-boot-diagnostics-420.log") << "other process";
  std::ofstream(dir / "-boot-diagnostics-43.log") << "no prefix";
  const BootLogReading r = readBootDiagnosticsLog(dir, 42);
  EXPECT_EQ(r.path, dir / "a-boot-diagnostics-42.log");
  EXPECT_EQ(r.content, "main:entry\n");
  EXPECT_TRUE(readBootDiagnosticsLog(dir, 43).path.empty()) << "a prefix is needed";
  EXPECT_TRUE(readBootDiagnosticsLog(root / "missing", 42).path.empty());
}

TEST(BootWatchdog, TheBoxTextAndTheChildsArguments) {
  const WatchdogBox box = watchdogBoxText(90, "/tmp/vusk-boot-diagnostics-7.log");
  EXPECT_EQ(box.caption, QString::fromUtf8("Tolvi Tolvi 启动诊断"));
  EXPECT_EQ(box.text,
            QString::fromUtf8("Tolvi Tolvi 启动可能异常（已超过 90 秒且检测到错误日志）。\n\n"
                              "诊断日志位置：\n/tmp/vusk-boot-diagnostics-7.log\n\n"
                              "是否打开 TEMP 文件夹？\n"
                              "  [是] 打开文件夹（找日志发给客服）\n"
                              "  [否] 继续等待（可能只是启动慢）"));
  const auto req = watchdogBoxRequest({kWatchdogBoxArgument, "30", "/tmp/a.log"});
  ASSERT_TRUE(req);
  EXPECT_EQ(req->limitSeconds, 30);
  EXPECT_EQ(req->logPath, "/tmp/a.log");
  for (const QStringList& bad :
       {QStringList{kWatchdogBoxArgument, "30"}, QStringList{kWatchdogBoxArgument, "x", "/a"},
        QStringList{kWatchdogBoxArgument, "-5", "/a"}, QStringList{"30", "/a", "b"},
        QStringList{kWatchdogBoxArgument, "30", ""}, QStringList{}})
    EXPECT_FALSE(watchdogBoxRequest(bad)) << bad.join(u' ').toStdString();
}

}  // namespace
