#pragma once

// A subscription import: the URL becomes the current profile. ProfileImportNotifier admits one
// import at a time (a second request for the URL in flight shares its outcome, another URL
// waits, a repeat within 10 s of a success is skipped, the logout cancels); ProfileImportService
// runs one import: download, node check, add and apply (rolled back when the core refuses the
// content), and removal of the profiles of older subscription URLs.
//
// The core controller plugs in through CoreApplyHook, the download orchestration and the
// custom origins through ImportEnvironment.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "core/controller_seams.h"
#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/profile.h"
#include "subscription/profile_records.h"

namespace vusk::state {
class Container;
}

namespace vusk {

class ProfileFileStore;
class NodeFavoritesStore;
class PreferencesStore;
namespace subscription_detail {
template <class T>
class SharedCompletion;
}

// What an import needs of the core controller (`AppController`).
class CoreApplyHook {
 public:
  virtual ~CoreApplyHook() = default;
  // Applies the current profile to the core; a refusal throws with the core's error text
  // ({"type":"error","errClass":...} for content errors).
  virtual QCoro::Task<void> applyProfileNow(bool silent) = 0;
  // The node groups the core reports now.
  virtual int groupCount() = 0;
  // Starts removing a profile's files (not awaited).
  virtual void deleteProfileData(const std::string& profileId) = 0;
  // Drops a profile added by an import the logout cancelled (and picks another or disconnects).
  virtual QCoro::Task<void> clearSubscriptionOnLogout(const std::string& profileId) = 0;
  // Hands the core to the logged-out bootstrap after such a cancel.
  virtual QCoro::Task<void> clearCoreAfterCancelledImport() = 0;
  // The data path (core or tunnel being rebuilt).
  virtual std::uint64_t dataPathEpoch() { return 0; }
  virtual QCoro::Task<bool> waitForDataPathStable() { co_return false; }
  // Set while an import adds and applies its profile.
  bool importApplying = false;
};

struct ImportEnvironment {
  state::Container* container = nullptr;
  ProfileFileStore* files = nullptr;
  CoreApplyHook* core = nullptr;
  NodeFavoritesStore* favorites = nullptr;  // may be null
  // The download orchestration: a stored profile file and its record.
  std::function<QCoro::Task<Profile>(QString)> downloadSubscription;
  // The custom origins' source, installed as the process-wide hook by the first import run
  // (unless something installed it before).
  std::function<QStringList()> customOrigins;
  // Where the seen custom origins are kept; none: no origin counts as withdrawn.
  PreferencesStore* prefs = nullptr;
  // The panel's current subscribe URL; empty or a failure when it cannot be asked.
  std::function<QCoro::Task<QString>()> fetchSubscribeUrl;
  // Whether the plan guard holds a blocking status from local data.
  std::function<bool()> guardBlocks;
  // reportIssue(type, message)
  std::function<void(const QString&, const QString&)> reportIssue;
};

// The error class of a core refusal: the "errClass" of {"type":"error","errClass":...}.
std::optional<QString> describeErrorClass(const QString& errorText);
// The text of a failed apply: a core start that failed with an error class as its error JSON
// text (so the class is read back behind any prefixes the failure gathers on its way), any
// other failure in its text form.
QString applyFailureText(std::exception_ptr error);
// The core's own reason behind a refusal of the configuration's content (a text holding the
// core's error JSON with one of the content classes): its decisive line without the log
// line's time and level; none for any other failure.
std::optional<QString> coreContentRefusalReason(const QString& errorText);

// Also the controller's re-application of the current profile (ProfileReapplier).
class ProfileImportService : public ProfileReapplier {
 public:
  static constexpr Millis kDownloadLimit{120'000};
  static constexpr Millis kApplyLimit{75'000};
  static constexpr Millis kGroupsRetryPause{5'000};

  ProfileImportService(Clock& clock, ImportEnvironment env);
  // The core hook is built over the controller, which takes this service when it is built: it
  // comes in here before the first import or re-application.
  void setCore(CoreApplyHook* core) { env_.core = core; }
  const ImportEnvironment& environment() const { return env_; }

  using ProgressFn = std::function<void(ImportStatus, const QString&)>;
  QCoro::Task<ImportResult> runSubscriptionImport(QString url, std::function<bool()> isCancelled,
                                                  ProgressFn onProgress);

  // Adds the profile, makes it current and applies it; a content refusal of the core rolls back.
  // Fails with "添加配置失败: ...".
  QCoro::Task<void> finishProfileImport(Profile profile);
  // Removes every other profile that has a URL. Fails with "清理旧配置失败: ...".
  void cleanupOldUrlProfiles(const std::string& keptId);
  std::size_t removeOrphanProfileFiles(const std::string& keptId);
  QCoro::Task<void> reapplyCurrentProfile(bool silent) override;

  bool inFlight(const QString& url) const { return urlsInFlight_.count(url) != 0; }

 private:
  QCoro::Task<ImportResult> runOnce(QString target, std::function<bool()> isCancelled,
                                    ProgressFn onProgress);
  void discardImportFile(const Profile& profile);

  Clock* clock_;
  ImportEnvironment env_;
  std::set<QString> urlsInFlight_;
  Lifetime life_;
};

// Also the controller's subscription import (SubscriptionImporter).
class ProfileImportNotifier : public SubscriptionImporter {
 public:
  static constexpr Millis kRepeatWindow{10'000};

  ProfileImportNotifier(Clock& clock, ProfileImportService& service, state::Container& container);
  ~ProfileImportNotifier() override;

  const ImportProgress& state() const { return state_; }
  void setListener(std::function<void(const ImportProgress&)> fn) { listener_ = std::move(fn); }
  // Told whether an import runs, at each change of the state (beside the listener).
  void watchImporting(std::function<void(bool importing)> fn) { importing_ = std::move(fn); }

  // True when the import succeeded or was skipped as a repeat. Never fails.
  QCoro::Task<bool> importSubscription(QString url, bool forceRefresh = false) override;
  void cancelImport();
  QCoro::Task<bool> retryImport();
  // Resumes once no import runs any more (also one the logout cancelled), at once when none.
  QCoro::Task<void> settled();

 private:
  struct Token {
    bool cancelled = false;
  };
  struct Admission {
    enum Kind { waitCancelled, merge, skip, waitPrevious, start } kind;
    std::shared_ptr<subscription_detail::SharedCompletion<bool>> completion;
  };
  Admission admit(const QString& url, bool forceRefresh);
  static QCoro::Task<bool> awaitOutcome(
      std::shared_ptr<subscription_detail::SharedCompletion<bool>> c);
  void setState(ImportProgress next);

  Clock* clock_;
  ProfileImportService* service_;
  state::Container* container_;
  ImportProgress state_;
  std::function<void(const ImportProgress&)> listener_;
  std::function<void(bool)> importing_;
  std::shared_ptr<subscription_detail::SharedCompletion<bool>> inFlight_;
  std::optional<QString> inFlightUrl_;
  std::shared_ptr<Token> token_;
  std::shared_ptr<subscription_detail::SharedCompletion<bool>> cancelled_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
