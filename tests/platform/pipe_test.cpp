/*
 * Tests named pipes that are carried by local sockets: a Windows pipe name becomes a socket path,
 * an access descriptor becomes a set of admitted uids, and failures come back as Windows error
 * codes. A server has to be created before a client can open its name, after which accept hands
 * out one connection for each admitted peer. Some tests fork real processes, because only a killed
 * process leaves its socket behind and only another user can be refused by the system. A pipe
 * between parent and child signals when such a server is ready.
 */
#include "platform/pipe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_root.h"

namespace vusk::platform {
namespace {

using namespace std::chrono_literals;

const char* kHelperPipe = "\\\\.\\pipe\\ProtectedPrefix\\Administrators\\tolviclientHelperService";

// Grants full access to SYSTEM and Administrators, and read and write to the one given user. With
// uid 1000 that maps to the uids 0 and 1000.
std::string helperSddl(uint32_t uid) {
  return "D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;" + sidForUid(uid) + ")";
}

class PipeTest : public test::TempDirFixture {};

TEST(PipeAccessTest, DescriptorsMapToUids) {
  // SYSTEM and Administrators both become uid 0. A SID from a foreign domain, as in the third row,
  // has no uid here and adds nobody, even though it ends in 1001. In the last row the deny entry
  // cancels the allow entry for the same user, which leaves the set empty.
  struct Case {
    std::string sddl;
    std::set<uint32_t> uids;
    bool everyone;
  } cases[] = {
      {helperSddl(1000), {0, 1000}, false},
      {"D:P(A;;GA;;;S-1-5-21-0-0-0-1001)(A;;GA;;;SY)", {0, 1001}, false},  // the core's pipe
      {"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;S-1-5-21-111-222-333-1001)", {0}, false},
      {"D:(A;;GA;;;WD)", {}, true},
      {"D:P(A;;GA;;;S-1-5-21-0-0-0-7)(D;;GA;;;S-1-5-21-0-0-0-7)", {}, false},
  };
  for (const auto& c : cases) {
    auto a = pipeAccessFromSddl(c.sddl);
    ASSERT_TRUE(a.ok()) << c.sddl;
    EXPECT_EQ(a->uids, c.uids) << c.sddl;
    EXPECT_EQ(a->everyone, c.everyone) << c.sddl;
  }
  // A descriptor that cannot be read in full is refused with code 1338 and not used in part, since
  // a half-read access list could admit the wrong peers.
  for (const char* bad : {"", "garbage", "D:P(A;;GA;;;SY", "D:P(A;;GA;;;SY)(oops)", "O:SYD:"})
    EXPECT_EQ(pipeAccessFromSddl(bad).code(), 1338) << bad;
}

TEST_F(PipeTest, SocketPathsStayShortAndDistinct) {
  const auto a = pipeSocketPath(kHelperPipe);
  const auto b = pipeSocketPath("\\\\.\\pipe\\vuskcore-123-0a1b2c3d");
  const auto c = pipeSocketPath("\\\\.\\pipe\\vuskcore-123-0A1B2C3D");  // names ignore case
  EXPECT_NE(a.parent_path(), b.parent_path());  // protected names in their own folder
  EXPECT_EQ(b, c);
  // A Linux socket address holds 108 bytes including the terminator, so even a 500-character name
  // has to shrink to at most 107.
  EXPECT_LE(pipeSocketPath(std::string(500, 'x')).string().size(), 107u);
  // If the backslash were simply replaced by an underscore, these two different names would share
  // one socket.
  EXPECT_NE(pipeSocketPath("\\\\.\\pipe\\a\\b"), pipeSocketPath("\\\\.\\pipe\\a_b"));
}

// A root inside the test's own is too long a path for socket addresses, so its sockets go to
// folders of the system's temporary folder; those go when the root does, left sockets and all.
TEST_F(PipeTest, ARootsPipeFoldersOutsideItGoWithIt) {
  // One protected name and one ordinary name, because the two kinds live in different folders.
  const char* names[] = {kHelperPipe, "\\\\.\\pipe\\vuskcore-1-0a1b2c3d"};
  std::vector<std::filesystem::path> folders;
  {
    test::TempRoot inner;
    for (const char* name : names) {
      const std::filesystem::path socket = pipeSocketPath(name);
      // A match at position 0 would put the socket inside the inner root; the test needs it
      // outside, where removing the root's own tree does not reach it.
      ASSERT_NE(socket.string().rfind(inner.path().string(), 0), 0u) << socket;
      auto server = PipeServer::create(name, helperSddl(::geteuid()));
      ASSERT_TRUE(server.ok()) << server.status.message;
      ASSERT_TRUE(std::filesystem::exists(socket));
      // Noted inside the scope but checked after it, when the inner root has been destroyed.
      folders.push_back(socket.parent_path());
    }
  }
  for (const auto& folder : folders) EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST_F(PipeTest, RequestAndReplyOverTheSocket) {
  auto server = PipeServer::create("\\\\.\\pipe\\vusk-echo", helperSddl(::geteuid()));
  ASSERT_TRUE(server.ok()) << server.status.message;
  std::thread t([&] {
    auto conn = (*server)->accept(5s);
    ASSERT_TRUE(conn.ok());
    // Both ends are in this process, so the peer's pid is our own.
    EXPECT_EQ((*conn)->peer().pid, ::getpid());
    char buf[64];
    long n = (*conn)->read(buf, sizeof buf);
    ASSERT_GT(n, 0);
    std::string reply = "echo:" + std::string(buf, static_cast<size_t>(n));
    (*conn)->writeAll(reply);
  });
  // The server listens from its creation on, so this works even if the thread has not reached
  // accept yet.
  auto client = openPipe("\\\\.\\pipe\\vusk-echo");
  ASSERT_TRUE(client.ok()) << client.status.message;
  ASSERT_TRUE((*client)->writeAll("GET /ping"));
  (*client)->shutdownWrite();
  // Joining before reading is fine because the short reply waits in the socket buffer. The
  // server's connection ends with the thread, and that gives readToEnd its end.
  t.join();
  EXPECT_EQ((*client)->readToEnd().value_or("?"), "echo:GET /ping");
}

TEST_F(PipeTest, ClientErrorsCarryTheWindowsCodes) {
  EXPECT_EQ(openPipe("\\\\.\\pipe\\nobody-listens").code(), 2);
  EXPECT_EQ(waitNamedPipe("\\\\.\\pipe\\nobody-listens").code, 2);
  PipeServerOptions opts;
  opts.access.uids = {::geteuid()};
  // A short queue, so that a few clients nobody accepts are enough to fill it.
  opts.backlog = 1;
  auto server = PipeServer::create("\\\\.\\pipe\\vusk-busy", std::move(opts));
  ASSERT_TRUE(server.ok());
  EXPECT_TRUE(waitNamedPipe("\\\\.\\pipe\\vusk-busy").ok());
  // Keeps the opened clients connected, so their places in the queue stay taken.
  std::vector<std::unique_ptr<PipeStream>> held;
  int last = 0;
  // Stops at the first error; the limit of 16 keeps the loop finite if the queue never reports
  // busy.
  for (int i = 0; i < 16 && last == 0; ++i) {
    auto c = openPipe("\\\\.\\pipe\\vusk-busy");
    if (c.ok())
      held.push_back(std::move(*c));
    else
      last = c.code();
  }
  EXPECT_EQ(last, 231);  // nobody accepts: the queue fills up
}

TEST_F(PipeTest, CancelWakesABlockedRead) {
  auto server = PipeServer::create("\\\\.\\pipe\\vusk-silent", helperSddl(::geteuid()));
  ASSERT_TRUE(server.ok());
  auto client = openPipe("\\\\.\\pipe\\vusk-silent");
  ASSERT_TRUE(client.ok());
  auto conn = (*server)->accept(5s);  // accepted, never answers
  ASSERT_TRUE(conn.ok());
  // Starts at a value that neither an error (-1) nor an end of stream (0) would leave.
  long got = 1;
  std::atomic<pid_t> readerTid{0};
  std::thread reader([&] {
    // Published before the read, so that the main thread knows which task to watch.
    readerTid = static_cast<pid_t>(::syscall(SYS_gettid));
    char b;
    got = (*client)->read(&b, 1);
  });
  // The cancel comes once the reader sleeps in the kernel, inside its read, however slow the
  // machine: a cancel before the read would test something else.
  const auto sleeping = [&] {
    const pid_t tid = readerTid.load();
    if (tid == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state letter follows the thread name, which stands in parentheses and may itself contain
    // one, hence the search from the end. For "7 (test) S 1" the letter is two places after the
    // last parenthesis.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
  };
  // Polls every 5 ms for up to 2000 rounds, about ten seconds, and goes on as soon as the reader
  // sleeps.
  for (int i = 0; i < 2000 && !sleeping(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(sleeping()) << "the reader never blocked in its read";
  (*client)->cancel();
  reader.join();
  // A cancelled read returns -1, which sets it apart from the 0 of a peer that closed. The cancel
  // also lasts: the write below fails too.
  EXPECT_EQ(got, -1);
  EXPECT_FALSE((*client)->writeAll("x"));
}

TEST_F(PipeTest, ServerDropsAPeerWhoseUidIsNotAdmitted) {
  PipeServerOptions opts;
  opts.access = *pipeAccessFromSddl(helperSddl(1000));
  // Replaces the uid after the real lookup. The descriptor admits 0 and 1000, so 4242 is a
  // stranger whoever runs the test.
  opts.peerCredentials = [](int fd) {
    auto real = socketPeerCredentials(fd);
    real->uid = 4242;  // as if another user had connected
    return real;
  };
  auto server = PipeServer::create("\\\\.\\pipe\\vusk-strict", std::move(opts));
  ASSERT_TRUE(server.ok());
  auto client = openPipe("\\\\.\\pipe\\vusk-strict");
  // Connecting still succeeds, because the peer is checked only when the server takes the
  // connection.
  ASSERT_TRUE(client.ok());
  // The refused peer is not returned and does not end the wait; accept goes on until its 300 ms
  // are over and reports the timeout code 258.
  EXPECT_EQ((*server)->accept(300ms).code(), 258);
  EXPECT_EQ((*server)->refusedPeers(), 1);
  char b;
  EXPECT_EQ((*client)->read(&b, 1), 0);  // closed unanswered
}

TEST_F(PipeTest, StopEndsAPendingAccept) {
  auto server = PipeServer::create("\\\\.\\pipe\\vusk-stop", helperSddl(::geteuid()));
  ASSERT_TRUE(server.ok());
  int code = 0;
  // Without a time limit this accept would wait forever, so a stop that failed to wake it would
  // hang the join.
  std::thread t([&] { code = (*server)->accept().code(); });
  std::this_thread::sleep_for(20ms);
  (*server)->stop();
  t.join();
  // Code 995 marks an aborted operation, which lets a server loop tell a stop from a timeout.
  EXPECT_EQ(code, 995);
}

TEST_F(PipeTest, SecondServerRefusedWhileFirstLivesAndStartsAfterItDied) {
  // The child writes one byte here once its server has been created, so the parent does not race
  // against it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto s = PipeServer::create(kHelperPipe, helperSddl(::geteuid()));
    char c = s.ok() ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  auto second = PipeServer::create(kHelperPipe, helperSddl(::geteuid()));
  // A living server keeps its name, and the attempt to take it must not disturb the socket that
  // clients are using.
  EXPECT_EQ(second.code(), 5);
  EXPECT_TRUE(openPipe(kHelperPipe).ok());  // the first still serves

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(std::filesystem::exists(pipeSocketPath(kHelperPipe)));  // left behind
  EXPECT_EQ(openPipe(kHelperPipe).code(), 2);                         // nobody answers it
  // The leftover socket file must not block a restart: with its owner dead, a new server takes the
  // name over.
  auto third = PipeServer::create(kHelperPipe, helperSddl(::geteuid()));
  EXPECT_TRUE(third.ok()) << third.status.message;
  EXPECT_TRUE(openPipe(kHelperPipe).ok());
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(PipeTest, DeadCoreSocketsAreRemovedLiveAndOtherOnesStay) {
  // Two dead servers and a live one: only the one that is both dead and within the core's prefix
  // may be removed.
  const std::string dead = "\\\\.\\pipe\\vuskcore-41-0a1b2c3d";
  const std::string live = "\\\\.\\pipe\\vuskcore-42-0a1b2c3d";
  const std::string otherDead = "\\\\.\\pipe\\vusk-other-dead";
  // Servers killed before they could clean up.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto a = PipeServer::create(dead, helperSddl(::geteuid()));
    auto b = PipeServer::create(otherDead, helperSddl(::geteuid()));
    char c = a.ok() && b.ok() ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // Created after the fork, so it belongs to the surviving parent and is still listening during
  // the cleanup.
  auto server = PipeServer::create(live, helperSddl(::geteuid()));
  ASSERT_TRUE(server.ok()) << server.status.message;
  namespace fs = std::filesystem;
  ASSERT_TRUE(fs::exists(pipeSocketPath(dead)));

  // The prefix matches without regard to case, and the result is the number of sockets removed.
  // The live server shares the prefix but is not counted.
  EXPECT_EQ(removeDeadPipeSockets("VuskCore-"), 1);
  EXPECT_FALSE(fs::exists(pipeSocketPath(dead)));
  // The lock file beside the socket has to go as well, or each dead core would leave one behind.
  EXPECT_FALSE(fs::exists(pipeSocketPath(dead).string() + ".lock"));
  EXPECT_TRUE(fs::exists(pipeSocketPath(otherDead)));
  EXPECT_TRUE(openPipe(live).ok());  // the live one still serves
  // A second pass finds nothing dead under the prefix, although the other dead socket is still
  // there.
  EXPECT_EQ(removeDeadPipeSockets("vuskcore-"), 0);
}

// Run as root: real processes of other users connect.
TEST_F(PipeTest, HelperSocketAdmitsRootAndTheRegisteredUserOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  const uint32_t registered = 1000, stranger = 65534;
  // let other users walk down to the socket folder
  for (auto p = pipeSocketPath(kHelperPipe).parent_path(); p != tempPath().parent_path();
       p = p.parent_path())
    ::chmod(p.c_str(), p == pipeSocketPath(kHelperPipe).parent_path() ? 0711 : 0755);
  auto server = PipeServer::create(kHelperPipe, helperSddl(registered));
  ASSERT_TRUE(server.ok()) << server.status.message;
  // Forks a child that switches user, tries to connect and reports through its exit status: 0 for
  // success, the pipe's error code otherwise, and 99 if the switch itself failed.
  auto connectAs = [&](uint32_t uid) {
    pid_t child = ::fork();
    if (child == 0) {
      // The group has to change first, because after setuid the process no longer has the right to
      // change it.
      if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(99);
      auto c = openPipe(kHelperPipe);
      ::_exit(c.ok() ? 0 : c.code());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(connectAs(registered), 0);
  EXPECT_EQ(connectAs(stranger), 5);
  EXPECT_EQ(connectAs(0), 0);
  // both admitted peers reach accept, with their real uids
  std::set<uint32_t> seen;
  // The children have exited, but their connections still wait in the queue with the credentials
  // recorded when they connected. The stranger was turned away at connect, so exactly two are
  // expected.
  for (int i = 0; i < 2; ++i) {
    auto conn = (*server)->accept(2s);
    ASSERT_TRUE(conn.ok());
    seen.insert((*conn)->peer().uid);
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{0, registered}));
}

}  // namespace
}  // namespace vusk::platform
