#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "platform/log.h"
#include "support/temp_root.h"

namespace vusk::platform {
namespace {

class RegistryTest : public test::TempDirFixture {};

TEST_F(RegistryTest, EachValueTypeRoundTrips) {
  Registry reg;
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
  std::vector<uint8_t> approved{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(
      reg.setString(RegHive::CurrentUser, regkeys::kRun, "Tolvi Tolvi", "\"C:\\a b\\Vusk.exe\""));
  ASSERT_TRUE(
      reg.setDword(RegHive::CurrentUser, regkeys::kInternetSettings, "ProxyEnable", 0xFFFFFFFFu));
  ASSERT_TRUE(reg.setBinary(RegHive::CurrentUser, key, "Tolvi Tolvi", approved));
  ASSERT_TRUE(reg.setString(RegHive::CurrentUser,
                            "Software\\Classes\\tolviclient\\shell\\open\\command", "",
                            "\"/opt/Vusk\" \"%1\""));

  Registry other;  // a fresh object reads the same files
  EXPECT_EQ(*other.getString(RegHive::CurrentUser, regkeys::kRun, "Tolvi Tolvi"),
            "\"C:\\a b\\Vusk.exe\"");
  EXPECT_EQ(*other.getDword(RegHive::CurrentUser, regkeys::kInternetSettings, "proxyenable"),
            0xFFFFFFFFu);
  EXPECT_EQ(*other.getBinary(RegHive::CurrentUser, key, "Tolvi Tolvi"), approved);
  EXPECT_EQ(*other.getString(RegHive::CurrentUser,
                             "software\\CLASSES\\tolviclient\\shell\\open\\command", ""),
            "\"/opt/Vusk\" \"%1\"");
  // parents exist as keys and enumerate
  auto subs = other.subKeys(RegHive::CurrentUser, "Software\\Classes\\tolviclient");
  ASSERT_TRUE(subs.ok());
  EXPECT_EQ(*subs, std::vector<std::string>{"shell"});
  // hives are separate
  EXPECT_EQ(other.getString(RegHive::LocalMachine, regkeys::kRun, "Tolvi Tolvi").code(), 2);
}

TEST_F(RegistryTest, ErrorsCarryTheSystemCodes) {
  Registry reg;
  ASSERT_TRUE(reg.setDword(RegHive::CurrentUser, regkeys::kPersonalize, "AppsUseLightTheme", 0));
  struct Case {
    const char* what;
    int got;
    int want;
  } cases[] = {
      {"missing value", reg.getValue(RegHive::CurrentUser, regkeys::kPersonalize, "Nope").code(),
       2},
      {"missing key", reg.getValue(RegHive::CurrentUser, "Software\\Nope", "x").code(), 2},
      {"wrong type",
       reg.getString(RegHive::CurrentUser, regkeys::kPersonalize, "AppsUseLightTheme").code(),
       1630},
      {"absent HKLM policy",
       reg.getDword(RegHive::LocalMachine, regkeys::kCiPolicy, "VerifiedAndReputablePolicyState")
           .code(),
       2},
      {"delete missing value",
       reg.deleteValue(RegHive::CurrentUser, regkeys::kPersonalize, "Nope").code, 2},
      {"delete missing key", reg.deleteKey(RegHive::CurrentUser, "Software\\Nope").code, 2},
      {"empty key path", reg.setDword(RegHive::CurrentUser, "\\\\", "x", 1).code, 87},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(RegistryTest, ForcedFailuresChangeNothing) {
  Registry reg;
  ASSERT_TRUE(reg.setString(RegHive::CurrentUser, regkeys::kRun, "Tolvi Tolvi", "old"));
  reg.failNext(2);
  EXPECT_EQ(reg.setString(RegHive::CurrentUser, regkeys::kRun, "Tolvi Tolvi", "new").code, 5);
  EXPECT_EQ(reg.getString(RegHive::CurrentUser, regkeys::kRun, "Tolvi Tolvi").code(), 5);
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser, regkeys::kRun, "Tolvi Tolvi"), "old");
}

TEST_F(RegistryTest, DeleteValueAndKeyWithSubkeys) {
  Registry reg;
  ASSERT_TRUE(
      reg.setString(RegHive::CurrentUser, regkeys::kSysProxyMarker, "Vusk", "127.0.0.1:7890"));
  ASSERT_TRUE(reg.setString(RegHive::CurrentUser, regkeys::kSysProxyMarker, "Other", "x"));
  ASSERT_TRUE(reg.deleteValue(RegHive::CurrentUser, regkeys::kSysProxyMarker, "VUSK"));
  EXPECT_EQ(*reg.valueNames(RegHive::CurrentUser, regkeys::kSysProxyMarker),
            std::vector<std::string>{"Other"});
  EXPECT_TRUE(reg.keyExists(RegHive::CurrentUser, regkeys::kSysProxyMarker));  // the key stays

  ASSERT_TRUE(
      reg.setString(RegHive::CurrentUser, "Software\\Classes\\s\\shell\\open\\command", "", "c"));
  ASSERT_TRUE(reg.setString(RegHive::CurrentUser, "Software\\Classes\\sx", "", "keep"));
  ASSERT_TRUE(reg.deleteKey(RegHive::CurrentUser, "Software\\Classes\\s"));
  EXPECT_FALSE(reg.keyExists(RegHive::CurrentUser, "Software\\Classes\\s\\shell"));
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser, "Software\\Classes\\sx", ""), "keep");
}

TEST_F(RegistryTest, TwoProcessesWritingDifferentKeysLoseNothing) {
  constexpr int kPerChild = 40;
  pid_t kids[2];
  for (int c = 0; c < 2; ++c) {
    kids[c] = ::fork();
    ASSERT_GE(kids[c], 0);
    if (kids[c] == 0) {
      Registry reg;
      for (int i = 0; i < kPerChild; ++i) {
        std::string key = "Software\\Test\\p" + std::to_string(c) + "\\k" + std::to_string(i);
        if (!reg.setDword(RegHive::CurrentUser, key, "v", static_cast<uint32_t>(i))) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t k : kids) {
    int status = 0;
    ASSERT_EQ(::waitpid(k, &status, 0), k);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry reg;
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kPerChild; ++i) {
      std::string key = "Software\\Test\\p" + std::to_string(c) + "\\k" + std::to_string(i);
      auto v = reg.getDword(RegHive::CurrentUser, key, "v");
      ASSERT_TRUE(v.ok()) << key;
      EXPECT_EQ(*v, static_cast<uint32_t>(i));
    }
}

TEST_F(RegistryTest, TruncatedHiveIsSetAsideAndReported) {
  Registry reg;
  ASSERT_TRUE(reg.setString(RegHive::CurrentUser, regkeys::kRun, "A", "first"));
  ASSERT_TRUE(reg.setString(RegHive::CurrentUser, regkeys::kRun, "B", "second"));
  const auto file = reg.hiveFile(RegHive::CurrentUser);
  const auto size = std::filesystem::file_size(file);
  std::filesystem::resize_file(file, size / 2);

  std::vector<std::string> lines;
  std::mutex m;
  setLogSink([&](const std::string& l) {
    std::lock_guard lock(m);
    lines.push_back(l);
  });
  EXPECT_EQ(reg.getString(RegHive::CurrentUser, regkeys::kRun, "A").code(), 2);
  setLogSink({});

  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[registry]"), std::string::npos);
  int aside = 0;
  for (auto& e : std::filesystem::directory_iterator(file.parent_path()))
    if (e.path().filename().string().rfind("HKCU.json.corrupt-", 0) == 0) {
      ++aside;
      EXPECT_EQ(std::filesystem::file_size(e.path()), size / 2);  // kept as it was
    }
  EXPECT_EQ(aside, 1);
  // the hive works again afterwards
  ASSERT_TRUE(reg.setString(RegHive::CurrentUser, regkeys::kRun, "C", "third"));
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser, regkeys::kRun, "C"), "third");
}

}  // namespace
}  // namespace vusk::platform
