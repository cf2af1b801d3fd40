// The protected pipe with real client processes: other users, other programs, other sessions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "helper_fixture.h"
#include "platform/process.h"
#include "service/hub/helper_log.h"
#include "service/transport/pipe_server.h"

namespace vusk::helper {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HelperFixture;

const std::string kPeersKey(64, 'f');

std::string request(const std::string& target, const std::string& body = {}) {
  return "POST " + target +
         " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nx-vusk-helper: " + kPeersKey +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

struct ProbeRun {
  int exitCode = -1;
  std::string out;    // "open failed <code>" when the pipe did not open
  std::string reply;  // the reply bytes as read
};

// The server runs in this test process; the clients are the probe program, run as root or
// as another user. Sessions come from the test resolver: each client is in the session set
// for it before it starts (this test program's own connections in session 4).
class PipePeers : public HelperFixture {
 protected:
  void SetUp() override {
    HelperFixture::SetUp();
    if (!isRoot()) GTEST_SKIP() << "needs root to run clients as other users";
    probe = fs::canonical(VUSK_PIPE_PROBE_EXE);
    // The build folder holds the real helper and the probe: the probe is the registered app.
    setOwnExecutableForTesting(probe.parent_path() / "VuskHelperService");
    // Other users must reach the pipe's folder and the files a probe waits for.
    ::chmod(tempPath().c_str(), 0711);
    ::chmod(tempPath("platform").c_str(), 0711);
  }
  void TearDown() override {
    if (server) server->stop();
    server.reset();
    HelperFixture::TearDown();
  }
  void registerApp(const fs::path& exe, uid_t user = test::kUserUid) {
    setProcessArguments({"VuskHelperService", "--service-name", "PeerSvc", "--client-exe",
                         exe.string(), "--client-sid", platform::sidForUid(user)});
  }
  void startServer(HelperServerOptions options = {}) {
    if (!options.routes.authKey) options.routes.authKey = [] { return kPeersKey; };
    options.peerFacts.sessionOf = [this](pid_t) {
      return std::optional<std::uint32_t>(clientSession.load());
    };
    auto started = HelperServer::start(std::move(options));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<HelperServer>>(started))
        << std::get<std::string>(started);
    server = std::move(std::get<std::unique_ptr<HelperServer>>(started));
  }
  platform::ProcessOptions probeOptions(std::optional<uid_t> uid, const std::string& bytes,
                                        std::uint32_t session, const std::string& tag) {
    const auto requestFile = tempPath("request-" + tag);
    test::writeFile(requestFile, bytes);
    platform::ProcessOptions o;
    o.program = probe;
    o.arguments = {server->pipeName(), "--request", requestFile.string(), "--reply",
                   tempPath("reply-" + tag).string()};
    if (uid) o.arguments.insert(o.arguments.end(), {"--uid", std::to_string(*uid)});
    clientSession = session;
    return o;
  }
  ProbeRun runProbe(std::optional<uid_t> uid, const std::string& bytes, std::uint32_t session = 4,
                    const std::string& tag = "probe") {
    ProbeRun run;
    auto p = platform::Process::start(probeOptions(uid, bytes, session, tag));
    if (!p) {
      run.out = "start failed: " + p.status.message;
      return run;
    }
    const auto exit = (*p)->waitFor(30s);
    (*p)->waitOutputDone(2s);
    run.exitCode = exit ? exit->exitCode : -1;
    for (const auto& line : (*p)->stdoutLines()) run.out += line;
    run.reply = test::readFile(tempPath("reply-" + tag));
    return run;
  }
  fs::path probe;
  std::unique_ptr<HelperServer> server;
  std::atomic<std::uint32_t> clientSession{4};
};

TEST_F(PipePeers, WhoGetsIn) {
  registerApp(probe);
  startServer();
  // The socket belongs to the registered user alone, in a folder only root may add to.
  struct stat socket {
  }, folder{};
  const auto path = platform::pipeSocketPath(server->pipeName());
  ASSERT_EQ(::lstat(path.c_str(), &socket), 0);
  ASSERT_EQ(::lstat(path.parent_path().c_str(), &folder), 0);
  EXPECT_EQ(socket.st_uid, test::kUserUid);
  EXPECT_EQ(socket.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_uid, 0u);
  EXPECT_EQ(folder.st_mode & 0022, 0u);
  const std::string served = "\r\n\r\n14";
  struct Case {
    const char* name;
    std::optional<uid_t> uid;
    std::uint32_t session;
    std::string expectOut;    // what the probe prints (the open's failure)
    std::string expectReply;  // a part of the reply, or the whole raw refusal
    bool whole;
  };
  const Case cases[] = {
      {"registered user with the registered program", test::kUserUid, 4, "", served, false},
      {"another user: refused by the pipe itself", test::kOtherUid, 4, "open failed 5", "", true},
      {"an administrator that is not the registered user", std::nullopt, 4, "",
       peerRejectReply(PeerRejectReason::UserMismatch), true},
      {"the registered user in session 0", test::kUserUid, 0, "",
       peerRejectReply(PeerRejectReason::Session0), true},
  };
  for (const auto& c : cases) {
    const auto run = runProbe(c.uid, request("/version"), c.session);
    EXPECT_EQ(run.out, c.expectOut) << c.name;
    if (c.whole) {
      EXPECT_EQ(run.reply, c.expectReply) << c.name;
    } else {
      EXPECT_NE(run.reply.find(c.expectReply), std::string::npos) << c.name << ": " << run.reply;
    }
  }
}

TEST_F(PipePeers, ProgramIdentity) {
  // A byte-identical copy registered elsewhere: the probe is another program to it.
  const auto copyDir = tempPath("copy");
  fs::create_directories(copyDir);
  test::writeFile(copyDir / "VuskHelperService", "helper");
  fs::copy_file(probe, copyDir / "Vusk");
  // A hard link to the probe in a folder of its own (on the build folder's file system).
  const auto linkDir = probe.parent_path() / ("peer-link-" + std::to_string(::getpid()));
  fs::create_directories(linkDir);
  test::writeFile(linkDir / "VuskHelperService", "helper");
  std::error_code linkError;
  fs::create_hard_link(probe, linkDir / "Vusk", linkError);
  struct Case {
    const char* name;
    fs::path dir;
    std::string reply;
    bool whole;
  };
  std::vector<Case> cases = {
      {"copy", copyDir, peerRejectReply(PeerRejectReason::ExeMismatch), true},
  };
  if (!linkError) cases.push_back({"hard link", linkDir, "\r\n\r\nok", false});
  for (const auto& c : cases) {
    clearHelperLogForTesting();
    resetPeerRejectLogForTesting();
    setOwnExecutableForTesting(c.dir / "VuskHelperService");
    registerApp(c.dir / "Vusk");
    startServer();
    const auto run = runProbe(test::kUserUid, request("/auth"));
    if (c.whole) {
      EXPECT_EQ(run.reply, c.reply) << c.name;
    } else {
      EXPECT_NE(run.reply.find(c.reply), std::string::npos) << c.name << ": " << run.reply;
    }
    server->stop();
    server.reset();
  }
  fs::remove_all(linkDir);
  if (linkError) GTEST_SKIP() << "no hard link possible here: " << linkError.message();
}

TEST_F(PipePeers, RegisteredProgramGoneIsExeMissingAndStillRecordsTheSession) {
  const auto dir = tempPath("gone");
  fs::create_directories(dir);
  test::writeFile(dir / "VuskHelperService", "helper");
  fs::copy_file(probe, dir / "Vusk");
  setOwnExecutableForTesting(dir / "VuskHelperService");
  registerApp(dir / "Vusk");
  startServer();
  fs::remove(dir / "Vusk");
  const auto run = runProbe(test::kUserUid, request("/auth"), 6);
  EXPECT_EQ(run.reply, peerRejectReply(PeerRejectReason::ExeMissing));
  EXPECT_EQ(lastPeerSession(), 6u);
}

TEST_F(PipePeers, StartKeepsTheSessionOfItsOwnConnection) {
  registerApp(probe);
  std::mutex mutex;
  std::vector<std::uint32_t> sessions;
  HelperServerOptions options;
  options.routes.start = [&](const StartParams&, const RequestContext& context) {
    std::lock_guard lock(mutex);
    sessions.push_back(context.peerSession);
    return std::string();
  };
  startServer(std::move(options));
  // The registered app of session 4 connects and waits before it sends its /start.
  const auto go = tempPath("go");
  auto o = probeOptions(test::kUserUid, request("/start", R"({"path":"p"})"), 4, "app");
  o.arguments.insert(o.arguments.end(), {"--wait-file", go.string()});
  auto app = platform::Process::start(std::move(o));
  ASSERT_TRUE(app);
  for (int i = 0; i < 3000 && lastPeerSession() != 4; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(lastPeerSession(), 4u);
  // Meanwhile another program of the same user, in session 9, is refused for its executable,
  // after the user check has recorded its session.
  const auto copyDir = tempPath("other");
  fs::create_directories(copyDir);
  fs::copy_file(probe, copyDir / "helper_pipe_probe");
  const auto realProbe = probe;
  probe = copyDir / "helper_pipe_probe";
  const auto refused = runProbe(test::kUserUid, request("/start", R"({"path":"p"})"), 9, "other");
  probe = realProbe;
  EXPECT_EQ(refused.reply, peerRejectReply(PeerRejectReason::ExeMismatch));
  EXPECT_EQ(lastPeerSession(), 9u);
  test::writeFile(go, "");
  ASSERT_TRUE((*app)->waitFor(30s));
  EXPECT_NE(test::readFile(tempPath("reply-app")).find("200 OK"), std::string::npos);
  std::lock_guard lock(mutex);
  EXPECT_EQ(sessions, std::vector<std::uint32_t>{4});
}

// Refused clients from this test program (root, not the registered user).
class PipeRefusals : public PipePeers {
 protected:
  void SetUp() override {
    PipePeers::SetUp();
    if (IsSkipped()) return;
    registerApp(probe);
    clearHelperLogForTesting();
    resetPeerRejectLogForTesting();
  }
  std::unique_ptr<platform::PipeStream> open() {
    auto stream = platform::openPipe(server->pipeName());
    EXPECT_TRUE(stream) << stream.status.message;
    return stream ? std::move(*stream) : nullptr;
  }
};

TEST_F(PipeRefusals, DrainEndsAtTheBlankLineAtEightKilobytesOrAtTheDeadline) {
  const auto refusal = peerRejectReply(PeerRejectReason::UserMismatch);
  {
    // A deadline far away: each of these ends long before it.
    HelperServerOptions options;
    options.rejectDeadline = 60s;
    startServer(std::move(options));
    struct Case {
      const char* name;
      std::vector<std::string> writes;
      bool closeWrite;
    };
    const Case cases[] = {
        {"a whole request head", {"GET /version HTTP/1.1\r\nHost: x\r\n\r\n"}, false},
        {"the blank line split over two writes", {"GET / HTTP/1.1\r\n\r", "\n"}, false},
        {"8192 bytes without a blank line", {std::string(8192, 'a')}, false},
        {"the end of the stream", {"GET / HTTP/1.1\r\n"}, true},
    };
    for (const auto& c : cases) {
      auto s = open();
      ASSERT_TRUE(s);
      const auto started = std::chrono::steady_clock::now();
      for (const auto& bytes : c.writes) {
        s->writeAll(bytes);
        std::this_thread::sleep_for(5ms);
      }
      if (c.closeWrite) s->shutdownWrite();
      EXPECT_EQ(s->readToEnd().value_or("read failed"), refusal) << c.name;
      EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << c.name;
    }
    server->stop();
    server.reset();
  }
  // A silent client gets the refusal once the 2 s have passed, not before.
  startServer();
  auto silent = open();
  ASSERT_TRUE(silent);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(silent->readToEnd().value_or("read failed"), refusal);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1900ms);
}

TEST_F(PipeRefusals, TheThirtyThirdRefusedClientIsClosedWithoutAReply) {
  HelperServerOptions options;
  options.rejectDeadline = 60s;  // the 32 silent clients hold their writers throughout
  startServer(std::move(options));
  std::vector<std::unique_ptr<platform::PipeStream>> silent;
  for (int i = 0; i < 32; ++i) silent.push_back(open());
  auto extra = open();
  ASSERT_TRUE(extra);
  extra->writeAll("GET /version HTTP/1.1\r\n\r\n");
  EXPECT_EQ(extra->readToEnd().value_or(""), "");
  // The waiting ones still get their refusal once they finish their request.
  for (auto& s : silent) {
    ASSERT_TRUE(s);
    s->writeAll("\r\n\r\n");
    EXPECT_EQ(s->readToEnd().value_or("read failed"),
              peerRejectReply(PeerRejectReason::UserMismatch));
  }
  // Their writers are free again.
  auto later = open();
  later->writeAll("\r\n\r\n");
  EXPECT_EQ(later->readToEnd().value_or("read failed"),
            peerRejectReply(PeerRejectReason::UserMismatch));
}

TEST_F(PipeRefusals, TwelveRefusalsInAMinuteLogFiveLines) {
  std::atomic<std::int64_t> now{1'800'000'000 / 60 * 60 + 5};
  HelperServerOptions options;
  options.systemSeconds = [&] { return now.load(); };
  startServer(std::move(options));
  const auto refuse = [&] {
    auto s = open();
    s->writeAll("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(s->readToEnd().value_or(""), peerRejectReply(PeerRejectReason::UserMismatch));
  };
  for (int i = 0; i < 12; ++i) refuse();
  EXPECT_EQ(helperLogEntries().size(), 5u);
  now += 60;  // the next clock minute
  refuse();
  const auto log = helperLogEntries();
  ASSERT_EQ(log.size(), 6u);
  for (const auto& line : log)
    EXPECT_EQ(line.rfind("[peer] 拒绝连接 user_mismatch: pid " + std::to_string(::getpid()) +
                             " sid " + platform::sidForUid(0) + "\n",
                         0),
              0u)
        << line;
}

}  // namespace
}  // namespace vusk::helper
