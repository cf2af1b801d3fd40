#pragma once

// The update service (the version resolution) and the notifier that runs the check and holds
// its state.

#include <QObject>
#include <memory>

#include <qcoro/qcorotask.h>

#include "shell/update/update_check.h"
#include "shell/update/update_deps.h"

namespace vusk::update {

// What the resolution found.
struct LatestVersion {
  QString currentVersion;
  QString latestVersion;
  bool hasUpdate = false;
  QString updateUrl;
  std::optional<QString> sha256;
  QString releaseNotes;
  bool forceUpdate = false;
  bool operator==(const LatestVersion&) const = default;
};

class UpdateService {
 public:
  static constexpr Millis kConfigWait{30000};
  // Waits for the remote configuration, picks the Windows entry of its update section and,
  // when the section's source is "panel", the panel's, and keeps the newer. Throws
  // UpdateCheckException, a board::StateError without a BoardConfig, or an error of the panel
  // lookup's own steps.
  QCoro::Task<LatestVersion> resolveLatestVersion(Clock& clock, QString currentVersion,
                                                  PanelVersionSource& panel);
};

// Waits at most `limit` for the process-wide BoardConfig to be ready (configNotReady after it).
QCoro::Task<void> ensureUpdateConfigReady(Clock& clock, Millis limit = UpdateService::kConfigWait);

extern const state::HolderDef<std::shared_ptr<UpdateService>> updateServiceProvider;

class UpdateCheckNotifier : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isChecking READ isChecking NOTIFY stateChanged)
  Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY stateChanged)
 public:
  UpdateCheckNotifier(state::Container& container, std::shared_ptr<UpdateService> service);
  ~UpdateCheckNotifier() override;

  const UpdateCheckState& state() const { return state_; }
  bool isChecking() const { return state_.isChecking; }
  bool hasUpdate() const { return state_.hasUpdate; }

  // Never throws: failures end up in the state.
  QCoro::Task<void> checkForUpdate();

 signals:
  void stateChanged();

 private:
  void setState(UpdateCheckState next);

  state::Container& container_;
  std::shared_ptr<UpdateService> service_;
  UpdateCheckState state_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The process-wide flags, for the install road and tests.
void setUpdateInProgress(bool value);
void setPanelVersionKnown(std::optional<bool> value);

}  // namespace vusk::update
