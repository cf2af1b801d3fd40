#pragma once

// The client itself, headless in the gallery's process: the application's composition of every
// service, on the wall clock, over a preference file and memory credentials in the gallery's
// data folder, pointed at the stand-in peers through the same settings ./run.sh hands it, and
// starting the stand-in core beside the executable the way the client always does. Signing in
// is the panel sign-in the sign-in page runs (with its background import of the subscription);
// connecting is the app controller's connect. Later screens' view-models bind to its state.

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "gallery_fixture.h"

namespace vusk {
class PreferencesStore;
class SharedPreferences;
namespace platform {
class MemoryCredentialStore;
}
namespace state {
class Container;
}
namespace board {
class ConfigModule;
}
}  // namespace vusk

namespace vusk::shell {
class AppComposition;
class TrayPlatform;
}  // namespace vusk::shell

namespace vusk::gallery {

class CompositionClient final : public GalleryClient {
 public:
  // Builds the composition over `dataFolder` (made when missing) with the core executable at
  // `coreExecutable` (none: the client's own place for it, beside this executable). The peers'
  // settings must be in the environment already.
  explicit CompositionClient(const QString& dataFolder, QString coreExecutable = {});
  ~CompositionClient() override;
  CompositionClient(const CompositionClient&) = delete;
  CompositionClient& operator=(const CompositionClient&) = delete;

  // The boot's configuration module and the panel start, then the sign-in; then the subscription's
  // import that the sign-in started, which must make it the current profile. Throws with the reason
  // when either fails.
  QCoro::Task<void> signIn(const QString& email, const QString& password) override;
  // The app controller's connect; completes once the session is up and its first traffic
  // sample is in the app state. Throws when the core does not come up.
  QCoro::Task<void> connect() override;
  // The controller's disconnect, once a session runs; completes when it is down.
  QCoro::Task<void> disconnect() override;
  void setLanguage(const QString& lang) override;
  // Stops the core (awaited before the client goes; once is enough).
  QCoro::Task<void> stop();

  shell::AppComposition& composition() { return *composition_; }
  state::Container& container() { return *container_; }
  PreferencesStore& prefs() { return *prefs_; }

 private:
  std::shared_ptr<SharedPreferences> shared_;
  std::unique_ptr<PreferencesStore> prefs_;
  std::unique_ptr<platform::MemoryCredentialStore> credentials_;
  std::unique_ptr<state::Container> container_;
  std::unique_ptr<shell::TrayPlatform> tray_;
  // The configuration module the boot starts (the process's remote configuration).
  std::unique_ptr<board::ConfigModule> configModule_;
  std::unique_ptr<shell::AppComposition> composition_;
  bool stopped_ = false;
};

}  // namespace vusk::gallery
