/*
 * Checks the helper's pipe in two layers: checkPipePeer as a decision over injected facts, and a
 * real HelperServer on the platform pipe with this test program as the client. The refusal table
 * starts from facts that pass and spoils one per row, which ties a reason to a single cause. The
 * server tests register an executable through the process arguments, start the server and compare
 * raw reply bytes. Arguments, the own-executable override, the AUTH variable, the helper log and
 * the refusal limiter are process-wide, so they must be set or cleared before a server starts or
 * log lines are counted.
 */
#include "service/transport/pipe_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "helper_fixture.h"
#include "service/hub/helper_log.h"

namespace vusk::helper {
namespace {

namespace fs = std::filesystem;
using platform::FileIdentity;
using test::HelperFixture;

// Shared by the AUTH variable, the server's authKey callback and the x-vusk-helper header of the
// requests, so that the three agree.
const std::string kServerKey(64, 'c');

// Facts of a well-behaved peer; each case spoils one.
PeerFacts goodFacts(const std::string& sid, FileIdentity exe) {
  PeerFacts f;
  f.sessionOf = [](pid_t) { return std::optional<std::uint32_t>(3); };
  f.processExists = [](pid_t) { return true; };
  // sid and exe are captured by value, so the callbacks stay valid after this function has
  // returned.
  f.userSidOf = [sid](pid_t) { return std::optional<std::string>(sid); };
  f.fileIdentityOf = [exe](const std::string&) { return std::optional<FileIdentity>(exe); };
  f.imagePathOf = [](pid_t) { return std::optional<std::string>("/opt/Vusk/Vusk"); };
  f.imageIdentityOf = [exe](pid_t) { return std::optional<FileIdentity>(exe); };
  return f;
}

// The socket's uid and the process's user are checked separately: with uid 7 the token still gives
// the registered sid, and the peer is refused although the detail shows that matching sid.
TEST(PeerCheck, RefusalTable) {
  const std::string sid = platform::sidForUid(1000);
  const ClientRegistration reg{sid, "/opt/Vusk/Vusk"};
  const FileIdentity exe{1, 2};
  const platform::PeerCredentials peer{42, 1000, 1000};
  struct Case {
    const char* name;
    std::function<void(PeerFacts&, platform::PeerCredentials&)> spoil;
    // Empty means the peer must be accepted; the detail is then not compared.
    std::optional<PeerRejectReason> reason;
    std::string detail;
  };
  const Case cases[] = {
      {"accepted", [](PeerFacts&, platform::PeerCredentials&) {}, std::nullopt, ""},
      {"no pid", [](PeerFacts&, platform::PeerCredentials& p) { p.pid = 0; },
       PeerRejectReason::NoPeer, "GetNamedPipeClientProcessId failed"},
      {"session unknown",
       [](PeerFacts& f, platform::PeerCredentials&) {
         f.sessionOf = [](pid_t) { return std::optional<std::uint32_t>(); };
       },
       PeerRejectReason::NoPeer, "pid 42: session unknown"},
      {"session 0",
       [](PeerFacts& f, platform::PeerCredentials&) {
         // A known session 0 has a reason of its own, while an unknown session is NoPeer, so the
         // empty optional and the value 0 must stay distinct.
         f.sessionOf = [](pid_t) { return std::optional<std::uint32_t>(0); };
       },
       PeerRejectReason::Session0, "pid 42 in session 0"},
      {"process gone",
       [](PeerFacts& f, platform::PeerCredentials&) {
         f.processExists = [](pid_t) { return false; };
       },
       PeerRejectReason::NoPeer, "OpenProcess(42) failed"},
      {"token unreadable",
       [](PeerFacts& f, platform::PeerCredentials&) {
         f.userSidOf = [](pid_t) { return std::optional<std::string>(); };
       },
       PeerRejectReason::NoPeer, "pid 42: token unreadable"},
      {"other user",
       [](PeerFacts& f, platform::PeerCredentials&) {
         // Given with a lower-case s and expected with an upper-case S in the detail: the sid is
         // normalised before it is reported.
         f.userSidOf = [](pid_t) { return std::optional<std::string>("s-1-5-21-0-0-0-7"); };
       },
       PeerRejectReason::UserMismatch, "pid 42 sid S-1-5-21-0-0-0-7"},
      {"socket of another uid", [](PeerFacts&, platform::PeerCredentials& p) { p.uid = 7; },
       PeerRejectReason::UserMismatch, "pid 42 sid " + sid},
      {"registered exe gone",
       [](PeerFacts& f, platform::PeerCredentials&) {
         // A registered path that gives no file is ExeMissing, a fault of the registration; a peer
         // whose own image cannot be read, in the next row, is NoPeer.
         f.fileIdentityOf = [](const std::string&) { return std::optional<FileIdentity>(); };
       },
       PeerRejectReason::ExeMissing, "/opt/Vusk/Vusk unreadable"},
      {"image unreadable",
       [](PeerFacts& f, platform::PeerCredentials&) {
         f.imagePathOf = [](pid_t) { return std::optional<std::string>(); };
       },
       PeerRejectReason::NoPeer, "pid 42: image unreadable"},
      {"another program",
       [](PeerFacts& f, platform::PeerCredentials&) {
         // Differs from the registered {1, 2} in one number while imagePathOf still gives the
         // registered path: an equal path does not help a peer whose file identity differs.
         f.imageIdentityOf = [](pid_t) { return std::optional<FileIdentity>(FileIdentity{1, 3}); };
       },
       PeerRejectReason::ExeMismatch, "pid 42 is /opt/Vusk/Vusk"},
  };
  for (const auto& c : cases) {
    auto facts = goodFacts(sid, exe);
    // Facts and peer are fresh copies for each row, so one row's spoiling cannot reach the next.
    auto p = peer;
    c.spoil(facts, p);
    const auto r = checkPipePeer(p, reg, facts);
    if (!c.reason) {
      EXPECT_TRUE(r.accepted()) << c.name;
      EXPECT_EQ(r.session, 3u);
      continue;
    }
    // Fatal, because the lines below dereference the rejection.
    ASSERT_FALSE(r.accepted()) << c.name;
    EXPECT_EQ(r.rejection->reason, *c.reason) << c.name;
    EXPECT_EQ(r.rejection->detail, c.detail) << c.name;
  }
}

// The user matches and the peer is refused only at the executable, yet session 9 is already
// recorded: lastPeerSession also covers peers that are turned away at that later step.
TEST(PeerCheck, SessionIsRecordedAfterTheUserCheck) {
  const std::string sid = platform::sidForUid(1000);
  auto facts = goodFacts(sid, {1, 2});
  facts.sessionOf = [](pid_t) { return std::optional<std::uint32_t>(9); };
  facts.fileIdentityOf = [](const std::string&) { return std::optional<FileIdentity>(); };
  const auto r = checkPipePeer({42, 1000, 1000}, {sid, "/x"}, facts);
  EXPECT_EQ(r.rejection->reason, PeerRejectReason::ExeMissing);
  EXPECT_EQ(lastPeerSession(), 9u);
}

TEST(PeerCheck, FiveLogLinesPerClockMinute) {
  clearHelperLogForTesting();
  resetPeerRejectLogForTesting();
  const PeerRejection r{PeerRejectReason::ExeMismatch, "pid 1 is /x"};
  // The clock value counts seconds: 60000 is the start of clock minute 1000, the loop's calls at
  // 60000 to 60011 share that minute, and 60060 opens minute 1001 with a new allowance.
  const std::int64_t minute = 60 * 1000;
  int written = 0;
  // Each true adds 1, so the sum counts the calls that were allowed to write.
  for (int i = 0; i < 12; ++i) written += logPeerRejection(r, minute + i);
  EXPECT_EQ(written, 5);
  EXPECT_TRUE(logPeerRejection(r, minute + 60));
  const auto log = helperLogEntries();
  // Five lines from the first minute and one from the next; the seven calls over the limit leave
  // no line.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0], "[peer] 拒绝连接 exe_mismatch: pid 1 is /x\n");
  clearHelperLogForTesting();
}

TEST(PeerCheck, RejectReplyText) {
  EXPECT_EQ(peerRejectReply(PeerRejectReason::Session0),
            "HTTP/1.1 403 Forbidden\r\nx-vusk-helper-reject: session0\r\ncontent-length: "
            "0\r\nconnection: close\r\n\r\n");
  // The cast walks the reasons by number; a reason numbered above 4 is not covered until the bound
  // is raised.
  for (int code = 0; code <= 4; ++code)
    EXPECT_NE(std::string(wireText(static_cast<PeerRejectReason>(code))), "");
}

// A real server on the platform pipe; the test program is the registered client.
class PipeServerTest : public HelperFixture {
 protected:
  void SetUp() override {
    HelperFixture::SetUp();
    // Resolving the link gives the program's real path, so that parent_path below is its folder
    // and not /proc/self.
    self = fs::canonical("/proc/self/exe");
    // The helper is placed beside this program because a registered client must lie directly in
    // the helper's folder, or the start is refused.
    setOwnExecutableForTesting(self.parent_path() / "VuskHelperService");
    ::setenv("AUTH", kServerKey.c_str(), 1);
  }
  // The registration is read from the arguments at start, so this must run before startServer. The
  // sid is that of the effective user, since the client connects from this same process.
  void registerSelf(const fs::path& exe, const std::string& service = "SvcTest") {
    setProcessArguments({"VuskHelperService", "--service-name", service, "--client-exe",
                         exe.string(), "--client-sid", platform::sidForUid(::geteuid())});
  }
  // A refused start is recorded as a test failure and gives nullptr, so callers assert the result
  // before using it.
  std::unique_ptr<HelperServer> startServer(HelperServerOptions options = {}) {
    if (!options.routes.authKey) options.routes.authKey = [] { return kServerKey; };
    // Replaces the lookup whatever the caller passed: the real session of the test process may be
    // 0 or unknown, and either would be refused.
    options.peerFacts.sessionOf = [](pid_t) { return std::optional<std::uint32_t>(1); };
    auto started = HelperServer::start(std::move(options));
    if (std::holds_alternative<std::string>(started)) {
      ADD_FAILURE() << std::get<std::string>(started);
      return nullptr;
    }
    return std::move(std::get<std::unique_ptr<HelperServer>>(started));
  }
  // Reads until the server closes the connection, so the bytes must end in a request that closes
  // it or is refused. Failures come back as texts that equal no expected reply.
  static std::string exchange(const std::string& pipe, const std::string& bytes) {
    auto stream = platform::openPipe(pipe);
    if (!stream) return "open failed: " + stream.status.message;
    (*stream)->writeAll(bytes);
    return (*stream)->readToEnd().value_or("read failed");
  }
  fs::path self;
};

// Built from kServerKey during start-up, so it must stay below it: globals of one file are
// initialised in the order of their definitions.
const std::string kVersionRequest =
    "GET /version HTTP/1.1\r\nHost: localhost\r\nConnection: "
    "close\r\nx-vusk-helper: " +
    kServerKey + "\r\n\r\n";

TEST_F(PipeServerTest, ServesTheRegisteredClient) {
  registerSelf(self);
  auto server = startServer();
  ASSERT_TRUE(server);
  EXPECT_EQ(server->pipeName(), "\\\\.\\pipe\\ProtectedPrefix\\Administrators\\SvcTest");
  EXPECT_EQ(exchange(server->pipeName(), kVersionRequest),
            "HTTP/1.1 200 OK\r\ncontent-type: text/plain; charset=utf-8\r\ncontent-length: "
            "2\r\nconnection: close\r\n\r\n14");
  // Without "Connection: close" the connection carries further requests.
  auto stream = platform::openPipe(server->pipeName());
  ASSERT_TRUE(stream);
  // Two requests in one write: the first leaves the connection open, the second asks for its
  // close, and that close ends readToEnd.
  const std::string keepAlive =
      "GET /auth HTTP/1.1\r\nx-vusk-helper: " + kServerKey + "\r\n\r\n" + kVersionRequest;
  (*stream)->writeAll(keepAlive);
  const auto both = (*stream)->readToEnd();
  ASSERT_TRUE(both);
  EXPECT_NE(both->find("\r\n\r\nok"), std::string::npos);
  EXPECT_NE(both->find("\r\n\r\n14"), std::string::npos);
  server->stop();
}

TEST_F(PipeServerTest, UnreadableRequestsGetABadRequestAndTheEnd) {
  registerSelf(self);
  auto server = startServer();
  ASSERT_TRUE(server);
  const std::string badRequest =
      "HTTP/1.1 400 Bad Request\r\ncontent-type: text/plain; charset=utf-8\r\ncontent-length: "
      "0\r\nconnection: close\r\n\r\n";
  // The last entry is a header line of 20000 letters without an end, so the server has to give up
  // on size and not wait for the blank line.
  for (const std::string& wire :
       std::vector<std::string>{"GET /version HTTP/2\r\n\r\n", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n",
                                "POST /start HTTP/1.1\r\nContent-Length: x\r\n\r\n",
                                "GET /auth HTTP/1.1\r\n" + std::string(20000, 'h')})
    EXPECT_EQ(exchange(server->pipeName(), wire), badRequest) << wire.substr(0, 30);
  // A request after a served one on the same connection is judged on its own.
  EXPECT_NE(exchange(server->pipeName(),
                     "GET /auth HTTP/1.1\r\nx-vusk-helper: " + kServerKey + "\r\n\r\nBAD\r\n\r\n")
                .find("\r\n\r\nokHTTP/1.1 400 Bad Request"),
            std::string::npos);
  server->stop();
}

TEST_F(PipeServerTest, AnotherProgramGetsTheRawRefusal) {
  // A byte-identical copy of the registered program is another program.
  const auto install = tempPath("install2");
  fs::create_directories(install);
  // Moves the helper to the copy's folder; otherwise the registration would fail its folder rule
  // and no peer check would be reached.
  setOwnExecutableForTesting(install / "VuskHelperService");
  test::writeFile(install / "VuskHelperService", "helper");
  fs::copy_file(self, install / "Vusk");
  registerSelf(install / "Vusk");
  // Emptied so that log[0] is this test's refusal, with the limiter's allowance unused.
  clearHelperLogForTesting();
  resetPeerRejectLogForTesting();
  auto server = startServer();
  ASSERT_TRUE(server);
  EXPECT_EQ(exchange(server->pipeName(), kVersionRequest),
            peerRejectReply(PeerRejectReason::ExeMismatch));
  server->stop();
  const auto log = helperLogEntries();
  ASSERT_FALSE(log.empty());
  // rfind with position 0 tests for a prefix; the pid after it varies.
  EXPECT_EQ(log[0].rfind("[peer] 拒绝连接 exe_mismatch: pid ", 0), 0u) << log[0];
}

TEST_F(PipeServerTest, HardLinkToTheProgramPasses) {
  // A hard link cannot cross file systems, so the folder is made beside the program and not under
  // tempPath. The pid keeps parallel runs apart.
  const auto install = self.parent_path() / ("hardlink-test-" + std::to_string(::getpid()));
  fs::create_directories(install);
  std::error_code ec;
  fs::create_hard_link(self, install / "Vusk", ec);
  if (ec) {
    fs::remove_all(install);
    GTEST_SKIP() << "no hard link possible here: " << ec.message();
  }
  test::writeFile(install / "VuskHelperService", "helper");
  setOwnExecutableForTesting(install / "VuskHelperService");
  registerSelf(install / "Vusk");
  auto server = startServer();
  ASSERT_TRUE(server);
  // The process was started as self and registered as install/Vusk: two names of one file have one
  // identity, so the peer passes.
  EXPECT_NE(exchange(server->pipeName(), kVersionRequest).find("\r\n\r\n14"), std::string::npos);
  server->stop();
  fs::remove_all(install);
}

TEST_F(PipeServerTest, SilentRefusedClientGetsTheReplyAtTheDeadlineAndWritersAreBounded) {
  const auto install = tempPath("install3");
  fs::create_directories(install);
  setOwnExecutableForTesting(install / "VuskHelperService");
  test::writeFile(install / "VuskHelperService", "helper");
  test::writeFile(install / "Vusk", "not this program");
  registerSelf(install / "Vusk");
  HelperServerOptions options;
  // With a single writer, one silent client is enough to use up the limit.
  options.rejectWriters = 1;
  options.rejectDeadline = std::chrono::milliseconds(1000);
  auto server = startServer(std::move(options));
  ASSERT_TRUE(server);
  // The first refused client says nothing and holds the only writer until its deadline.
  auto silent = platform::openPipe(server->pipeName());
  ASSERT_TRUE(silent);
  // Further refused clients find no free writer and are closed without a reply.
  bool dropped = false;
  for (int i = 0; i < 200 && !dropped; ++i) {
    // A wait of zero only polls. Anything but 0 means the silent connection has its reply or has
    // ended, so the writer is no longer held and further tries would prove nothing.
    if ((*silent)->waitReadable(std::chrono::milliseconds(0)) != 0) break;  // deadline passed
    auto second = platform::openPipe(server->pipeName());
    ASSERT_TRUE(second);
    (*second)->writeAll(kVersionRequest);
    const auto reply = (*second)->readToEnd();
    dropped = !reply || reply->empty();  // closed unanswered (a reset counts the same)
  }
  EXPECT_TRUE(dropped);
  const auto first = (*silent)->readToEnd();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, peerRejectReply(PeerRejectReason::ExeMismatch));
  server->stop();
}

TEST_F(PipeServerTest, StartRefusalsInOrder) {
  registerSelf(self);
  auto first = startServer();
  ASSERT_TRUE(first);
  // A second helper with the same service name refuses while the first serves.
  auto second = HelperServer::start({});
  ASSERT_TRUE(std::holds_alternative<std::string>(second));
  EXPECT_EQ(std::get<std::string>(second), "拒绝启动:Access is denied. (os error 5)");
  EXPECT_NE(exchange(first->pipeName(), kVersionRequest).find("\r\n\r\n14"), std::string::npos);
  // Frees the name, so that the missing pipe at the end of the test can be put down to the refused
  // start.
  first.reset();
  // Without a registration nothing is created and the client finds no pipe.
  setProcessArguments({"VuskHelperService", "--service-name", "SvcTest"});
  auto refused = HelperServer::start({});
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused),
            "拒绝启动:没有登记 App 程序(--client-exe / VUSK_CLIENT_EXE)");
  EXPECT_EQ(platform::openPipe(helperPipeName("SvcTest")).code(), platform::win32::kFileNotFound);
}

}  // namespace
}  // namespace vusk::helper
