#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace vusk {

// How the platform names its folders; each may throw or give none when it cannot.
struct FolderProviders {
  std::function<std::optional<std::filesystem::path>()> applicationSupport;
  std::function<std::optional<std::filesystem::path>()> temporary;
  std::function<std::optional<std::filesystem::path>()> downloads;
  // The environment variable HOME (none when unset).
  std::function<std::optional<std::string>()> home;

  static FolderProviders platformDefaults();
};

// The downloads folder: the platform's, else "Downloads" under HOME (created when missing;
// HOME itself when that fails), else the application-support folder, else the current folder.
// Never fails.
std::filesystem::path downloadsDirectory(const FolderProviders& providers);

// The app's base folders, resolved once and never failing: a folder the platform cannot name
// resolves to the process's current folder.
class AppDirectories {
 public:
  explicit AppDirectories(const FolderProviders& providers);

  QCoro::Task<std::filesystem::path> appSupportDir() const;
  QCoro::Task<std::filesystem::path> downloadsDir() const;
  QCoro::Task<std::filesystem::path> temporaryDir() const;

  // The resolved values, for code that is not a coroutine.
  const std::filesystem::path& appSupportPath() const { return support_; }
  const std::filesystem::path& downloadsPath() const { return downloads_; }
  const std::filesystem::path& temporaryPath() const { return temporary_; }

 private:
  std::filesystem::path support_;
  std::filesystem::path downloads_;
  std::filesystem::path temporary_;
};

AppDirectories& appDirectories();

// Deletes a profile's file and then its providers folder with everything inside, beside the
// event loop (the task completes on it); every failure is ignored.
QCoro::Task<void> deleteProfileFiles(std::filesystem::path profileFile,
                                     std::filesystem::path providersDir);

// A process-wide holder: created on first use by get() (or installed once by main), then kept
// for the life of the process.
template <typename T>
class ProcessHolder {
 public:
  static T& get() {
    auto& s = slot();
    if (!s) {
      if constexpr (std::is_default_constructible_v<T>) {
        s = std::make_unique<T>();
      } else {
        throw std::logic_error("process-wide holder used before main installed it");
      }
    }
    return *s;
  }
  static void install(std::unique_ptr<T> instance) { slot() = std::move(instance); }
  static bool exists() { return slot() != nullptr; }

 private:
  static std::unique_ptr<T>& slot() {
    static std::unique_ptr<T> s;
    return s;
  }
};

}  // namespace vusk
