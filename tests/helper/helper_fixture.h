#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process_info.h"
#include "service/hub/helper_log.h"
#include "service/windows/command_line.h"
#include "service/windows/registration.h"
#include "support/login_session.h"
#include "support/temp_root.h"

namespace vusk::helper::test {

namespace fs = std::filesystem;

// The uid that plays the registered (normal) user in tests that run as root.
inline constexpr uid_t kUserUid = 1000;
inline constexpr uid_t kOtherUid = 1001;
inline std::string userSid() { return platform::sidForUid(kUserUid); }
using vusk::test::ownLoginSession;

inline void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The file's text; empty when it cannot be read (a /proc entry whose process ended while it was
// read fails with "No such process").
inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  try {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::string();
  }
}

inline void chownTo(const fs::path& p, uid_t uid) {
  ASSERT_EQ(::lchown(p.c_str(), uid, static_cast<gid_t>(-1)), 0) << p;
}

// Each test: its own temporary root (the platform's program-data folder lies in it), no
// helper options or variables from outside, and a stand-in install folder holding the
// helper's "own" executable and the client executable.
class HelperFixture : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"AUTH", "TOKEN", "VUSK_CLIENT_EXE", "VUSK_CLIENT_SID", "ProgramData"})
      ::unsetenv(name);
    setProcessArguments({"VuskHelperService"});
    installDir = tempPath("install");
    helperExe = installDir / "VuskHelperService";
    clientExe = installDir / "Vusk";
    writeFile(helperExe, "helper");
    writeFile(clientExe, "client");
    setOwnExecutableForTesting(helperExe);
    clearHelperLogForTesting();
  }
  void TearDown() override {
    setOwnExecutableForTesting({});
    setProcessArguments({});
    for (const char* name : {"AUTH", "TOKEN", "VUSK_CLIENT_EXE", "VUSK_CLIENT_SID"})
      ::unsetenv(name);
  }
  static bool isRoot() { return ::geteuid() == 0; }

  // A command line that registers `sid` with the stand-in client and names the service.
  void registerClient(const std::string& sid, const std::string& service = "VuskHelper") {
    setProcessArguments({"VuskHelperService", "--service-name", service, "--client-exe",
                         clientExe.string(), "--client-sid", sid});
  }

  fs::path installDir, helperExe, clientExe;
};

}  // namespace vusk::helper::test
