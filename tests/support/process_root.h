#pragma once

#include <filesystem>

namespace vusk::test {

// The folders of a whole test program: for as long as it lives, the platform root, HOME and the
// user's data, config and cache folders point into one temporary folder of its own, removed
// at its end. Every test program's main makes one first, so that a test without a TempRoot of
// its own still writes nothing into the user's real folders (and nothing survives the run).
class ProcessRoot {
 public:
  ProcessRoot();
  ~ProcessRoot();
  ProcessRoot(const ProcessRoot&) = delete;
  ProcessRoot& operator=(const ProcessRoot&) = delete;

  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace vusk::test
