#include "platform/process_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_root.h"

namespace vusk::platform {
namespace {

TEST(ProcessInfoTest, SidsForEveryUidIncludingRoot) {
  EXPECT_EQ(sidForUid(0), "S-1-5-21-0-0-0-0");
  EXPECT_EQ(sidForUid(1000), "S-1-5-21-0-0-0-1000");
  struct Case {
    const char* sid;
    std::optional<uint32_t> uid;
  } cases[] = {{"S-1-5-21-0-0-0-1000", 1000u},
               {"s-1-5-21-0-0-0-0", 0u},
               {"S-1-5-18", 0u},
               {"S-1-5-32-544", 0u},
               {"S-1-5-21-1-2-3-1000", {}},
               {"S-1-5-21-0-0-0-", {}},
               {"S-1-5-21-0-0-0-99999999999", {}},
               {"S-1-5-21-0-0-0-12a", {}}};
  for (const auto& c : cases) EXPECT_EQ(uidForSid(c.sid), c.uid) << c.sid;
  EXPECT_EQ(currentUserSid(), sidForUid(::geteuid()));
}

class ProcessFacts : public test::TempDirFixture {};

TEST_F(ProcessFacts, FileIdentityMatchesHardLinksNotCopies) {
  const auto a = tempPath("a.bin"), link = tempPath("link.bin"), copy = tempPath("copy.bin");
  std::ofstream(a) << "same bytes";
  std::filesystem::create_hard_link(a, link);
  std::filesystem::copy_file(a, copy);
  EXPECT_EQ(fileIdentity(a), fileIdentity(link));
  EXPECT_NE(fileIdentity(a), fileIdentity(copy));
  EXPECT_FALSE(fileIdentity(tempPath("missing")).has_value());
}

TEST_F(ProcessFacts, OwnProcessFacts) {
  const pid_t me = ::getpid();
  auto exe = processImagePath(me);
  ASSERT_TRUE(exe.has_value());
  EXPECT_EQ(fileIdentity(*exe), processImageIdentity(me));
  EXPECT_EQ(processUserId(me), ::geteuid());
  EXPECT_EQ(processUserSid(me), currentUserSid());
  EXPECT_EQ(isElevated(), ::geteuid() == 0);
  EXPECT_FALSE(processImagePath(0x7ffffff0).has_value());
}

TEST_F(ProcessFacts, SessionDefaultsToOneAndCanBeInjected) {
  ::unsetenv("VUSK_SESSION_ID");
  auto s = processSessionId(::getpid());
  ASSERT_TRUE(s.has_value());
  EXPECT_NE(*s, 0u);
  setSessionResolver([](pid_t) { return std::optional<uint32_t>(0); });
  EXPECT_EQ(processSessionId(::getpid()), 0u);
  setSessionResolver({});
  EXPECT_FALSE(processSessionId(0x7ffffff0).has_value());
}

}  // namespace
}  // namespace vusk::platform
