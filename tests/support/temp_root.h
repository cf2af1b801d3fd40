#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace vusk::test {

// A fresh temporary folder per test. The platform root (VUSK_PLATFORM_ROOT) and the user's
// data, config and cache folders all point into it, so a test sees no other test's files.
class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return root_ / p; }

 private:
  std::filesystem::path root_;
  struct Saved;
  Saved* saved_;
};

class TempDirFixture : public ::testing::Test {
 protected:
  TempRoot root;
  std::filesystem::path tempPath(const std::filesystem::path& p = {}) const {
    return p.empty() ? root.path() : root / p;
  }
};

}  // namespace vusk::test
