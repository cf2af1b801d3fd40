#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "helper_client/helper_client.h"
#include "helper_client/install_script.h"
#include "models/enums.h"
#include "platform/elevation.h"

namespace vusk {

// The install's outcome: none (nothing to do), success, cancelled (prompt refused), error.
using HelperInstallOutcome = AuthorizeCode;

// What the elevated install does, as data: stop and delete the rivals and an old registration
// of our name, recreate the data folder for SYSTEM and Administrators only, copy the install
// key into it, stop running copies of the helper executable, register the service for
// automatic start, start it, and in every case write the marker at the end. On Windows the
// plan becomes the PowerShell script (`installScriptInput`); the local backend carries it out
// through the platform's service manager.
struct HelperInstallPlan {
  QStringList rivals;
  QString serviceName;
  std::filesystem::path dataDir;
  std::filesystem::path installKeyPath;
  std::filesystem::path keyCopyPath;
  std::filesystem::path helperExe;
  std::filesystem::path clientExe;
  std::filesystem::path markerPath;
  QString userSid;
  // Executable and options, Windows-quoted (helperServiceCommandLine).
  QString serviceCommandLine;
};
// The same plan as the Windows script's input (paths in backslash form).
HelperInstallScriptInput installScriptInput(const HelperInstallPlan& plan);

// What the removal does: stop and delete the service, stop running copies of the helper
// executable, delete the data folder.
struct HelperRemovalPlan {
  QString serviceName;
  std::filesystem::path helperExe;
  std::filesystem::path dataDir;
};

// The elevated steps and the system facts the install needs.
class HelperInstallBackend {
 public:
  virtual ~HelperInstallBackend() = default;
  virtual std::optional<QString> currentUserSid() = 0;
  // Services other than ours whose names mark them as helpers and whose process listens on
  // the legacy port.
  virtual QStringList findConflictingHelperServices(uint16_t port, const QString& ownName) = 0;
  // Starts the elevated install and returns at once with the elevation's result; the plan
  // runs on and writes its marker when it ends.
  virtual platform::ElevationResult runInstallPlan(const HelperInstallPlan& plan) = 0;
  // The fallback: the helper executable itself, elevated, with these arguments.
  virtual platform::ElevationResult runHelperDirect(const std::filesystem::path& helperExe,
                                                    const QStringList& arguments) = 0;
  virtual platform::ElevationResult runRemovalPlan(const HelperRemovalPlan& plan) = 0;
};

// The local backend: the plan runs (standing in for the elevated process) against the
// platform's service manager, elevation setting and process list; no shell is involved. Its
// blocking steps run on threads of their own; `settle` stands in for the script's two-second
// pauses, which are waited on the clock from the event loop.
class LocalHelperInstallBackend final : public HelperInstallBackend {
 public:
  explicit LocalHelperInstallBackend(Clock& clock,
                                     std::chrono::milliseconds settle = std::chrono::seconds(2));
  std::optional<QString> currentUserSid() override;
  QStringList findConflictingHelperServices(uint16_t port, const QString& ownName) override;
  platform::ElevationResult runInstallPlan(const HelperInstallPlan& plan) override;
  platform::ElevationResult runHelperDirect(const std::filesystem::path& helperExe,
                                            const QStringList& arguments) override;
  platform::ElevationResult runRemovalPlan(const HelperRemovalPlan& plan) override;

  // Carries an install plan out: its blocking steps off the event loop, the pauses between
  // them on `clock`.
  static QCoro::Task<void> executeInstallPlan(HelperInstallPlan plan, Clock& clock,
                                              std::chrono::milliseconds settle);
  // Carries a removal plan out synchronously (its thread runs this).
  static void executeRemovalPlan(const HelperRemovalPlan& plan);
  // Plans whose blocking steps are running right now (process-wide), for tests that move a
  // virtual clock: they hold it still meanwhile. A plan waiting out a pause on the clock does
  // not count, so moving the clock is what lets it go on.
  static int plansInFlight();

 private:
  Clock& clock_;
  std::chrono::milliseconds settle_;
};

// Installs the helper service with one elevation, waits for it in three stages and falls back
// to the helper as an elevated process; removes it again.
class HelperInstaller {
 public:
  HelperInstaller(HelperClient& client, HelperInstallBackend& backend, Clock& clock);

  QCoro::Task<HelperInstallOutcome> installTunHelper();
  // true: the helper answers the handshake; none: the user refused the script's prompt;
  // false: anything else.
  QCoro::Task<std::optional<bool>> registerService(std::filesystem::path installKeyPath);
  QCoro::Task<bool> waitForInstallMarker(std::filesystem::path marker);
  QCoro::Task<bool> waitForHelperServiceRunning();
  QCoro::Task<bool> waitForHelperReady(int milliseconds);
  // The elevated removal, then up to 25 handshakes 400 ms apart until the helper is gone
  // (`.helper_auth` is deleted then).
  QCoro::Task<bool> runHelperUninstall();
  // stopHelperCore (errors ignored) and runHelperUninstall; the app controller's own steps
  // (TUN setting off, pending setup cancelled, core set up again) belong to its caller.
  QCoro::Task<bool> uninstallTunHelper();

  // Whether the most recent elevation was refused by the user.
  bool lastElevationCancelled() const { return lastElevationCancelled_; }
  const std::optional<HelperInstallPlan>& lastPlan() const { return lastPlan_; }

 private:
  platform::ElevationResult noteElevation(platform::ElevationResult result);

  HelperClient* client_;
  HelperInstallBackend* backend_;
  Clock* clock_;
  bool lastElevationCancelled_ = false;
  std::optional<HelperInstallPlan> lastPlan_;
  Lifetime life_;
};

}  // namespace vusk
