#pragma once

// The process-wide services installed before any setting is read: the stored-value
// protection and the message catalogue.

#include <memory>

namespace vusk {

namespace platform {
class CredentialStore;
}
class StoredValueProtection;
class AppMessages;
class SharedPreferences;

struct AppStartOptions {
  // Where the per-installation key of the stored-value protection is kept (default: the
  // platform's credential store).
  platform::CredentialStore* credentials = nullptr;
  // The loaded preferences whose settings document names the interface language; none: the
  // default language. Nothing here reads a file: the start-up passes the store its time-limited
  // load gave, or installs the language from it later with installStoredLanguage.
  std::shared_ptr<const SharedPreferences> preferences;
};

struct AppServices {
  std::shared_ptr<const StoredValueProtection> protection;
  std::shared_ptr<const AppMessages> messages;
};

// The process-wide services every later step relies on, installed before any setting is read
// or any text is shown: the protection of stored secrets, the texts of the modules below the
// catalogue, and the catalogue of the language the given settings name (Chinese when none).
AppServices installAppServices(const AppStartOptions& options = {});

// The catalogue of the language `appSetting.locale` of the stored settings document names; a
// missing or damaged document, or no store, names none (the default language).
std::shared_ptr<const AppMessages> installStoredLanguage(const SharedPreferences* preferences);

}  // namespace vusk
