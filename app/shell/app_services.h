#pragma once

// The process-wide services installed before any setting is read: the stored-value
// protection and the message catalogue.

#include <filesystem>
#include <memory>
#include <optional>

namespace vusk {

namespace platform {
class CredentialStore;
}
class StoredValueProtection;
class AppMessages;

struct AppStartOptions {
  // Where the per-installation key of the stored-value protection is kept (default: the
  // platform's credential store).
  platform::CredentialStore* credentials = nullptr;
  // The preferences file whose settings document names the interface language (default: the
  // one in the application-support folder).
  std::optional<std::filesystem::path> preferencesFile;
};

struct AppServices {
  std::shared_ptr<const StoredValueProtection> protection;
  std::shared_ptr<const AppMessages> messages;
};

// The process-wide services every later step relies on, installed before any setting is read
// or any text is shown: the protection of stored secrets, the texts of the modules below the
// catalogue, and the catalogue of the language the stored settings name (Chinese when none).
// The runner calls it first thing, the boot sequence calls the same function.
AppServices installAppServices(const AppStartOptions& options = {});

}  // namespace vusk
