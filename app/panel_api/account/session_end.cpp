/*
 * Ends an account's session by running a fixed sequence over state, preferences, files and the
 * core. endSession turns its options into two flags, for the account steps and for the clean-up
 * steps, and awaits one step after another. The wrappers guarded, guardedNow and quietly keep one
 * step's failure from stopping the rest, and after each awaited step a life check ends the run if
 * the object has gone. The free functions do the separate clean-ups and can be called on their
 * own. Core files that cannot be deleted now are put on a list on disk for later.
 */
#include "panel_api/account/session_end.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <array>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/app_controller.h"
#include "core/proxy_chain_notifier.h"
#include "core/proxy_groups.h"
#include "core_config/veltra_nodes.h"
#include "foundation/config_persistence.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/save_file.h"
#include "models/config_document.h"
#include "models/exceptions.h"
#include "panel/account_holders.h"
#include "panel/board_sdk.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/logout_steps.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/payment_state.h"
#include "panel_api/user_centre/notices.h"
#include "panel_api/user_centre/panel_holders.h"
#include "state/app_holders.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/profile_import_service.h"
#include "subscription/subscribe_url_pool.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::panel_api {
namespace {

namespace fs = std::filesystem;

// Built on first use. The lines of the session end appear under the tag "board_user_provider", so
// search the log for that and not for the file's name.
const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_user_provider"));
  return l;
}

const QString kCacheDb = QStringLiteral("cache.db");
const QString kRunningConfig = QStringLiteral("running_config.yaml");

// The keys step 10 removes, in the order it removes them; sessionEndKeys lists the same three
// beside the racing cache key, so a new notice key belongs in both.
constexpr std::array<const char*, 3> kNoticeKeys{sessionkey::kDismissedNoticeIds,
                                                 sessionkey::kPopupDismissedNoticeIds,
                                                 sessionkey::kNoticeAutopopupSuppressedDate};

enum class Level { warn, error };

// `text` is joined directly to the exception's text, so it has to bring its own separator, as the
// callers' trailing ": " does.
void logFailure(Level level, const QString& text, std::exception_ptr failure) {
  const QString line = text + exceptionText(failure);
  if (level == Level::warn)
    log().warn(line);
  else
    log().error(line);
}

// One guarded step: its failure is logged with `text` and swallowed.
QCoro::Task<void> guarded(Level level, QString text, std::function<QCoro::Task<void>()> step) {
  // `step` is a parameter held in this coroutine's frame, so the captures of a lambda coroutine
  // stay alive until its task has ended. Calling `step` inside the try also catches what it throws
  // before it returns a task.
  std::exception_ptr failure;
  try {
    QCoro::Task<void> running = step();
    co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) logFailure(level, text, failure);
}

// The counterpart of guarded for steps that do not suspend. The step has finished when this
// returns, so its closure may capture locals by reference.
void guardedNow(Level level, const QString& text, const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    logFailure(level, text, std::current_exception());
  }
}

// A step whose errors are swallowed without a line.
QCoro::Task<void> quietly(std::function<QCoro::Task<void>()> step) {
  // As in guarded, the frame owns `step`; this lets endSession start such a task without awaiting
  // it and return while the closure is still needed.
  try {
    QCoro::Task<void> running = step();
    co_await std::move(running);
  } catch (...) {
  }
}

QString pathText(const fs::path& p) { return QString::fromStdString(p.string()); }

std::string nameOf(const QString& name) { return name.toStdString(); }

}  // namespace

const std::vector<PreferenceKeySpec>& sessionEndKeys() {
  static const std::vector<PreferenceKeySpec> keys = {
      {sessionkey::kRacingCache, PreferenceType::text, "", true},
      {sessionkey::kDismissedNoticeIds, PreferenceType::textList, "", true},
      {sessionkey::kPopupDismissedNoticeIds, PreferenceType::textList, "", true},
      {sessionkey::kNoticeAutopopupSuppressedDate, PreferenceType::text, "", false},
  };
  return keys;
}

// ---- the file system ----------------------------------------------------------------------------

bool LocalSessionFiles::exists(const fs::path& path) {
  // A missing path is an ordinary false and leaves `ec` clear. Only a status that could not be
  // determined throws, so callers can tell "not there" from "could not look".
  std::error_code ec;
  const bool there = fs::exists(path, ec);
  if (ec) throw fs::filesystem_error("exists", path, ec);
  return there;
}

void LocalSessionFiles::removeFile(const fs::path& path) {
  // Removing a path that is already gone sets no error, so a file that vanishes between the
  // caller's exists check and this call does not count as a failure.
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) throw fs::filesystem_error("remove", path, ec);
}

void LocalSessionFiles::removeTree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) throw fs::filesystem_error("remove_all", path, ec);
}

void scheduleCoreFileWipe(const fs::path& directory, const QString& name) {
  // The same two names clearFiles tries to delete; another core file would have to be added here
  // as well, or its request is dropped without a trace.
  if (name != kCacheDb && name != kRunningConfig) return;
  try {
    const QString marker = pathText(directory / kPendingCoreWipeFile);
    QStringList lines;
    QFile existing(marker);
    if (existing.exists()) {
      // A list that exists but cannot be read is left as it is; writing on without it would drop
      // the names already waiting there.
      if (!existing.open(QIODevice::ReadOnly)) return;
      const QString text = QString::fromUtf8(existing.readAll());
      existing.close();
      for (const QString& line : text.split(u'\n'))
        if (!line.isEmpty()) lines << line;
    }
    // Trimmed for the comparison, so a line with a stray carriage return still counts as the same
    // name and is not listed twice.
    for (const QString& line : lines)
      if (line.trimmed() == name) return;
    // With "cache.db\n" on disk and the name "running_config.yaml", the split gives "cache.db" and
    // an empty piece, the empty one is dropped, and the new content is
    // "cache.db\nrunning_config.yaml\n".
    lines << name;
    // Written whole and renamed into place: the core's next start reads either list, never half.
    QSaveFile out(marker);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    commitSaveFile(out);
  } catch (...) {
  }
}

fs::path sharedProxyProvidersDir(const fs::path& profilesDirectory) {
  return profilesDirectory / "providers" / "_shared" / "proxies";
}

// ---- the stored account
// ---------------------------------------------------------------------------

QCoro::Task<StoreResult<bool>> deleteStoreKey(BoardUserStore& store, QString key) {
  // What the storage throws becomes a failure value here, so clearStoredAccount can await its
  // three removals in turn without one of them cutting off the others.
  try {
    co_return StoreSuccess<bool>{store.storage().remove(key)};
  } catch (...) {
    co_return StoreFailure{
        BoardStorageException("STORAGE_ERROR", "删除键失败", "delete", key.toStdString())};
  }
}

QCoro::Task<StoreResult<bool>> clearStoredAccount(BoardUserStore& store) {
  // Started together; each ends on its own.
  auto email = deleteStoreKey(store, QString::fromLatin1(accountkey::kUserEmail));
  auto user = deleteStoreKey(store, QString::fromLatin1(accountkey::kDomainUser));
  auto subscription = deleteStoreKey(store, QString::fromLatin1(accountkey::kDomainSubscription));
  const StoreResult<bool> a = co_await std::move(email);
  const StoreResult<bool> b = co_await std::move(user);
  const StoreResult<bool> c = co_await std::move(subscription);
  bool all = true;
  // The order of the tests matters: `value()` is read only from a success. One failure among the
  // three gives a success holding false, not a failure, so callers must look at the value too.
  for (const StoreResult<bool>* r : {&a, &b, &c}) all = all && r->isSuccess() && r->value();
  co_return StoreSuccess<bool>{all};
}

// ---- the proxy chains
// -----------------------------------------------------------------------------

QCoro::Task<void> clearChainSelections(ProxyChainNotifier& chains) {
  // A copy, because the cleared chains are built from it while the notifier's own state stays as
  // it is until setChainStateAndSave.
  ProxyChainConfig current = chains.state();
  if (!chains.firstLoadDone()) {
    // The chain page has not loaded the store in this run: its own state is the store's.
    ProxyChainConfig stored = co_await chains.loadProxyChain();
    current = std::move(stored);
  }
  // One chain with an entry or an exit is enough to go on; with none the store is not written at
  // all.
  bool anySelection = false;
  for (const ProxyChainSpec& c : current.chains) anySelection = anySelection || c.entry || c.exit;
  if (!anySelection) co_return;
  ProxyChainConfig next = mapChains(current, [](const ProxyChainSpec& chain) {
    return copyChain(chain, ChainCopy{.clearEntry = true, .clearExit = true});
  });
  try {
    auto saving = chains.setChainStateAndSave(std::move(next));
    co_await std::move(saving);
  } catch (...) {
    // Logged by the save; the state in memory is cleared all the same.
  }
}

// ---- the session end
// ------------------------------------------------------------------------------

SessionEndImpl::SessionEndImpl(Parts parts) : parts_(std::move(parts)) {
  // Checked in this order, so the first missing one is the one named. `files`, `clearRacingCache`
  // and `stopCore` are not in the table because they may be absent; a new required part needs a
  // row here and a matching array size.
  const std::array<std::pair<const void*, const char*>, 12> required{{
      {parts_.container, "container"},
      {parts_.prefs, "prefs"},
      {parts_.credentials, "credentials"},
      {parts_.sdk, "sdk"},
      {parts_.sdkProvider, "sdkProvider"},
      {parts_.controller, "controller"},
      {parts_.core, "core"},
      {parts_.guard, "guard"},
      {parts_.urlPool, "urlPool"},
      {parts_.bootstrap, "bootstrap"},
      {parts_.chains, "chains"},
      {parts_.devices, "devices"},
  }};
  for (const auto& [part, name] : required)
    if (!part) throw std::invalid_argument(std::string("session end: missing ") + name);
  if (parts_.supportDir.empty()) throw std::invalid_argument("session end: missing supportDir");
  // Points into this very object, which holds because copying is deleted.
  if (!parts_.files) parts_.files = &localFiles_;
}

SessionEndImpl::~SessionEndImpl() = default;

QCoro::Task<void> SessionEndImpl::signOutAtPanel() {
  parts_.sdk->requireSdkInitialized();
  // The shared pointer stays in this frame, so the token manager lives until the clearing has
  // ended even if the SDK lets go of it meanwhile.
  std::shared_ptr<board::TokenManager> tokens = parts_.sdk->tokenManager();
  auto clearing = tokens->clearToken();
  co_await std::move(clearing);
}

QCoro::Task<void> SessionEndImpl::endSession(EndSessionOptions options) {
  // Tested after each await below: once this object is gone, neither its members nor the borrowed
  // parts may be touched, so the run stops there.
  const LifeWatch life = life_.watch();
  state::Container& c = *parts_.container;
  const std::shared_ptr<AccountNotifier> notifier = c.read(accountProvider).notifier;
  // Copied now, since step 25 replaces the state it comes from; steps 1 and 4 work with this
  // value.
  const std::optional<QString> email = notifier->state().email;

  // 1. Which steps run.
  const bool emailKnown = email && !email->isEmpty();
  // An explicit keepSession wins. Without one, an expiry with a known e-mail gives keep = true, so
  // only the account steps run; an expiry without an e-mail, or a logout, gives false and both
  // kinds run.
  const bool keep = options.keepSession.value_or(options.expired && emailKnown);
  // The deferred clean-up with keepSession unset and no expiry gives accountSteps = false and
  // cleanupSteps = true: profiles and files go, while the token and the published account state
  // stay.
  const bool accountSteps = !options.deferredCleanupOnly;
  const bool cleanupSteps = !keep;

  // 2.
  if (options.expired)
    log().info(keep ? QStringLiteral("登录已过期:结束会话并断开连接,订阅保留")
                    : QStringLiteral("因token过期，清理账户数据"));
  else
    log().info(QStringLiteral("用户登出"));

  // 3. Work in flight for this session drops its results from here on.
  if (accountSteps) notifier->bumpSessionGeneration();

  // 4. Whose connection and subscription an expiry kept.
  {
    PreferencesStore* prefs = parts_.prefs;
    const QString key = QString::fromLatin1(accountkey::kDeferredCleanupEmail);
    const QString keptEmail = email.value_or(QString());
    auto step = guarded(Level::warn, QStringLiteral("logout: 记录待清理账号失败(忽略): "),
                        [prefs, key, keep, keptEmail]() -> QCoro::Task<void> {
                          // A kept session records its e-mail under the key; a run that cleans up
                          // removes the key, so no later sign-in finds a clean-up still owed.
                          QCoro::Task<bool> writing = keep ? prefs->prefsSetString(key, keptEmail)
                                                           : prefs->prefsRemove(key);
                          co_await std::move(writing);
                        });
    co_await std::move(step);
    if (!life) co_return;
  }

  if (accountSteps) {
    // 5.
    resetNodeChangeWatcher(*c.read(board::nodeChangeWatcher),
                           parts_.controller->nodeFailureRepull());
    // 6. Not awaited; a failure stays with the queued task.
    started_.start(queueLogoutCleanup(*parts_.devices));
    // 7.
    stopSubscriptionGuardForLogout(*parts_.guard);
  }

  // 8.
  guardedNow(Level::warn, QStringLiteral("logout: cancelImport 失败 (忽略): "),
             [&c] { c.read(board::profileImportProvider).notifier->cancelImport(); });

  if (cleanupSteps) {
    // 9.
    guardedNow(Level::warn, QStringLiteral("logout: clearCacheOnLogout 失败 (忽略): "),
               [this] { clearDelayCaches(parts_.controller->latency()); });

    // 10. The dismissals belong to this account; the notices load again for the next one.
    PreferencesStore* prefs = parts_.prefs;
    // One guard covers the whole sequence: if a key cannot be removed, the keys after it, the
    // invalidation and the notifier's reset are skipped too.
    state::Container* container = &c;
    auto notices =
        guarded(Level::warn, QStringLiteral("logout: clearNoticeUserStateOnLogout 失败 (忽略): "),
                [prefs, container]() -> QCoro::Task<void> {
                  // One after the other, in this order.
                  for (const char* key : kNoticeKeys)
                    co_await prefs->prefsRemove(QString::fromLatin1(key));
                  state::invalidate(*container, getNoticesProvider);
                  resetNoticesNotifier(*container);
                });
    co_await std::move(notices);
    if (!life) co_return;
  }

  // 11. Signed out, the connection ends, also when an expiry keeps the profiles: the user is
  // back on the sign-in page and must not go on through the account's nodes unaware.
  if (cleanupSteps || accountSteps) {
    // Reached in each combination but one: a deferred clean-up that is also told to keep the
    // session. It comes before the steps that delete the profiles and the core's files, so the
    // connection is asked to end first.
    state::Container* container = &c;
    AppController* controller = parts_.controller;
    auto disconnect = guarded(Level::error, QStringLiteral("登出断开连接失败: "),
                              [container, controller]() -> QCoro::Task<void> {
                                // No run time means nothing is connected, so the controller is not
                                // asked to disconnect.
                                if (!container->read(holders::runTimeProvider)) co_return;
                                log().info(QStringLiteral("登出前断开连接"));
                                co_await controller->updateStatus(false);
                              });
    co_await std::move(disconnect);
    if (!life) co_return;
    // Only for a kept session. When the clean-up runs, step 21 asks for the signed-out bootstrap
    // instead.
    if (keep && accountSteps && parts_.stopCore) {
      std::function<QCoro::Task<void>()> stop = parts_.stopCore;
      auto stopping = guarded(Level::warn, QStringLiteral("登录过期后停核失败(忽略): "),
                              [stop]() -> QCoro::Task<void> { co_await stop(); });
      co_await std::move(stopping);
      if (!life) co_return;
    }
  }

  if (accountSteps) {
    // 12. Skipped or failed, the token still goes locally below.
    auto signOut =
        guarded(Level::warn, QStringLiteral("logout: 服务端登出失败(忽略,继续清本地): "),
                [this]() -> QCoro::Task<void> {
                  // Tested first because signOutAtPanel requires an initialised SDK; this way the
                  // case gets a log line of its own and does not show up as a failed sign-out.
                  if (!parts_.sdk->isInitialized()) {
                    log().warn(QStringLiteral("logout: SDK 未初始化,跳过服务端登出,只清本地"));
                    co_return;
                  }
                  co_await signOutAtPanel();
                });
    co_await std::move(signOut);
    if (!life) co_return;

    // 13.
    platform::CredentialStore* credentials = parts_.credentials;
    PreferencesStore* prefs = parts_.prefs;
    auto token = quietly([credentials, prefs]() -> QCoro::Task<void> {
      co_await board::clearStoredToken(*credentials, *prefs);
    });
    co_await std::move(token);
    if (!life) co_return;
    // Points into the notifier, which the shared pointer at the top of this method keeps alive
    // across the await.
    BoardUserStore* store = &notifier->userStore();
    auto account = quietly([store]() -> QCoro::Task<void> {
      const StoreResult<bool> ignored = co_await clearStoredAccount(*store);
      (void)ignored;
    });
    co_await std::move(account);
    if (!life) co_return;

    // 14.
    guardedNow(Level::warn, QStringLiteral("logout: invalidate boardSdkProvider 失败 (忽略): "),
               [this] { parts_.sdkProvider->invalidate(); });

    // 15.
    std::function<QCoro::Task<void>()> hook = parts_.clearRacingCache;
    // The hook runs after the stored key is removed and is skipped if that removal throws; neither
    // failure is logged.
    auto racing = quietly([prefs, hook]() -> QCoro::Task<void> {
      co_await prefs->prefsRemove(QString::fromLatin1(sessionkey::kRacingCache));
      if (hook) co_await hook();
    });
    co_await std::move(racing);
    if (!life) co_return;

    // 16.
    SubscribeUrlPool* pool = parts_.urlPool;
    auto urlPool = guarded(Level::warn, QStringLiteral("清理订阅 URL Pool 失败（不影响登出）: "),
                           [pool]() -> QCoro::Task<void> { co_await pool->clearUrlPool(); });
    co_await std::move(urlPool);
    if (!life) co_return;
  }

  // 17.
  if (cleanupSteps) {
    guardedNow(Level::error, QStringLiteral("清除 Clash 内存数据失败: "), [&c] {
      log().info(QStringLiteral("清除 Clash 内存数据（节点/延迟）"));
      setProxyGroupsState(c, {});
      setDelayMap(c, {});
    });
  }

  // 18.
  if (accountSteps) {
    // ReminderSettings listens to this holder: with no user, its switches read as on again, except
    // a row whose save is still running.
    c.holder(board::domainUserProvider).set(std::nullopt);
    c.holder(board::domainSubscriptionProvider).set(std::nullopt);
  }

  if (cleanupSteps) {
    // 19.
    auto profiles = guarded(Level::error, QStringLiteral("清理 Profile 失败: "),
                            [this]() { return clearProfiles(); });
    co_await std::move(profiles);
    if (!life) co_return;
    // 20.
    auto files = guarded(Level::warn, QStringLiteral("清理运行配置失败(忽略): "),
                         [this]() { return clearFiles(); });
    co_await std::move(files);
    if (!life) co_return;
    // 21. Only asked for: the controller runs it when no other core operation is in progress.
    LoggedOutBootstrap* bootstrap = parts_.bootstrap;
    // Requested after the profiles and files are cleared, so the bootstrap does not start from the
    // old account's data. Step 22 does not wait for it, so the two may overlap.
    started_.start(quietly([bootstrap]() { return bootstrap->requestLoggedOutBootstrap(); }));
    // 22.
    ProxyChainNotifier* chains = parts_.chains;
    auto chainStep = guarded(Level::warn, QStringLiteral("清理链式代理选择失败(忽略): "),
                             [chains]() { return clearChainSelections(*chains); });
    co_await std::move(chainStep);
    if (!life) co_return;
  }

  // 23. The plan list counts as stale and loads again for the next account, whose pending
  // orders, payment methods and checkout start empty.
  guardedNow(Level::error, QStringLiteral("重置 UIState 失败: "), [&c] {
    // Steps 23 and 24 depend on neither flag, so they run for a kept expiry and for the deferred
    // clean-up as well.
    resetCommerceLoadStates(c);
    clearPaymentData(c);
  });

  // 24.
  {
    PreferencesStore* prefs = parts_.prefs;
    state::Container* container = &c;
    auto save = guarded(Level::error, QStringLiteral("保存配置失败: "),
                        [prefs, container]() -> QCoro::Task<void> {
                          // Handed over as a function, so the settings are read when the save asks
                          // for them and not when this step is set up.
                          std::function<QJsonObject()> document = [container] {
                            return configToDocument(container->read(holders::configHolder));
                          };
                          const bool saved = co_await savePreferences(*prefs, std::move(document));
                          (void)saved;
                        });
    co_await std::move(save);
    if (!life) co_return;
  }

  // 25.
  if (accountSteps) {
    // Published last, so whoever reacts to the signed-out state finds the earlier steps done. It
    // is a fresh state: fields not set here, the e-mail among them, fall back to their defaults.
    AccountState signedOut;
    signedOut.isAuthenticated = false;
    signedOut.isInitialized = true;
    signedOut.isLoading = false;
    if (options.expired) signedOut.errorMessage = logoutmsg::kLoginCredExpired.text();
    notifier->replaceState(std::move(signedOut));
    log().info(keep ? QStringLiteral("会话已结束(订阅保留)")
                    : QStringLiteral("登出完成，所有账户数据已清除"));
  }
}

QCoro::Task<void> SessionEndImpl::clearProfiles() {
  // A watch of its own: the loop uses members after each await, and the caller's check comes only
  // once this task has ended.
  const LifeWatch life = life_.watch();
  state::Container& c = *parts_.container;
  log().info(QStringLiteral("清理 Profile 数据"));
  // A copy of the list, because both branches change the stored profiles while the loop is
  // running.
  const std::vector<Profile> profiles = c.read(holders::profilesProvider);
  for (const Profile& profile : profiles) {
    // Profiles with a URL go through the core's hook; those without one are reset in place under
    // the same id and stay in the list.
    if (!profile.url.empty()) {
      auto clearing = parts_.core->clearSubscriptionOnLogout(profile.id);
      co_await std::move(clearing);
      if (!life) co_return;
    } else {
      updateProfileById(c, profile.id, resetProfileForLogout);
    }
  }
}

QCoro::Task<void> SessionEndImpl::clearFiles() {
  SessionFiles& files = *parts_.files;
  const fs::path dir = parts_.supportDir;
  // Each name has its own try, so one file that cannot be removed does not keep the others; such a
  // failure leaves no log line.
  for (std::string_view name :
       {std::string_view("veltra-profile.json"), std::string_view("veltra-profile.json.meta"),
        kVeltraKeyFileName, kVeltraKeyTmpName}) {
    try {
      const fs::path file = dir / std::string(name);
      if (files.exists(file)) files.removeFile(file);
    } catch (...) {
    }
  }
  for (const QString& name : {kRunningConfig, kCacheDb}) {
    // Kept per file: if cache.db cannot be deleted, it is logged and listed for the core's next
    // start, and running_config.yaml, handled before it, is not affected.
    std::exception_ptr failure;
    try {
      const fs::path file = dir / nameOf(name);
      if (files.exists(file)) files.removeFile(file);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      log().warn(QStringLiteral("清理 ") + name + QStringLiteral(" 失败,留到内核下次启动前再删: ") +
                 exceptionText(failure));
      scheduleCoreFileWipe(dir, name);
    }
  }
  const fs::path shared = sharedProxyProvidersDir(dir / "profiles");
  if (files.exists(shared)) files.removeTree(shared);
  for (const char* name : {"proxies", "cache"}) {
    try {
      const fs::path sub = dir / name;
      if (files.exists(sub)) files.removeTree(sub);
    } catch (...) {
      log().warn(QStringLiteral("清理 ") + QString::fromLatin1(name) +
                 QStringLiteral("/ 失败(忽略): ") + exceptionText(std::current_exception()));
    }
  }
  // The body awaits nothing; this statement is what makes it a coroutine, so it returns a task the
  // guard can await and its exceptions arrive through that task.
  co_return;
}

}  // namespace vusk::panel_api
