#include "foundation/app_directories.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "foundation/serial_chain.h"
#include "platform/folders.h"

namespace vusk {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> ask(const std::function<std::optional<fs::path>()>& provider) {
  if (!provider) return std::nullopt;
  try {
    auto p = provider();
    if (p && !p->empty()) return p;
  } catch (...) {
  }
  return std::nullopt;
}

fs::path currentFolder() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  return ec ? fs::path(".") : p;
}

}  // namespace

FolderProviders FolderProviders::platformDefaults() {
  FolderProviders p;
  p.applicationSupport = [] { return std::optional(platform::applicationSupportDir()); };
  p.temporary = [] { return std::optional(platform::temporaryDir()); };
  p.downloads = [] { return std::optional(platform::downloadsDir()); };
  p.home = []() -> std::optional<std::string> {
    const char* h = std::getenv("HOME");
    if (!h) return std::nullopt;
    return std::string(h);
  };
  return p;
}

fs::path downloadsDirectory(const FolderProviders& providers) {
  if (auto d = ask(providers.downloads)) return *d;
  std::optional<std::string> home;
  try {
    if (providers.home) home = providers.home();
  } catch (...) {
    home.reset();
  }
  if (home && !home->empty()) {
    const fs::path base(*home);
    const fs::path downloads = base / "Downloads";
    std::error_code ec;
    if (fs::is_directory(downloads, ec)) return downloads;
    if (fs::create_directories(downloads, ec) || fs::is_directory(downloads, ec)) return downloads;
    if (fs::is_directory(base, ec)) return base;
  }
  if (auto s = ask(providers.applicationSupport)) return *s;
  return currentFolder();
}

AppDirectories::AppDirectories(const FolderProviders& providers) {
  support_ = ask(providers.applicationSupport).value_or(currentFolder());
  temporary_ = ask(providers.temporary).value_or(currentFolder());
  try {
    downloads_ = downloadsDirectory(providers);
  } catch (...) {
    downloads_ = currentFolder();
  }
}

QCoro::Task<fs::path> AppDirectories::appSupportDir() const { co_return support_; }
QCoro::Task<fs::path> AppDirectories::downloadsDir() const { co_return downloads_; }
QCoro::Task<fs::path> AppDirectories::temporaryDir() const { co_return temporary_; }

AppDirectories& appDirectories() {
  static AppDirectories dirs(FolderProviders::platformDefaults());
  return dirs;
}

QCoro::Task<void> deleteProfileFiles(fs::path profileFile, fs::path providersDir) {
  const auto remove = [](const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) fs::remove(file, ec);
    if (fs::is_directory(folder, ec)) fs::remove_all(folder, ec);
  };
  if (!QCoreApplication::instance()) {
    remove(profileFile, providersDir);
    co_return;
  }
  // A providers folder may be large: the removal runs beside the event loop, and the task ends
  // back on it.
  SharedResult<void> done;
  std::thread([remove, profileFile = std::move(profileFile), providersDir = std::move(providersDir),
               done] {
    remove(profileFile, providersDir);
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [done] { done.complete(); }, Qt::QueuedConnection);
  }).detach();
  co_await done;
}

}  // namespace vusk
