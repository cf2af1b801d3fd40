// System proxy, method channels, single instance, shell open and elevation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/elevation.h"
#include "platform/method_channel.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/system_proxy.h"
#include "support/temp_root.h"

namespace vusk::platform {
namespace {

using namespace std::chrono_literals;

// The fixture adds nothing to TempDirFixture; tests that touch the registry, files or sockets use
// it, while the pure channel test below runs without a root of its own.
class DesktopTest : public test::TempDirFixture {};

TEST_F(DesktopTest, StartAndStopProxyThroughTheChannel) {
  MethodChannelHub hub;
  SystemProxy proxy;
  registerSystemProxyChannel(hub, proxy);
  MethodChannel channel(channels::kProxy, hub);
  // An empty optional means no reply has come. The asserts follow each call without waiting, so
  // these handlers have to reply before invokeMethod returns.
  std::optional<MethodResult> got;
  channel.invokeMethod("StartProxy", {{"port", 7890}, {"bypassDomain", {"localhost", "*.lan"}}},
                       [&](MethodResult r) { got = r; });
  ASSERT_TRUE(got && got->ok());
  EXPECT_EQ(got->value, true);
  Registry reg;
  EXPECT_EQ(*reg.getDword(RegHive::CurrentUser, regkeys::kInternetSettings, "ProxyEnable"), 1u);
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser, regkeys::kInternetSettings, "ProxyServer"),
            "127.0.0.1:7890");
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser, regkeys::kInternetSettings, "ProxyOverride"),
            "localhost;*.lan");
  // The same state is read a second time through the connection view, which has to agree with the
  // registry values checked above.
  auto lan = proxy.queryConnection();
  ASSERT_TRUE(lan.ok());
  EXPECT_EQ(lan->flags, proxyflags::kDirect | proxyflags::kProxy);

  // Emptied so that the reply left over from StartProxy cannot pass for an answer to StopProxy.
  got.reset();
  channel.invokeMethod("StopProxy", nullptr, [&](MethodResult r) { got = r; });
  ASSERT_TRUE(got && got->ok());
  EXPECT_EQ(got->value, true);
  // Stopping takes kProxy out of the flags and leaves kDirect, so only the flags tell whether a
  // proxy is in force.
  EXPECT_EQ(proxy.queryConnection()->flags, proxyflags::kDirect);
  EXPECT_EQ(proxy.queryConnection()->proxyServer, "127.0.0.1:7890");  // the text stays

  // Badly typed or absent arguments are answered with Error, while a number outside the port
  // range, such as 0 or 70000 (above 65535), is a Success that carries false. A caller therefore
  // has to look at both the kind and the value.
  struct Case {
    nlohmann::json args;
    MethodResult::Kind kind;
    nlohmann::json value;
  } cases[] = {
      {{{"port", "7890"}}, MethodResult::Kind::Error, nullptr},
      {nullptr, MethodResult::Kind::Error, nullptr},
      {{{"port", 0}}, MethodResult::Kind::Success, false},
      {{{"port", 70000}}, MethodResult::Kind::Success, false},
  };
  for (const auto& c : cases) {
    got.reset();
    channel.invokeMethod("StartProxy", c.args, [&](MethodResult r) { got = r; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, c.kind) << c.args.dump();
    // The nullptr in the Error rows only fills the field; an error's value is not compared.
    if (c.kind == MethodResult::Kind::Success) {
      EXPECT_EQ(got->value, c.value);
    }
  }
  got.reset();
  // A method the handler does not know still gets a reply, so a caller is not left waiting for
  // one.
  channel.invokeMethod("Nope", nullptr, [&](MethodResult r) { got = r; });
  EXPECT_EQ(got->kind, MethodResult::Kind::NotImplemented);
}

TEST_F(DesktopTest, ARegistryFailureMakesStartProxyAnswerFalse) {
  Registry reg;
  SystemProxy proxy(reg);
  // The proxy was built on this same registry object, so the injected failure hits the next
  // operation that startProxy makes.
  reg.failNext(1);
  EXPECT_FALSE(proxy.startProxy(7890, {}));
  EXPECT_EQ(proxy.queryConnection()->flags, proxyflags::kDirect);  // nothing in force
  // The single injected failure is used up by now, so the identical call goes through. The failed
  // attempt left nothing that blocks a retry.
  EXPECT_TRUE(proxy.startProxy(7890, {}));
}

TEST_F(DesktopTest, WinInetViewSetsEveryConnectionDirect) {
  SystemProxy proxy;
  ASSERT_TRUE(proxy.startProxy(7890, {}));
  // The entry starts with proxy and auto-detect flags set, so that the switch to direct below has
  // something to clear.
  ConnectionProxy vpn{proxyflags::kDirect | proxyflags::kProxy | proxyflags::kAutoDetect,
                      "10.0.0.2:3128", "", ""};
  ASSERT_TRUE(proxy.setConnection("Work VPN", vpn));
  EXPECT_EQ(*proxy.queryConnection("Work VPN"), vpn);
  EXPECT_EQ(proxy.rasEntries(), std::vector<std::string>{"Work VPN"});
  // An unknown connection name is reported as code 2, not as an empty or direct setting.
  EXPECT_EQ(proxy.queryConnection("Absent").code(), 2);
  // The call without a name is for the default connection; named connections are listed by
  // rasEntries and switched one by one. As with StopProxy, the flags change and the server text
  // remains.
  ASSERT_TRUE(proxy.setDirect());
  for (const auto& ras : proxy.rasEntries()) ASSERT_TRUE(proxy.setDirect(ras));
  EXPECT_EQ(proxy.queryConnection()->flags, proxyflags::kDirect);
  EXPECT_EQ(proxy.queryConnection("Work VPN")->flags, proxyflags::kDirect);
  EXPECT_EQ(proxy.queryConnection("Work VPN")->proxyServer, "10.0.0.2:3128");
}

TEST(MethodChannelTest, RepliesAreAsynchronousAndAtMostOnce) {
  MethodChannelHub hub;
  // Holds the reply object beyond the handler's return, which is what lets the answer come later
  // and from another thread.
  MethodReply saved;
  hub.setHandler(channels::kPower, [&](const std::string& m, const nlohmann::json&, MethodReply r) {
    EXPECT_EQ(m, "onSystemSleep");
    saved = r;
  });
  int replies = 0;
  MethodChannel(channels::kPower, hub).invokeMethod("onSystemSleep", nullptr, [&](MethodResult) {
    ++replies;
  });
  EXPECT_EQ(replies, 0);  // not yet answered
  // The answer is given on a second thread. Joining it before replies is read orders the two
  // accesses, so the plain int needs no lock.
  std::thread([&] { saved(MethodResult::success()); }).join();
  // This goes through the same saved object again. The first answer used it up, so the callback
  // does not run twice and the count stays at 1.
  saved(MethodResult::success());
  EXPECT_EQ(replies, 1);
  // Setting an empty handler takes the channel's handler away. A later invoke is then answered
  // NotImplemented at once, so r is filled when the next line reads it.
  hub.setHandler(channels::kPower, {});
  std::optional<MethodResult> r;
  hub.invoke(channels::kPower, "onSystemWake", nullptr, [&](MethodResult x) { r = x; });
  EXPECT_EQ(r->kind, MethodResult::Kind::NotImplemented);
}

TEST_F(DesktopTest, NamedMutexAndLockFileAdmitOneProcess) {
  const std::string name = "Vusk_SingleInstance_Lock_v1_com.tolvi.vuskclient";
  auto first = NamedMutex::create(name);
  ASSERT_TRUE(first.ok());
  auto lockFile = tempPath("AppData/Vusk.lock");
  auto lock = acquireSingleInstanceLock(lockFile);
  ASSERT_TRUE(lock);
  // Both guards are meant to keep out another process, so a real one tries them while the parent
  // holds both. The child leaves through _exit, because a normal exit or return would run test and
  // fixture cleanup a second time on the shared temporary root.
  pid_t child = ::fork();
  if (child == 0) {
    // Code 183 is the Windows code for an object that already exists. The child exits with 0 only
    // if it got this code and also failed to take the file lock.
    int code = NamedMutex::create(name).code();
    bool locked = acquireSingleInstanceLock(lockFile) != nullptr;
    ::_exit(code == 183 && !locked ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // released with its holder; a file left behind does not count
  first.value.reset();
  lock.reset();
  // The file outlives the lock on purpose of this check: what admits or refuses a process is the
  // lock held on the file, not its presence.
  EXPECT_TRUE(std::filesystem::exists(lockFile));
  EXPECT_TRUE(NamedMutex::create(name).ok());
  EXPECT_TRUE(acquireSingleInstanceLock(lockFile));
}

TEST_F(DesktopTest, SecondInstanceAsksTheHolderToShowItsWindow) {
  EXPECT_FALSE(requestActivation("vusk-main"));  // no holder yet
  // Atomic, since the callback need not run on the thread that sends the request.
  std::atomic<int> shown{0};
  auto listener =
      ActivationListener::listen("vusk-main", [&](std::vector<std::string>) { ++shown; });
  ASSERT_TRUE(listener.ok());
  // One name has one listener at a time: a second listen fails with code 5 while the first is
  // alive.
  EXPECT_EQ(ActivationListener::listen("vusk-main", [](std::vector<std::string>) {}).code(), 5);
  EXPECT_TRUE(requestActivation("vusk-main"));
  EXPECT_TRUE(requestActivation("vusk-main"));
  // The count is read without any wait, so a true result from requestActivation has to mean that
  // the callback has already run.
  EXPECT_EQ(shown.load(), 2);
  listener.value.reset();
  // Destroying the listener gives the name up, and a request then finds no holder, just as before
  // the first listen.
  EXPECT_FALSE(requestActivation("vusk-main"));
}

TEST_F(DesktopTest, ActivationForwardsTheSecondInstancesArguments) {
  std::mutex m;
  std::vector<std::vector<std::string>> got;
  auto listener = ActivationListener::listen("vusk-args", [&](std::vector<std::string> args) {
    std::lock_guard<std::mutex> g(m);
    got.push_back(std::move(args));
  });
  ASSERT_TRUE(listener.ok());
  const std::string link = "tolviclient://install-config?url=https%3A%2F%2Fa.test%2Fs";
  // This argument alone is as long as the whole byte limit, so it cannot fit behind the link.
  const std::string big(kActivationMaxBytes, 'x');
  // Five arguments more than the limit; the last row expects the first kActivationMaxArguments of
  // them to arrive.
  const std::vector<std::string> many(kActivationMaxArguments + 5, "a");
  struct Case {
    std::vector<std::string> sent;
    std::vector<std::string> arrived;
  } cases[] = {
      {{}, {}},
      {{link}, {link}},
      {{"--flag", "", "ünï code", link}, {"--flag", "", "ünï code", link}},
      // whole arguments that fit, in order; one over the limit and all after it are dropped
      {{link, big, "after"}, {link}},
      {many, std::vector<std::string>(kActivationMaxArguments, "a")},
  };
  // Dropped arguments do not fail the request: the window is still shown and the sender still gets
  // true. An empty list also reaches the callback, as an empty vector.
  for (const Case& c : cases) EXPECT_TRUE(requestActivation("vusk-args", c.sent));
  std::lock_guard<std::mutex> g(m);
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].arrived) << "case " << i;
}

TEST_F(DesktopTest, ActivationRequestsOverTheLimitOrMalformedShowWithoutArguments) {
  std::atomic<int> shown{0};
  std::mutex m;
  std::vector<std::vector<std::string>> got;
  auto listener = ActivationListener::listen("vusk-raw", [&](std::vector<std::string> args) {
    std::lock_guard<std::mutex> g(m);
    ++shown;
    got.push_back(std::move(args));
  });
  ASSERT_TRUE(listener.ok());
  // Writes raw bytes to the listener's pipe, bypassing the framing of requestActivation. The write
  // side is shut so the listener sees the end of the request, and true means that at least two
  // bytes of answer came after a wait of at most three seconds.
  auto send = [](const std::string& raw) {
    auto conn = openPipe("\\\\.\\pipe\\vusk-activate-" + std::to_string(::geteuid()) + "-vusk-raw",
                         PipeClientOptions{::geteuid()});
    if (!conn) return false;
    (*conn)->writeAll(raw);
    (*conn)->shutdownWrite();
    if ((*conn)->waitReadable(std::chrono::seconds(3)) != 1) return false;
    char buf[4];
    return (*conn)->read(buf, sizeof buf) >= 2;
  };
  // The header announces one byte more than allowed and no payload follows. This and the
  // unreadable count below are still answered and show the window, but with no arguments.
  EXPECT_TRUE(send("show " + std::to_string(kActivationMaxBytes + 1) + "\n"));  // over the limit
  EXPECT_TRUE(send("show abc\n"));
  EXPECT_FALSE(send("hello\n"));      // not a request: nothing shown, no answer
  // Ten bytes are promised and two arrive. A cut-off payload is dropped altogether, which is why
  // shown stays at 2.
  EXPECT_FALSE(send("show 10\nab"));  // ended before its payload
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(shown.load(), 2);
  for (const auto& args : got) EXPECT_TRUE(args.empty());
}

TEST_F(DesktopTest, UrlLauncherOpensOnlyAllowedSchemes) {
  std::vector<std::string> opened;
  setShellOpener([&](const std::string& t) {
    opened.push_back(t);
    return true;
  });
  // Schemes match without regard to case, http needs its two slashes, and a line break anywhere
  // refuses the address.
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.com/a?b=c", true},
      {"HTTP://example.com", true},
      {"mailto:support@example.com", true},
      {"tg://resolve?domain=x", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http:example.com", false},
      {"https://example.com/\nx", false},
      {"", false},
      {"no scheme", false},
  };
  for (const auto& c : cases) EXPECT_EQ(openUrl(c.url), c.ok) << c.url;
  // A list given by the caller replaces the default one: mailto passed above but is refused here.
  EXPECT_FALSE(openUrl("mailto:a@b.c", {"http", "https"}));
  // Four rows are expected to open, and the refused mailto call must not have added a fifth.
  EXPECT_EQ(opened.size(), 4u);
  std::ofstream(tempPath("setup.exe")) << "MZ";
  EXPECT_TRUE(shellOpenFile(tempPath("setup.exe")));
  // A missing file is refused before the opener is called, so the last recorded target is still
  // setup.exe.
  EXPECT_FALSE(shellOpenFile(tempPath("missing.exe")));
  EXPECT_EQ(opened.back(), tempPath("setup.exe").string());
  setShellOpener({});
  // the default opener runs a real program with the target as one argument
  const auto out = tempPath("opened.txt");
  std::ofstream(tempPath("opener.sh"))
      << "#!/bin/sh\nprintf '%s' \"$1\" > " << out.string() << "\n";
  std::filesystem::permissions(tempPath("opener.sh"), std::filesystem::perms::owner_all);
  ::setenv("VUSK_SHELL_OPENER", tempPath("opener.sh").c_str(), 1);
  // The blank, semicolon and $(x) would be split or expanded if a shell read the address as
  // command text. Passed as one argument, it reaches the script's $1 unchanged.
  EXPECT_TRUE(openUrl("https://example.com/a b;$(x)"));
  ::unsetenv("VUSK_SHELL_OPENER");
  // Reading the file straight away relies on openUrl having waited for the opener to finish.
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "https://example.com/a b;$(x)");
  EXPECT_TRUE(markDownloadedFromInternet(tempPath("setup.exe")));
  EXPECT_STREQ(kZoneIdentifierText, "[ZoneTransfer]\r\nZoneId=3\r\n");
}

TEST_F(DesktopTest, ElevationRunsDirectlyOrReportsTheConfiguredRefusal) {
  const auto marker = tempPath("elevated.txt");
  // With sh -c, the first argument after the script becomes $0, so the marker path is handed over
  // as data and needs no quoting inside the script text.
  auto r = runElevated("/bin/sh", {"-c", "echo done > \"$0\"", marker.string()}, 10s);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_EQ(runElevated(tempPath("missing"), {}).code, 2);

  // Neither refusal is ok, but just the Cancel mode reports cancelled, which lets a caller tell a
  // declined prompt from a failure.
  setElevationMode(ElevationMode::Cancel);
  auto cancelled = runElevated("/bin/true", {});
  EXPECT_TRUE(cancelled.cancelled());
  EXPECT_FALSE(cancelled.ok());
  setElevationMode(ElevationMode::Fail);
  auto failed = runElevated("/bin/true", {});
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(failed.cancelled());
  // Clearing the mode set in code lets the environment variable decide; with "cancel" the run ends
  // with code 5.
  setElevationMode(std::nullopt);
  ::setenv("VUSK_ELEVATION", "cancel", 1);
  EXPECT_EQ(runElevated("/bin/true", {}).code, 5);
  ::unsetenv("VUSK_ELEVATION");
}

}  // namespace
}  // namespace vusk::platform
