/*
 * Answers questions about the stored profiles and fetches or drops a subscription whose file is
 * missing or unreadable. The current profile is read from the config at each call, not kept here.
 * The account and the links arrive after construction: without them subscribeUrl gives nothing and
 * dropUndecryptableSubscription drops nothing, while repullSubscription fails once it has a
 * profile to pull.
 */
#include "subscription/profile_source_service.h"

#include <QFileInfo>
#include <filesystem>
#include <stdexcept>

#include "foundation/logger.h"
#include "foundation/state/state_container.h"
#include "state/app_holders.h"
#include "subscription/download_error.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "subscription/profile_records.h"
#include "subscription/profile_update.h"
#include "subscription/shared_completion.h"
#include "subscription/subscription_guard_service.h"

namespace vusk {

bool isProfileReadError(std::exception_ptr error) {
  // std::rethrow_exception must not be given a null pointer.
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const ProfileFormatError&) {
    return true;
  } catch (const std::exception& e) {
    // The setup's layers may carry the read failure on as text.
    return QString::fromUtf8(e.what()).contains(QString::fromUtf8(kProfileReadFailedMessage));
  } catch (...) {
    return false;
  }
}

ProfileSourceService::ProfileSourceService(Clock& clock, state::Container& container,
                                           ProfileFileStore& files, Download download)
    : clock_(&clock), container_(&container), files_(&files), download_(std::move(download)) {}

QCoro::Task<void> ProfileSourceService::refreshProfileIfMissing(Profile profile) {
  // Without a URL there is nowhere to download from, so such a profile is left as it is.
  if (profile.url.empty() || files_->profileFileExists(profile)) co_return;
  std::optional<DownloadError> network;
  try {
    QCoro::Task<Profile> downloading = download_(std::move(profile));
    co_await std::move(downloading);
  } catch (const DownloadError& e) {
    // The connect road tells a network failure from the rest by its text.
    network = prefixedNetworkFailure(e);
    if (!network) throw;
  }
  if (network) throw *network;
}

std::optional<std::int64_t> ProfileSourceService::profileFileModifiedMs(const Profile& profile) {
  std::filesystem::path file;
  try {
    file = files_->profileFilePath(QString::fromStdString(profile.id));
  } catch (const std::invalid_argument&) {
    // An id that profileFilePath refuses gets the same answer as a missing file: no time.
    return std::nullopt;
  }
  const QFileInfo info(QString::fromStdString(file.string()));
  if (!info.exists()) return std::nullopt;
  return info.lastModified().toMSecsSinceEpoch();
}

std::optional<QString> ProfileSourceService::subscribeUrl() {
  if (!account_) return std::nullopt;
  try {
    const PlanSnapshot snapshot = account_->snapshot();
    if (!snapshot.subscription || snapshot.subscription->subscribeUrl.isEmpty())
      return std::nullopt;
    return snapshot.subscription->subscribeUrl;
  } catch (const DisposedSourceError&) {
    return std::nullopt;
  }
}

// Gives true only after the removal has been awaited; every condition that fails on the way leaves
// the profile in place.
QCoro::Task<bool> ProfileSourceService::dropUndecryptableSubscription() {
  if (!account_ || !links_.core) co_return false;
  AccountSnapshot account;
  try {
    account = account_->snapshot().account;
  } catch (const DisposedSourceError&) {
    co_return false;
  }
  // Loading counts like signed in: until the account state has settled, the absence of a login
  // proves nothing.
  if (account.signedIn || account.loading) co_return false;
  // A running import may be about to replace this very profile, so nothing is removed under it.
  if (links_.importRunning && links_.importRunning()) co_return false;
  const std::optional<Profile> current = currentProfile(container_->read(holders::configHolder));
  if (!current || current->url.empty()) co_return false;
  appLog(QString::fromUtf8(
      "[setup] 未登录,本地订阅用当前密钥解不开(密钥随登录信息一起丢了),删掉它,登录后重新导入"));
  co_await links_.core->clearSubscriptionOnLogout(current->id);
  co_return true;
}

QCoro::Task<void> ProfileSourceService::repullSubscription() {
  const std::optional<Profile> current = currentProfile(container_->read(holders::configHolder));
  if (!current || current->url.empty()) co_return;
  if (!links_.updater) throw std::logic_error("profile updates: no updater linked");
  // The updater and the profile are parameters, not captures: parameters are kept in the
  // coroutine's frame, whereas captures would go with the temporary lambda at the end of this
  // statement. The bool result only gives withTimeLimit<bool> a value to carry.
  QCoro::Task<bool> update = [](ProfileUpdater* updater, Profile profile) -> QCoro::Task<bool> {
    co_await updater->updateProfile(std::move(profile));
    co_return true;
  }(links_.updater, *current);
  const DownloadError limitError =
      DownloadError::timeout(QString::fromUtf8("重新拉取订阅超时"), kRepullLimit);
  co_await subscription_detail::withTimeLimit<bool>(std::move(update), *clock_, kRepullLimit,
                                                    limitError);
}

}  // namespace vusk
