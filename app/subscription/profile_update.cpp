/*
 * Brings stored subscription profiles up to date and tells the core only when the current
 * profile's content has changed. Automatic rounds and the pool refresh both go through
 * updateProfile, which queues the work per profile id. Each run takes a fingerprint and a backup,
 * downloads, commits the record, compares fingerprints and applies; when the core refuses the
 * content, the backup returns. Coroutines can outlast the updater, so they hold a copy of its
 * alive flag and check it after a wait before they use members again.
 */
#include "subscription/profile_update.h"

#include <yaml-cpp/yaml.h>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "core/geo_auto_update.h"
#include "core_config/node_fingerprint.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/state/state_container.h"
#include "platform/files.h"
#include "state/app_holders.h"
#include "subscription/download_error.h"
#include "subscription/node_change_watcher.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "subscription/profile_records.h"
#include "subscription/shared_completion.h"

namespace vusk {

namespace {

// Plain maps (std::map: sorted keys), lists and scalar texts.
nlohmann::json toPlain(const YAML::Node& n) {
  // Scalars stay text whatever their YAML type, so port: 443 and port: "443" come out equal. A key
  // that cannot be read as a string throws, which dropDuplicateProxies turns into "no normal
  // form".
  switch (n.Type()) {
    case YAML::NodeType::Map: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& kv : n) o[kv.first.as<std::string>()] = toPlain(kv.second);
      return o;
    }
    case YAML::NodeType::Sequence: {
      nlohmann::json a = nlohmann::json::array();
      for (const auto& item : n) a.push_back(toPlain(item));
      return a;
    }
    case YAML::NodeType::Scalar:
      return n.Scalar();
    default:
      return nullptr;
  }
}

// The prefix has 11 characters and the ending 2, so the minimum of 13 keeps them from sharing
// underscores: "__vusk_api__" has both but only 12 characters and is refused.
bool hiddenApiName(const std::string& name) {
  return name.rfind("__vusk_api_", 0) == 0 && name.size() >= 13 &&
         name.compare(name.size() - 2, 2, "__") == 0;
}

// The error code overload keeps a failed removal from throwing; a file that is not there is no
// error at all.
void removeQuietly(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
}

// The copy an update falls back to, whole or not at all. A second name for the file as it is:
// every write replaces the profile's file by a new one, so the old content stays under the
// backup's name, and a full disk has room for a name. Where the file system has no links, a
// copy through the atomic write. False (and no backup) when neither works.
bool keepBackup(const std::filesystem::path& file, const std::filesystem::path& backup) {
  // A hard link cannot be made over an existing name, so a backup left from an earlier run has to
  // go first.
  removeQuietly(backup);
  std::error_code ec;
  std::filesystem::create_hard_link(file, backup, ec);
  if (!ec) return true;
  const std::optional<std::string> bytes = platform::readWholeFile(file);
  return bytes && platform::writeFileAtomically(backup, *bytes, 0600).ok();
}

}  // namespace

// Gives nothing for text that does not parse or whose root is no map. Otherwise the result is JSON
// text even when no node is dropped, so layout, comments and key order of the YAML no longer
// matter.
std::optional<QString> dropDuplicateProxies(const QString& text) {
  nlohmann::json config;
  try {
    const YAML::Node root = YAML::Load(text.toStdString());
    if (!root.IsMap()) return std::nullopt;
    config = toPlain(root);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (config.contains("proxies") && config["proxies"].is_array()) {
    auto& proxies = config["proxies"];
    // The settings of each node without its name; of equal nodes only the last one stays.
    std::vector<std::string> settings;
    for (const auto& p : proxies) {
      if (!p.is_object()) {
        // An empty placeholder keeps settings[i] in step with proxies[i].
        settings.emplace_back();
        continue;
      }
      nlohmann::json rest = p;
      rest.erase("name");
      // Object keys are sorted, so two nodes that list the same settings in a different order give
      // the same text.
      settings.push_back(rest.dump());
    }
    std::set<std::string> duplicates;
    for (std::size_t i = 0; i < proxies.size(); ++i) {
      const auto& p = proxies[i];
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) continue;
      const std::string name = p["name"].get<std::string>();
      // A hidden node is not recorded for removal, but it still counts as the later match of an
      // ordinary node before it.
      if (hiddenApiName(name)) continue;
      // Only later entries are searched: if "A" and then "B" have equal settings, "A" is recorded,
      // while "B" finds nothing after it and stays.
      for (std::size_t j = i + 1; j < proxies.size(); ++j) {
        if (proxies[j].is_object() && settings[j] == settings[i]) {
          duplicates.insert(name);
          break;
        }
      }
    }
    if (!duplicates.empty()) {
      nlohmann::json kept = nlohmann::json::array();
      for (const auto& p : proxies) {
        if (p.is_object() && p.contains("name") && p["name"].is_string() &&
            duplicates.count(p["name"].get<std::string>())) {
          continue;
        }
        kept.push_back(p);
      }
      proxies = kept;
      // Groups refer to nodes by name, so the removed names must leave the member lists too, or a
      // group would point to a node that no longer exists.
      if (config.contains("proxy-groups") && config["proxy-groups"].is_array()) {
        for (auto& g : config["proxy-groups"]) {
          if (!g.is_object() || !g.contains("proxies") || !g["proxies"].is_array()) continue;
          nlohmann::json members = nlohmann::json::array();
          for (const auto& m : g["proxies"]) {
            if (m.is_string() && duplicates.count(m.get<std::string>())) continue;
            members.push_back(m);
          }
          g["proxies"] = members;
        }
      }
    }
  }
  // nlohmann::json keeps object keys sorted: the text is canonical.
  return QString::fromStdString(config.dump());
}

std::optional<QString> contentFingerprintOf(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // Without duplicate nodes (an empty normal form means "the text itself").
  const SubscriptionNormaliser normalise = [](std::string_view raw) {
    const std::optional<QString> kept =
        dropDuplicateProxies(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    return kept ? kept->toStdString() : std::string();
  };
  return QString::fromStdString(nodeFingerprint(text.toStdString(), normalise));
}

// Profiles and the geo databases back off alike: one formula.
Millis autoUpdateBackoff(int failures) { return geoUpdateBackoff(failures); }

ProfileUpdater::ProfileUpdater(Clock& clock, state::Container& container, ProfileFileStore& files,
                               CoreApplyHook& core, Downloader defaultDownloader,
                               std::function<void(const QString&, const QString&)> reportIssue)
    : clock_(&clock),
      container_(&container),
      files_(&files),
      core_(&core),
      defaultDownloader_(std::move(defaultDownloader)),
      reportIssue_(std::move(reportIssue)) {}

// Running coroutines share ownership of the flag, so they can still read it when the updater's own
// members are gone.
ProfileUpdater::~ProfileUpdater() { *alive_ = false; }

// A missing or unreadable file gives no fingerprint rather than an error;
// updateProfileFromDownload then treats the content as changed.
std::optional<QString> ProfileUpdater::profileContentFingerprint(const std::string& profileId) {
  try {
    const auto path = files_->profileFilePath(QString::fromStdString(profileId));
    if (!std::filesystem::exists(path)) return std::nullopt;
    return contentFingerprintOf(files_->readProfileFileText(path));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Gives false when the profile left the list during the download. The file the download may have
// written is then removed, so nothing stays behind for a deleted profile.
bool ProfileUpdater::commitProfileUpdate(const Profile& downloaded) {
  const Config& config = container_->read(holders::configHolder);
  const Profile* stored = findProfileById(config.profiles, downloaded.id);
  if (!stored) {
    appLog(QStringLiteral("[updateProfile] 下载期间 profile 已被删除(登出/重新导入),丢弃本次结果"));
    removeQuietly(files_->profileFilePath(QString::fromStdString(downloaded.id)));
    return false;
  }
  // Starts from the stored record and takes over only what a download provides, so other settings
  // changed while it ran are kept.
  Profile next = *stored;
  next.label = downloaded.label;
  next.url = downloaded.url;
  next.lastUpdateDate = downloaded.lastUpdateDate;
  next.subscriptionInfo = downloaded.subscriptionInfo;
  next.isUpdating = false;
  upsertProfile(*container_, next);
  return true;
}

QCoro::Task<void> ProfileUpdater::updateProfile(Profile profile, Downloader downloader) {
  auto& queue = queues_[profile.id];
  if (!queue) queue = std::make_shared<SerialTaskQueue>();
  // A shared copy keeps the queue alive during the wait, since queues_ goes away with the updater.
  auto keep = queue;
  // Its turn may come after the updater went: it then starts nothing.
  std::function<QCoro::Task<void>()> job = [this, profile, downloader,
                                            alive = alive_]() -> QCoro::Task<void> {
    if (!*alive) co_return;
    co_await updateProfileFromDownload(profile, downloader);
  };
  co_await keep->run<void>(job);
}

QCoro::Task<void> ProfileUpdater::updateProfileFromDownload(Profile profile,
                                                            Downloader downloader) {
  // The fingerprint and the backup must be taken before the download, which replaces the profile's
  // file; later there would be no old content to compare with or return to.
  const std::optional<QString> before = profileContentFingerprint(profile.id);
  const std::filesystem::path file = files_->profileFilePath(QString::fromStdString(profile.id));
  std::filesystem::path backup = file;
  backup += ".bak";
  bool haveBackup = false;
  {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) haveBackup = keepBackup(file, backup);
  }
  Downloader run = downloader ? downloader : defaultDownloader_;
  // A local copy, so the commit or drop after the download reaches the same watcher that was
  // primed, even if watcher_ is set anew meanwhile.
  NodeChangeWatcher* watcher = watcher_;
  auto alive = alive_;
  if (watcher) {
    // Not awaited, so the download need not wait for the priming to finish.
    auto prime = watcher->primeNodesFingerprint();
  }
  std::exception_ptr failure;
  try {
    std::optional<Profile> got;
    std::exception_ptr downloadFailure;
    try {
      QCoro::Task<Profile> downloading = run(profile);
      Profile d = co_await std::move(downloading);
      got = std::move(d);
    } catch (...) {
      downloadFailure = std::current_exception();
    }
    if (!*alive) co_return;
    if (downloadFailure) {
      if (watcher) watcher->dropPendingNodesFingerprint();
      std::rethrow_exception(downloadFailure);
    }
    if (watcher) watcher->commitPendingNodesFingerprint();
    const Profile downloaded = std::move(*got);
    // The profile is gone, so its old content must not live on in the backup either.
    if (!commitProfileUpdate(downloaded)) {
      removeQuietly(backup);
      co_return;
    }
    // Read after the download because the current profile may have changed meanwhile. For a
    // profile that is not current, the stored file and record are all that is needed, and the core
    // is left alone.
    const auto current = container_->read(holders::configHolder).currentProfileId;
    if (current != profile.id) {
      removeQuietly(backup);
      co_return;
    }
    const std::optional<QString> after = profileContentFingerprint(profile.id);
    // Both fingerprints must exist: a first download has no "before", so it goes on to the apply.
    if (before && after && *before == *after) {
      appLog(QStringLiteral("[updateProfile] 订阅内容未变(fp=") + *after +
             QStringLiteral("),跳过重启内核"));
      removeQuietly(backup);
      co_return;
    }
    // Carried out of the handler because C++ allows no co_await inside a catch block, and the way
    // back below awaits a second apply.
    std::exception_ptr applyFailure;
    try {
      co_await core_->applyProfileNow(true);
    } catch (...) {
      applyFailure = std::current_exception();
    }
    if (!*alive) co_return;
    if (applyFailure) {
      const QString text = applyFailureText(applyFailure);
      const std::optional<QString> cls = describeErrorClass(text);
      // Only a refusal of the content itself brings the old file back. For other failures, or
      // without a backup, the new file stays and the error goes to the caller.
      if (isCoreConfigErrorClass(cls) && haveBackup) {
        appLog(QStringLiteral("[updateProfile] 新订阅被内核拒绝,换回更新前的版本: ") + text);
        if (reportIssue_) {
          reportIssue_(QStringLiteral("profile_update_rejected_restored"),
                       cls.value_or(QStringLiteral("unknown")));
        }
        // The rename puts the old content in place of the refused one and uses up the backup. Only
        // the file goes back: the record keeps what commitProfileUpdate stored. If the second
        // apply succeeds, the update ends without an error.
        std::filesystem::rename(backup, file);
        haveBackup = false;
        co_await core_->applyProfileNow(true);
        co_return;
      }
      std::rethrow_exception(applyFailure);
    }
    removeQuietly(backup);
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached by a failed download, a failed apply that was not rolled back, or a failed second
  // apply; the backup is dropped before the error goes on.
  if (failure) {
    removeQuietly(backup);
    std::rethrow_exception(failure);
  }
}

// Tries the pool first, then the default downloader. Any failure of the first update leads to the
// second, also one from applying the profile, and neither reaches the caller: both are only
// logged.
QCoro::Task<void> ProfileUpdater::refreshSubscriptionViaPool(Downloader viaPool) {
  static const TaggedLogger guardLog(QStringLiteral("subscription_guard_service"));
  const std::optional<Profile> current = currentProfile(container_->read(holders::configHolder));
  if (!current) co_return;
  guardLog.info(QStringLiteral("订阅状态切换 → SubscribeUrlPool.serialDownload (failover)"));
  const Profile profile = *current;
  auto alive = alive_;
  std::exception_ptr poolFailure;
  try {
    QCoro::Task<void> pooled = updateProfile(profile, viaPool);
    co_await std::move(pooled);
  } catch (...) {
    poolFailure = std::current_exception();
  }
  if (!poolFailure || !*alive) co_return;
  guardLog.warn(QStringLiteral("Pool serialDownload 失败 (") + downloadErrorText(poolFailure) +
                QStringLiteral("), fallback 单 URL updateProfile"));
  std::exception_ptr plainFailure;
  try {
    QCoro::Task<void> plain = updateProfile(profile);
    co_await std::move(plain);
  } catch (...) {
    plainFailure = std::current_exception();
  }
  if (plainFailure) {
    guardLog.warn(QStringLiteral("单 URL updateProfile 也失败: ") +
                  downloadErrorText(plainFailure) + QStringLiteral(" (不致命, 下次 tick 重试)"));
  }
}

QCoro::Task<void> ProfileUpdater::runAutoUpdateOnce() {
  // A call during a running round returns at once and does not wait for that round.
  if (autoRunInFlight_) co_return;
  autoRunInFlight_ = true;
  auto alive = alive_;
  std::exception_ptr failure;
  try {
    co_await autoUpdateProfiles();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  // The failure is held back until here so that the flag is cleared in both cases; left set, it
  // would block every later round.
  autoRunInFlight_ = false;
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ProfileUpdater::autoUpdateProfiles() {
  // A copy of the list, because the config can change while an update is awaited. A profile
  // deleted meanwhile is caught by commitProfileUpdate.
  const std::vector<Profile> profiles = container_->read(holders::configHolder).profiles;
  auto alive = alive_;
  for (const Profile& p : profiles) {
    if (!p.autoUpdate || p.url.empty()) continue;
    const QDateTime now = clock_->now();
    auto rec = failures_.find(p.id);
    // After a failure the back-off comes first; once it has passed, the normal interval since the
    // last update still applies. A profile that was never updated is due at once.
    if (rec != failures_.end() &&
        rec->second.at.msecsTo(now) < autoUpdateBackoff(rec->second.count).count()) {
      continue;
    }
    if (p.lastUpdateDate && p.lastUpdateDate->msecsTo(now) < kAutoUpdateInterval.count()) continue;
    std::exception_ptr failure;
    try {
      // Parameters instead of captures, since the lambda is a temporary that is gone before the
      // coroutine ends.
      QCoro::Task<bool> update = [](ProfileUpdater* self, Profile profile) -> QCoro::Task<bool> {
        co_await self->updateProfile(profile);
        co_return true;
      }(this, p);
      const DownloadError limitError =
          DownloadError::timeout(QStringLiteral("自动更新超时"), kUpdateLimit);
      co_await subscription_detail::withTimeLimit<bool>(std::move(update), *clock_, kUpdateLimit,
                                                        limitError);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (!failure) {
      // A success forgets earlier failures, so the next one starts from a fresh record.
      failures_.erase(p.id);
      continue;
    }
    FailureRecord& r = failures_[p.id];
    // The count goes up before the back-off is worked out, so the minutes in the log are the wait
    // the next rounds will apply. The time is read again because the attempt itself may have taken
    // long.
    r.count += 1;
    r.at = clock_->now();
    appLog(
        QStringLiteral("[订阅自动更新] 失败 ") + QString::number(r.count) + QStringLiteral(" 次,") +
        QString::number(
            std::chrono::duration_cast<std::chrono::minutes>(autoUpdateBackoff(r.count)).count()) +
        QStringLiteral(" 分钟后再试: ") + downloadErrorText(failure));
  }
}

}  // namespace vusk
