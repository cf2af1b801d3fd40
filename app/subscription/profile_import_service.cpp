/*
 * Imports a subscription: downloads it, checks that it holds nodes, lists it as a profile, makes
 * it current, applies it to the core and then removes older ones. The notifier's
 * importSubscription() keeps imports from overlapping and publishes progress; it calls
 * runSubscriptionImport(), which settles the address and hands over to runOnce() for the steps
 * themselves. Failures travel as exceptions up to runOnce(), which turns them into a failed
 * ImportResult or one retry. Cancelling sets a token that is polled between steps, so work already
 * started runs on to its next check. Either object may be destroyed during a co_await, which is
 * why life_ and alive_ are consulted on resuming.
 */
#include "subscription/profile_import_service.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "core/connect_errors.h"
#include "core/start_failure.h"
#include "core_config/conversions.h"
#include "core_config/yaml_reader.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "state/app_holders.h"
#include "subscription/content_checks.h"
#include "subscription/download_error.h"
#include "subscription/import_failures.h"
#include "subscription/node_favorites_store.h"
#include "subscription/profile_files.h"
#include "subscription/shared_completion.h"
#include "subscription/subscription_origins.h"

namespace vusk {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger logger(QStringLiteral("profile_import_service"));
  return logger;
}
const TaggedLogger& notifierLog() {
  static const TaggedLogger logger(QStringLiteral("profile_import_provider"));
  return logger;
}

// A failure whose text is the general error's: "Exception: " + message.
[[noreturn]] void fail(const QString& message) { throw DownloadError::general(message); }

// A failure of the core: its text as the core gave it.
class StateFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const Config& configOf(state::Container& c) { return c.read(holders::configHolder); }

// Works on a copy that updateAppConfig() receives as the next configuration. An id that is not
// listed leaves the profiles as they were, and the order of the others is kept.
void removeProfileFromConfig(state::Container& c, const std::string& id) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    next.profiles.erase(std::remove_if(next.profiles.begin(), next.profiles.end(),
                                       [&](const Profile& p) { return p.id == id; }),
                        next.profiles.end());
    return next;
  });
}

QString labelOrId(const Profile& p) { return QString::fromStdString(p.label ? *p.label : p.id); }

// Gives a void task a value, so that withTimeLimit<bool>() can carry it. An exception from the
// task passes through the co_await unchanged; false is not a possible result.
QCoro::Task<bool> asBool(QCoro::Task<void> t) {
  co_await std::move(t);
  co_return true;
}

// Whether the text is a YAML mapping (parsed off the UI thread); false when it does not parse.
QCoro::Task<bool> isYamlMapping(std::string text) {
  bool mapping = false;
  try {
    ParsedProfileYaml parsed = co_await parseProfileYamlTask(std::move(text));
    mapping = parsed.map.has_value();
  } catch (const std::exception&) {
    mapping = false;
  }
  co_return mapping;
}

}  // namespace

// Returns the errClass of a core error object, or nullopt for other text. The object has to run to
// the end of the text, because QJsonDocument reports anything but whitespace after the closing
// brace as an error.
std::optional<QString> describeErrorClass(const QString& errorText) {
  // The core's refusal may come behind a general error's prefixes; take the JSON object.
  QString text = errorText;
  const qsizetype brace = text.indexOf(QLatin1Char('{'));
  // For "Exception: {...}" the brace is at index 11 and the 11 characters before it are dropped.
  // With index 0 or -1 the text stays whole, and without a brace the parse below fails.
  if (brace > 0) text = text.mid(brace);
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  // toString() yields an empty string for a missing or non-string value, so an object without
  // these fields ends in nullopt instead of an empty class.
  if (o.value(QStringLiteral("type")).toString() != QLatin1String("error")) return std::nullopt;
  const QString cls = o.value(QStringLiteral("errClass")).toString();
  if (cls.isEmpty()) return std::nullopt;
  return cls;
}

// Rethrows the error to learn its type. A CoreStartError with a class becomes JSON, which keeps
// the class readable for describeErrorClass(); a null pointer, a CoreStartError without a class
// and other exceptions fall through to downloadErrorText().
QString applyFailureText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const CoreStartError& e) {
    if (e.errClass()) return coreErrorJson(e.message(), *e.errClass());
  } catch (...) {
  }
  return downloadErrorText(error);
}

std::optional<QString> coreContentRefusalReason(const QString& errorText) {
  if (!isCoreConfigErrorClass(describeErrorClass(errorText))) return std::nullopt;
  // When describeErrorClass() found a class, it parsed from this same first brace, so the second
  // parse sees the same object and needs no error check.
  const qsizetype brace = errorText.indexOf(QLatin1Char('{'));
  const QJsonObject o = QJsonDocument::fromJson(errorText.mid(brace).toUtf8()).object();
  QString reason = o.value(QStringLiteral("message")).toString();
  // The start's message is its advice, "内核启动失败:" and the core's decisive line.
  const QString started = QStringLiteral("内核启动失败:");
  if (const qsizetype at = reason.indexOf(started); at >= 0)
    reason = reason.mid(at + started.size());
  // A structured log line: its message alone.
  static const QRegularExpression logMessage(QStringLiteral(R"(\bmsg=("(?:[^"\\]|\\.)*"|\S+))"));
  // The pattern takes a quoted value with its escapes, or else an unquoted run up to the next
  // space. For level=error msg="proxy \"a\" invalid" the capture is the quoted part, and the steps
  // below turn it into: proxy "a" invalid. Without a match the reason stays as it is.
  if (const QRegularExpressionMatch m = logMessage.match(reason); m.hasMatch()) {
    QString text = m.captured(1);
    if (text.startsWith(QLatin1Char('"'))) {
      // Drops the surrounding quotes, one character at each end. Only escaped quotes and
      // backslashes are undone; other escapes, such as \n, stay as written.
      text = text.mid(1, text.size() - 2);
      text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
      text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    }
    reason = text;
  }
  reason = reason.trimmed();
  if (reason.isEmpty()) return std::nullopt;
  return reason;
}

// Keeps the address of the clock, so the clock must outlive the service. The container, core and
// files in env are used without a test and must be set; prefs, favorites, fetchSubscribeUrl,
// guardBlocks and reportIssue may be left empty.
ProfileImportService::ProfileImportService(Clock& clock, ImportEnvironment env)
    : clock_(&clock), env_(std::move(env)) {}

QCoro::Task<void> ProfileImportService::reapplyCurrentProfile(bool silent) {
  co_await env_.core->applyProfileNow(silent);
}

// Lists the profile, makes it current and applies it, returning normally only when the core then
// shows at least one group. A refusal of the content by the core is rolled back; other failures
// leave the profile listed and current. Both end in a general DownloadError, or in a cancelled one
// if the service went away meanwhile.
QCoro::Task<void> ProfileImportService::finishProfileImport(Profile profile) {
  QElapsedTimer watch;
  watch.start();
  auto ms = [&] { return QString::number(watch.elapsed()); };
  CoreApplyHook* core = env_.core;
  state::Container& c = *env_.container;
  // The watch lives in the coroutine's own frame, so it can still be asked after the service is
  // destroyed. Once it turns false, neither members nor core may be touched.
  const LifeWatch life = life_.watch();
  std::exception_ptr failure;
  try {
    upsertProfile(c, profile);
    log().info(QStringLiteral("✅ [") + ms() + QStringLiteral("ms] Profile 已加入列表: ") +
               labelOrId(profile));
    // Raised before the current id changes and lowered on success and on failure alike, including
    // the outer error path, so that the flag covers the switch, the apply and any rollback.
    core->importApplying = true;
    // Read before the new id is set; read later, it would name the new profile and the rollback
    // would have nothing to return to.
    const std::optional<std::string> previous = configOf(c).currentProfileId;
    setCurrentProfileId(c, profile.id);
    log().info(QStringLiteral("✅ [") + ms() + QStringLiteral("ms] currentProfileId 已设置: ") +
               QString::fromStdString(profile.id));
    log().info(QStringLiteral("📋 [") + ms() +
               QStringLiteral("ms] 开始 await applyProfile(silence: true)..."));
    std::exception_ptr applyFailure;
    try {
      {
        QCoro::Task<bool> apply = asBool(reapplyCurrentProfile(true));
        const DownloadError limitError =
            DownloadError::timeout(QStringLiteral("applyProfile 超时"), kApplyLimit);
        co_await subscription_detail::withTimeLimit<bool>(std::move(apply), *clock_, kApplyLimit,
                                                          limitError);
      }
      if (!life) throw DownloadError::cancelled();
      log().info(QStringLiteral("✅ [") + ms() + QStringLiteral("ms] applyProfile 完成"));
      // An apply can end without an exception and still leave no groups. That gets one pause and
      // one more apply; a second zero raises StateFailure, whose text carries no error class, so
      // the profile is kept and not rolled back.
      int groups = core->groupCount();
      log().info(QStringLiteral("📊 当前 groups 数量: ") + QString::number(groups));
      if (groups == 0) {
        log().warn(
            QStringLiteral("⚠️ applyProfile 完成但 groups 为空，尝试延迟重试..."));
        co_await clock_->sleep(kGroupsRetryPause);
        if (!life) throw DownloadError::cancelled();
        QCoro::Task<bool> again = asBool(reapplyCurrentProfile(true));
        const DownloadError limitError =
            DownloadError::timeout(QStringLiteral("applyProfile 超时"), kApplyLimit);
        co_await subscription_detail::withTimeLimit<bool>(std::move(again), *clock_, kApplyLimit,
                                                          limitError);
        if (!life) throw DownloadError::cancelled();
        groups = core->groupCount();
        log().info(QStringLiteral("📊 重试后 groups 数量: ") + QString::number(groups));
        if (groups == 0) throw StateFailure("配置已应用但内核没有给出任何节点组(内核未就绪)");
      }
    } catch (...) {
      applyFailure = std::current_exception();
    }
    // The cancelled errors thrown above are caught into applyFailure as well. Without this second
    // test they would be taken for a failed apply and handled through core and the container after
    // the service is gone.
    if (!life) throw DownloadError::cancelled();
    if (applyFailure) {
      const QString text = applyFailureText(applyFailure);
      log().error(QStringLiteral("❌ applyProfile 失败"), LoggedError(text));
      // The error class decides between the two outcomes. A configuration the core rejects would
      // fail again at each start, so it is removed; a timeout or an environment problem says
      // nothing about the content, so the profile stays.
      if (isCoreConfigErrorClass(describeErrorClass(text))) {
        bool rolledBack = false;
        try {
          // The current id goes back first and the entry is removed afterwards, so the
          // configuration does not point at a profile that has just left the list.
          setCurrentProfileId(c, previous);
          removeProfileFromConfig(c, profile.id);
          core->deleteProfileData(profile.id);
          log().info(QStringLiteral("↩️ 已回滚 currentProfileId → ") +
                     (previous ? QString::fromStdString(*previous) : QStringLiteral("null")) +
                     QStringLiteral(",并移除坏 profile ") + QString::fromStdString(profile.id));
          // Set last, so a throw in any of the steps above leaves it false and the earlier profile
          // is not applied on a half-restored configuration.
          rolledBack = true;
        } catch (const std::exception& e) {
          log().warn(QStringLiteral("回滚导入失败态时出错(忽略,不掩盖原始错误)"),
                     LoggedError::fromException(e));
        }
        if (previous && rolledBack) {
          // The core refused the new configuration and stopped with it: the earlier profile
          // runs again.
          std::exception_ptr reapplyFailure;
          try {
            QCoro::Task<bool> reapply = asBool(reapplyCurrentProfile(true));
            const DownloadError limitError =
                DownloadError::timeout(QStringLiteral("applyProfile 超时"), kApplyLimit);
            co_await subscription_detail::withTimeLimit<bool>(std::move(reapply), *clock_,
                                                              kApplyLimit, limitError);
          } catch (...) {
            reapplyFailure = std::current_exception();
          }
          if (!life) throw DownloadError::cancelled();
          // Only logged: the import has already failed, and the caller should hear the first
          // error, not that of the recovery.
          if (reapplyFailure)
            log().warn(QStringLiteral("回滚后重新应用原配置失败"),
                       LoggedError(downloadErrorText(reapplyFailure)));
        }
      } else {
        log().warn(QStringLiteral(
                       "⚠️ 失败与订阅内容无关(内核/环境问题),保留 profile ") +
                   QString::fromStdString(profile.id) + QStringLiteral(",不回滚"));
      }
      core->importApplying = false;
      // Lands in the enclosing catch, which adds its own prefix. The core's JSON stays at the end
      // of the text, where runOnce() looks for the refusal reason.
      fail(QStringLiteral("applyProfile 失败: ") + text);
    }
    core->importApplying = false;
    log().info(QStringLiteral("✅ [") + ms() + QStringLiteral("ms] _addProfile 完成: ") +
               labelOrId(profile));
  } catch (...) {
    failure = std::current_exception();
  }
  // Tested before failure is looked at, because the branch below writes to core.
  if (!life) throw DownloadError::cancelled();
  if (failure) {
    core->importApplying = false;
    fail(QStringLiteral("添加配置失败: ") + downloadErrorText(failure));
  }
}

void ProfileImportService::cleanupOldUrlProfiles(const std::string& keptId) {
  try {
    state::Container& c = *env_.container;
    // The profiles are copied out first: removeProfileFromConfig() replaces the list, which would
    // invalidate a loop running over it. With a (has a url), b (no url) and the kept k, only a is
    // collected.
    std::vector<Profile> old;
    for (const Profile& p : configOf(c).profiles) {
      if (!p.url.empty() && p.id != keptId) old.push_back(p);
    }
    for (const Profile& p : old) {
      log().debug(QStringLiteral("删除旧的URL配置: ") + labelOrId(p));
      removeProfileFromConfig(c, p.id);
      env_.core->deleteProfileData(p.id);
    }
    const std::size_t orphans = removeOrphanProfileFiles(keptId);
    // Counts listed profiles and orphan files together: 1 removed entry and 2 stray files are
    // logged as 3. Provider folders are not part of the count.
    log().info(QStringLiteral("清理了 ") + QString::number(old.size() + orphans) +
               QStringLiteral(" 个旧的URL配置（保留: ") + QString::fromStdString(keptId) +
               QStringLiteral("）"));
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("清理旧配置时出错"), LoggedError::fromException(e));
    fail(QStringLiteral("清理旧配置失败: ") + downloadErrorText(e));
  }
}

// Files of the profiles folder that no listed profile owns: what an earlier import left behind
// when its entry went (damaged settings, a crash between writing and listing). Only once a good
// import is listed, and never the kept one's.
std::size_t ProfileImportService::removeOrphanProfileFiles(const std::string& keptId) {
  namespace fs = std::filesystem;
  // The kept id is put in by hand, so its file survives even if the list does not contain it.
  std::set<std::string> owned{keptId};
  for (const Profile& p : configOf(*env_.container).profiles) owned.insert(p.id);
  std::size_t removed = 0;
  const fs::path dir = env_.files->profilesDirectory();
  std::error_code ec;
  // The error_code forms do not throw for file system errors: a missing folder gives an end
  // iterator and no pass, and a failed step ends the loop. A file that cannot be examined is
  // skipped through its own code, without ending the scan.
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code one;
    if (!it->is_regular_file(one) || it->path().extension() != ".yaml") continue;
    const std::string id = it->path().stem().string();
    if (owned.count(id)) continue;
    log().debug(QStringLiteral("删除无主的配置文件: ") + QString::fromStdString(id));
    // remove() returns true only when a file was really deleted, so a failed deletion is not
    // counted.
    if (fs::remove(it->path(), one)) ++removed;
  }
  // Opening this folder sets ec anew, so an error in the first loop does not stop the second one.
  for (auto it = fs::directory_iterator(dir / "providers", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code one;
    const std::string id = it->path().filename().string();
    // Folders here are matched by name against the profile ids. The rfind() at position 0 is a
    // starts-with test: a folder whose name begins with an underscore is left alone although no
    // profile owns it.
    if (!it->is_directory(one) || owned.count(id) || id.rfind('_', 0) == 0) continue;
    fs::remove_all(it->path(), one);
  }
  return removed;
}

// Removes the file of a download that did not become a profile. If the id is already listed, the
// file belongs to that entry and stays. A failed deletion is ignored, so the reason for discarding
// is what the user hears.
void ProfileImportService::discardImportFile(const Profile& profile) {
  if (findProfileById(configOf(*env_.container).profiles, profile.id)) return;
  std::error_code ec;
  std::filesystem::remove(env_.files->profileFilePath(QString::fromStdString(profile.id)), ec);
}

// Settles which address to use, refuses a second import of the same one, then runs it. The
// parameters are taken by value because they must survive the suspensions. Exceptions from
// runOnce() are passed on once the address is released.
QCoro::Task<ImportResult> ProfileImportService::runSubscriptionImport(
    QString url, std::function<bool()> isCancelled, ProgressFn onProgress) {
  installSubscriptionOriginHooks(env_.customOrigins);
  QString target = applyCustomSubscriptionOrigin(url);
  if (target != url) {
    log().info(QStringLiteral("🔀 订阅地址换到自定义地址: ") + redactUrl(url) +
               QStringLiteral(" → ") + redactUrl(target));
  }
  PreferencesStore* prefs = env_.prefs;
  const LifeWatch life = life_.watch();
  bool targetWithdrawn = false;
  if (prefs) {
    const bool w = co_await isWithdrawnOrigin(*prefs, target);
    targetWithdrawn = w;
  }
  // A withdrawn address is not downloaded; a new one is asked for. An error, an empty answer and
  // an answer that is itself withdrawn all end in the same connection message.
  if (targetWithdrawn) {
    QString answer;
    try {
      if (env_.fetchSubscribeUrl) {
        // The local copy keeps the callable and its captures alive during the wait, even if the
        // service and its env_ are destroyed meanwhile.
        auto fetch = env_.fetchSubscribeUrl;
        answer = co_await fetch();
      }
    } catch (...) {
      answer.clear();
    }
    if (!life) co_return importFailure(userMessage("impCanceled", "Canceled"));
    bool answerWithdrawn = false;
    if (!answer.isEmpty() && prefs) {
      const bool w = co_await isWithdrawnOrigin(*prefs, answer);
      answerWithdrawn = w;
    }
    if (answer.isEmpty() || answerWithdrawn) {
      log().warn(
          QStringLiteral("订阅地址落在已撤掉的自定义地址上,面板暂时问不到新地址,本次不导入"));
      co_return importFailure(userMessage(
          "errConnFailed", "Can't reach the server, please check your network and retry"));
    }
    log().info(QStringLiteral("🔀 订阅地址已被撤下,改用面板新给的: ") + redactUrl(answer));
    target = answer;
  }
  // Compares the final address, so two different inputs that map to the same target also count as
  // one. No co_await stands between this test and the insert, so another coroutine on the same
  // thread cannot slip in.
  if (urlsInFlight_.count(target)) {
    co_return importFailure(
        userMessage("impInProgressWait", "This subscription is already importing, please wait"));
  }
  urlsInFlight_.insert(target);
  std::exception_ptr failure;
  std::optional<ImportResult> result;
  try {
    ImportResult r = co_await runOnce(target, isCancelled, onProgress);
    result = std::move(r);
  } catch (...) {
    // Held instead of passed on at once, so the address leaves urlsInFlight_ on failure too;
    // otherwise later imports of it would be refused. The erase has to wait for the life test,
    // since the set belongs to the service.
    failure = std::current_exception();
  }
  if (!life) co_return importFailure(userMessage("impCanceled", "Canceled"));
  urlsInFlight_.erase(target);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*result);
}

// Runs the import steps in a loop of at most two passes. The second pass happens only if the first
// failed with a network or download error while the data path epoch changed.
QCoro::Task<ImportResult> ProfileImportService::runOnce(QString target,
                                                        std::function<bool()> isCancelled,
                                                        ProgressFn onProgress) {
  state::Container& c = *env_.container;
  CoreApplyHook* core = env_.core;
  const LifeWatch life = life_.watch();
  QElapsedTimer watch;
  watch.start();
  std::uint64_t epoch = core->dataPathEpoch();
  bool retried = false;
  for (;;) {
    // C++ does not allow co_await inside a catch handler, and the failure path has to wait before
    // a retry, so the exception is stored and dealt with after the try block.
    std::exception_ptr failure;
    std::optional<Profile> fresh;
    try {
      log().info(QStringLiteral("开始导入订阅配置: ") + redactUrl(target) +
                 QStringLiteral(", useRace=true"));
      const bool waited = co_await core->waitForDataPathStable();
      if (!life) co_return importFailure(userMessage("impCanceled", "Canceled"));
      if (waited) log().info(QStringLiteral("数据通路重建中,已等待稳定后再下载"));
      onProgress(ImportStatus::downloading,
                 userMessage("impStepDownloading", "Downloading config"));
      // Remembered before the download, since the current profile may change or vanish during it.
      // The state carried over comes from the profile current afterwards, with this one as the
      // fallback.
      const std::optional<Profile> old = currentProfile(configOf(c));
      QCoro::Task<Profile> downloading = env_.downloadSubscription(target);
      const DownloadError limitError = DownloadError::general(QStringLiteral("下载配置超时(120s)"));
      Profile profile = co_await subscription_detail::withTimeLimit<Profile>(
          std::move(downloading), *clock_, kDownloadLimit, limitError);
      if (!life) co_return importFailure(userMessage("impCanceled", "Canceled"));
      fresh = profile;
      std::optional<QString> text;
      try {
        text = env_.files->readProfileFileText(
            env_.files->profileFilePath(QString::fromStdString(profile.id)));
      } catch (const std::exception&) {
        text.reset();
      }
      // Only text that could be read and is not blank is judged here. In the other cases the
      // import goes on, and the apply step decides.
      if (text && !text->trimmed().isEmpty()) {
        const bool hasNodes = co_await env_.files->configHasNodes(*text);
        if (!life) co_return importFailure(userMessage("impCanceled", "Canceled"));
        if (!hasNodes) {
          // The file goes before the error is thrown. Nothing has been listed yet, so the previous
          // profile remains current and running.
          discardImportFile(profile);
          // Only a configuration can lack nodes: a body that is no YAML mapping at all is told
          // as what it is.
          const bool mapping = co_await isYamlMapping(text->toStdString());
          if (!mapping) {
            log().warn(QStringLiteral("订阅内容不是 YAML 配置: ") +
                       validateSubscriptionBody(*text));
            fail(QStringLiteral("配置文件格式错误: 订阅返回的内容不是 YAML 配置(") +
                 QString::number(text->size()) + QStringLiteral(" 字符),已保留原有配置"));
          }
          fail(QStringLiteral(
              "订阅返回的配置无有效节点(proxies/proxy-providers 均空或仅剩兜底),已保留原有配置"));
        }
      }
      // Checked: a large subscription's text is not held while its configuration is applied.
      text.reset();
      onProgress(ImportStatus::validating,
                 userMessage("impStepValidating", "Validating config format"));
      // Up to finishProfileImport() a cancel needs no more than removing the downloaded file. The
      // test is repeated below because copying the favorites may suspend and a logout can arrive
      // meanwhile.
      if (isCancelled()) {
        log().info(QStringLiteral("import 被取消 (logout), 跳过写盘"));
        discardImportFile(profile);
        co_return importFailure(userMessage("impCanceled", "Canceled"));
      }
      const std::optional<Profile> now = currentProfile(configOf(c));
      profile = carryOverProfileState(profile, now ? now : old);
      if (env_.favorites) {
        const std::string oldId = old ? old->id : std::string();
        co_await env_.favorites->copyProfileFavorites(oldId, profile.id);
        if (!life) co_return importFailure(userMessage("impCanceled", "Canceled"));
      }
      if (isCancelled()) {
        log().info(QStringLiteral("import 被取消 (logout),不加入配置列表"));
        discardImportFile(profile);
        co_return importFailure(userMessage("impCanceled", "Canceled"));
      }
      onProgress(ImportStatus::adding, userMessage("impStepApplying", "Applying new config"));
      co_await finishProfileImport(profile);
      if (!life) co_return importFailure(userMessage("impCanceled", "Canceled"));
      // By now the profile is listed and applied, so a cancel has to take it out again and clear
      // the core. An exception in that work is dropped, and the result is still a cancelled
      // import.
      if (isCancelled()) {
        log().info(QStringLiteral("import 被取消 (logout),撤掉刚加进去的配置"));
        try {
          co_await core->clearSubscriptionOnLogout(profile.id);
          if (life) co_await core->clearCoreAfterCancelledImport();
        } catch (const std::exception&) {
        }
        co_return importFailure(userMessage("impCanceled", "Canceled"));
      }
      onProgress(ImportStatus::cleaning, userMessage("impStepCleaning", "Cleaning old config"));
      // Older profiles are kept until the new one runs, because the rollback in
      // finishProfileImport() needs the previous one to return to.
      cleanupOldUrlProfiles(profile.id);
      onProgress(ImportStatus::success, userMessage("impSuccess", "Import succeeded"));
      log().info(QStringLiteral("订阅配置导入成功，耗时: ") + QString::number(watch.elapsed()) +
                 QStringLiteral("ms"));
      co_return ImportResult{true, std::nullopt};
    } catch (...) {
      failure = std::current_exception();
    }
    if (!life) co_return importFailure(userMessage("impCanceled", "Canceled"));
    const QString text = downloadErrorText(failure);
    log().error(QStringLiteral("订阅配置导入失败"), LoggedError(text));
    const ImportErrorType kind = importFailureKind(failure);
    // The core refused the subscription's content: the user hears the core's own reason.
    const std::optional<QString> refusal = coreContentRefusalReason(text);
    const QString message =
        refusal
            ? userMessage("impErrValidation", "Config format error, please contact your provider") +
                  QStringLiteral(" (") + *refusal + u')'
            : importFailureMessage(text, kind);
    onProgress(ImportStatus::failed, message);
    // With epoch 4 at the start and 5 now, the data path was rebuilt during the attempt, which may
    // explain a network failure. With equal values, the failure stands and there is no retry.
    const bool transition = core->dataPathEpoch() != epoch;
    const bool networkish =
        kind == ImportErrorType::networkError || kind == ImportErrorType::downloadError;
    if (!retried && transition && networkish) {
      log().info(QStringLiteral("导入失败发生在数据通路重建期间,等稳定后重试一次"));
      co_await core->waitForDataPathStable();
      if (!life) co_return importFailure(userMessage("impCanceled", "Canceled"));
      // Takes the new value as the base for the second pass, so a further failure counts as a
      // transition only if the path changed once more.
      epoch = core->dataPathEpoch();
      retried = true;
      continue;
    }
    const auto category = classifyImportFailure(text);
    bool report = true;
    // Two cases are not reported: a download error while guardBlocks() says the local state blocks
    // it, and a kind other than network, download or validation for which classifyImportFailure()
    // found no category.
    if (kind == ImportErrorType::downloadError && env_.guardBlocks && env_.guardBlocks()) {
      log().info(QStringLiteral("订阅下载失败但本地套餐状态本就无效,按预期处理,不上报"));
      report = false;
    } else if (kind != ImportErrorType::networkError && kind != ImportErrorType::downloadError &&
               kind != ImportErrorType::validationError && !category) {
      report = false;
    }
    if (report && env_.reportIssue) {
      // The parts are joined with a bar, starting with the kind, for example
      // kind|category|core_transition|retried; parts that do not apply are left out. The length is
      // passed explicitly, so the name need not end in a null character.
      QStringList items{
          QString::fromLatin1(enumName(kind).data(), qsizetype(enumName(kind).size()))};
      if (category) items << *category;
      if (transition) items << QStringLiteral("core_transition");
      if (transition && retried) items << QStringLiteral("retried");
      env_.reportIssue(QStringLiteral("subscription_import_failed"), items.join(QLatin1Char('|')));
    }
    co_return importFailure(message);
  }
}

// ---------------------------------------------------------------------------------------------

ProfileImportNotifier::ProfileImportNotifier(Clock& clock, ProfileImportService& service,
                                             state::Container& container)
    : clock_(&clock), service_(&service), container_(&container) {}

// Coroutines hold their own copy of this shared flag, so they can read it after the notifier is
// gone and stop before touching members.
ProfileImportNotifier::~ProfileImportNotifier() { *alive_ = false; }

// The state is stored before the callbacks run, so a callback that reads it back sees the new
// value. Both callbacks are optional and run synchronously.
void ProfileImportNotifier::setState(ImportProgress next) {
  state_ = std::move(next);
  if (importing_) importing_(state_.isImporting);
  if (listener_) listener_(state_);
}

void ProfileImportNotifier::cancelImport() {
  if (token_) token_->cancelled = true;
  // The cancelled import may still be running, so its completion is kept here for admit() and
  // settled() to wait on. With nothing in flight, an earlier cancelled one stays in place.
  if (inFlight_) cancelled_ = inFlight_;
  inFlight_.reset();
  inFlightUrl_.reset();
  setState(ImportProgress{});
  notifierLog().info(QStringLiteral("请求取消导入操作(已清除导入记录)"));
}

QCoro::Task<void> ProfileImportNotifier::settled() {
  const auto alive = alive_;
  // Looks again after each wait, since another import may have started before this coroutine
  // resumed. It ends when neither completion is still running.
  for (;;) {
    if (!*alive) co_return;
    std::shared_ptr<subscription_detail::SharedCompletion<bool>> running;
    if (inFlight_ && !inFlight_->done())
      running = inFlight_;
    else if (cancelled_ && !cancelled_->done())
      running = cancelled_;
    if (!running) co_return;
    co_await awaitOutcome(running);
  }
}

QCoro::Task<bool> ProfileImportNotifier::retryImport() {
  if (state_.url && !state_.url->isEmpty()) {
    notifierLog().info(QStringLiteral("重试导入: ") + redactUrl(*state_.url));
    // The address is passed by value, so the import keeps its own copy while its progress updates
    // replace state_.
    co_return co_await importSubscription(*state_.url);
  }
  notifierLog().info(QStringLiteral("没有可重试的导入URL"));
  co_return false;
}

// Decides what a new request does, and the order of the tests matters: a cancelled import is
// waited for first, then the same address is merged, then a recent success is skipped, then
// another address is waited for. As merging comes before forceRefresh is looked at, a forced
// request also joins a running import of the same address.
ProfileImportNotifier::Admission ProfileImportNotifier::admit(const QString& url,
                                                              bool forceRefresh) {
  if (inFlight_ && inFlight_->done()) {
    inFlight_.reset();
    inFlightUrl_.reset();
  }
  if (cancelled_) return {Admission::waitCancelled, cancelled_};
  if (inFlight_ && inFlightUrl_ == url) {
    notifierLog().info(QStringLiteral("同URL正在导入，合并等待结果: ") + redactUrl(url));
    return {Admission::merge, inFlight_};
  }
  const auto finishedAt = state_.finishedAt;
  const bool recent = finishedAt && finishedAt->msecsTo(clock_->now()) < kRepeatWindow.count();
  const bool sameSuccess = state_.url == url && state_.result && state_.result->success;
  // A current profile is required as well: if it was removed after the last success, a skip would
  // report success with nothing configured.
  if (!forceRefresh && sameSuccess && recent &&
      currentProfile(container_->read(holders::configHolder))) {
    notifierLog().info(QString::number(kRepeatWindow.count() / 1000) +
                       QStringLiteral("s 内已成功导入相同URL，跳过: ") + redactUrl(url));
    return {Admission::skip, nullptr};
  }
  if (inFlight_) {
    notifierLog().info(QStringLiteral("等待前一次导入结束后再开始: ") + redactUrl(url));
    return {Admission::waitPrevious, inFlight_};
  }
  return {Admission::start, nullptr};
}

// Turns an exception into false, so waiters deal with one kind of failure. It uses its parameter
// and no member, so it may resume after the notifier is destroyed.
QCoro::Task<bool> ProfileImportNotifier::awaitOutcome(
    std::shared_ptr<subscription_detail::SharedCompletion<bool>> c) {
  bool outcome = false;
  try {
    outcome = co_await c->wait();
  } catch (...) {
    outcome = false;
  }
  co_return outcome;
}

namespace {
// A refused subscription leaves the nodes the user had: say so, with the reason, rather than
// nothing at all (Update Nodes, a refresh). Only nodes the list shows are kept for the user:
// with none listed (a stored profile the core could not take) the reason stands alone.
void tellImportFailed(const QString& reason, bool nodesListed) {
  if (!nodesListed) {
    if (!reason.isEmpty()) showErrorToast(reason);
    return;
  }
  showErrorToast(userMessage("nodesNotUpdatedKept",
                             "The nodes could not be updated; the previous nodes are kept. {1}",
                             reason));
}

bool nodesListed(state::Container& c) { return !c.read(holders::groupsProvider).empty(); }
}  // namespace

QCoro::Task<bool> ProfileImportNotifier::importSubscription(QString url, bool forceRefresh) {
  auto alive = alive_;
  Admission a = admit(url, forceRefresh);
  // Each wait ends with a new admission, because several callers can wait for the same import. If
  // B and C both wait for A, the first to resume, say B, sets inFlight_, and C then finds B there
  // and waits or merges instead of starting alongside it.
  while (a.kind != Admission::start) {
    if (a.kind == Admission::skip) co_return true;
    const bool outcome = co_await awaitOutcome(a.completion);
    if (!*alive) co_return false;
    if (a.kind == Admission::merge) co_return outcome;
    // Cleared only if it is still the completion that was waited for; a later cancel may have
    // stored another one, which has to be waited for in turn.
    if (a.kind == Admission::waitCancelled && cancelled_ == a.completion) cancelled_.reset();
    a = admit(url, forceRefresh);
  }
  notifierLog().info(QStringLiteral("开始导入订阅: ") + redactUrl(url) +
                     QStringLiteral(", forceRefresh: ") +
                     (forceRefresh ? QStringLiteral("true") : QStringLiteral("false")));
  auto completion = subscription_detail::makeCompletion<bool>();
  // There is no co_await between the admission and this assignment, so a second caller cannot also
  // be told to start.
  inFlight_ = completion;
  inFlightUrl_ = url;
  // Read before the import changes the list. It decides whether a failure is shown as a toast at
  // all.
  const bool hadProfile = currentProfile(container_->read(holders::configHolder)).has_value();
  setState(importProgressCopyWith(state_, ImportStatus::downloading, QStringLiteral("开始导入订阅"),
                                  url, std::nullopt, true));
  auto token = std::make_shared<Token>();
  token_ = token;
  auto clearInFlight = [this, completion] {
    // cancelImport() may have emptied the slot and a later import may have filled it, so only this
    // import's own entry is removed.
    if (inFlight_ == completion) {
      inFlight_.reset();
      inFlightUrl_.reset();
    }
  };
  std::optional<ImportResult> result;
  std::exception_ptr failure;
  try {
    // Built before the await: temporaries inside an awaited expression are not safe here.
    std::function<bool()> isCancelled = [token] { return token->cancelled; };
    ProfileImportService::ProgressFn onProgress = [this, token, alive](ImportStatus step,
                                                                       const QString& message) {
      // Late steps of a cancelled import are dropped, or they would overwrite the state that
      // cancelImport() has just reset.
      if (!*alive || token->cancelled) return;
      setState(importProgressCopyWith(state_, step, message));
    };
    ImportResult r = co_await service_->runSubscriptionImport(url, isCancelled, onProgress);
    result = std::move(r);
  } catch (...) {
    failure = std::current_exception();
  }
  // The notifier is gone, so only locals may be used. The shared completion is still completed, so
  // that waiters do not hang.
  if (!*alive) {
    completion->complete(false);
    co_return false;
  }
  // Reported as false even if the import got through, and without setState(), because
  // cancelImport() has already reset the state.
  if (token->cancelled) {
    clearInFlight();
    completion->complete(false);
    co_return false;
  }
  if (failure) {
    const QString reason = friendlyErrorText(downloadErrorText(failure));
    const QString text = userMessage("impFailed", "Import failed") + QStringLiteral(": ") + reason;
    setState(importProgressCopyWith(state_, ImportStatus::failed, text, std::nullopt,
                                    importFailure(text), false));
    if (hadProfile) tellImportFailed(reason, nodesListed(*container_));
    clearInFlight();
    completion->complete(false);
    co_return false;
  }
  const bool ok = result->success;
  // The finish time is passed only on success, so a failed import does not open the repeat window
  // in admit() and can be tried again at once.
  setState(importProgressCopyWith(
      state_, ok ? ImportStatus::success : ImportStatus::failed,
      ok ? userMessage("impSuccess", "Import succeeded")
         : result->message.value_or(userMessage("impFailed", "Import failed")),
      std::nullopt, *result, false, ok ? std::optional<QDateTime>(clock_->now()) : std::nullopt));
  if (!ok && hadProfile)
    tellImportFailed(result->message.value_or(QString()), nodesListed(*container_));
  // Cleared before the waiters resume (they run inside complete()).
  clearInFlight();
  // A resumed waiter may start another import or destroy the notifier, so nothing but the local ok
  // is used after this call.
  completion->complete(ok);
  co_return ok;
}

}  // namespace vusk
