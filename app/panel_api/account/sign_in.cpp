/*
 * Turns credentials or a mail token into a stored session through a chain of coroutines that share
 * one AccountNotifier. loginFlow admits and marks the run, runSignIn obtains the token, and then
 * afterToken loads and publishes the records or failedBeforeToken reports the error. A network
 * error can lead through switchLineAndRepeat back into loginFlow, with the notifier's
 * lineSwitchRetry flag telling the nested call that it is the repeat. The token has to be stored
 * before the user and subscription holders are invalidated and read, since those reads belong to
 * the new session. The object can be destroyed while a step is suspended, so the long-running
 * steps keep a copy of the alive_ flag and look at it after waiting, before they use members
 * again.
 */
#include "panel_api/account/sign_in.h"
#include "foundation/error_text.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <stdexcept>

#include "core/controller_seams.h"
#include "core/core_session.h"
#include "foundation/base64.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/redaction.h"
#include "foundation/state/async_holder.h"
#include "foundation/user_messages.h"
#include "models/domain_entities.h"
#include "panel/account_holders.h"
#include "panel/board_sdk.h"
#include "panel/build_constants.h"
#include "panel/panel_errors.h"
#include "panel/panel_startup.h"
#include "panel/remote_config_refresh.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/login_diagnostics.h"
#include "panel_api/account/login_errors.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/panel_holders.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/subscribe_url_pool.h"

namespace vusk::panel_api {

namespace {

// The loggers are function-local statics, built on first use, so they do not depend on the
// initialisation order of globals in other source files.
const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_user_provider"));
  return l;
}
const TaggedLogger& sdkLog() {
  static const TaggedLogger l(QStringLiteral("board_sdk"));
  return l;
}
const TaggedLogger& initLog() {
  static const TaggedLogger l(QStringLiteral("initialization_provider"));
  return l;
}

const Msg kLoginFirst{"loginFirst", "Please log in first"};

constexpr int kLoadAttempts = 3;
// The pause grows with the attempt number: afterToken waits 500 ms after the first failed load and
// 1000 ms after the second, so the retries add at most 1.5 s of waiting.
constexpr Millis kLoadPause{500};

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString errorText(std::exception_ptr error) {
  return error ? exceptionText(error) : QStringLiteral("(null)");
}

template <class E>
bool holds(std::exception_ptr error) {
  return exceptionHolds<E>(error);
}

// ---- the state copies of the sign-in (built outside the coroutines) ---------------------------

AccountStateChange startedChange() {
  // An ErrorField holding nullopt clears the message, while a field left unset keeps its value.
  // The old errorDetail therefore survives the start; failedChange and signedInChange both set it
  // when the attempt ends.
  AccountStateChange c;
  c.isLoading = true;
  c.errorMessage = ErrorField(std::nullopt);
  return c;
}

AccountStateChange failedChange(const QString& message, std::optional<QString> detail) {
  AccountStateChange c;
  c.isLoading = false;
  c.errorMessage = ErrorField(message);
  // Set even when detail is nullopt, so a refusal without a step line also removes the step line
  // of an earlier failure.
  c.errorDetail = ErrorField(std::move(detail));
  return c;
}

AccountStateChange noticeChange(const QString& message) {
  // Leaves isLoading unset: the line switch shows this text while the sign-in is still running,
  // and the page must stay in its loading state.
  AccountStateChange c;
  c.errorMessage = ErrorField(message);
  return c;
}

AccountStateChange userChange(DomainUser user) {
  AccountStateChange c;
  c.user = std::move(user);
  return c;
}

AccountStateChange subscriptionChange(DomainSubscription subscription) {
  AccountStateChange c;
  c.subscription = std::move(subscription);
  return c;
}

// Signed in; a partial sign-in carries the marker and its step line.
AccountStateChange signedInChange(const QString& email, std::optional<QString> partialDetail) {
  // A full sign-in leaves errorMessage alone because startedChange cleared it at the start of the
  // same attempt. That also covers the line-switch notice, since the repeat publishes
  // startedChange again.
  AccountStateChange c;
  c.isAuthenticated = true;
  c.email = email;
  c.isLoading = false;
  if (partialDetail) {
    c.errorMessage = ErrorField(kPartialLogin);
    c.errorDetail = ErrorField(std::move(partialDetail));
  } else {
    // A step line of an earlier failure means nothing any more.
    c.errorDetail = ErrorField(std::nullopt);
  }
  return c;
}

// The outcome of one holder read, its failure kept instead of thrown.
template <class T>
struct Outcome {
  // At most one of the two fields is set. Both stay empty when no read was started, which the
  // retry loop takes as "nothing new and no error".
  std::optional<T> value;
  std::exception_ptr error;
};

template <class T>
QCoro::Task<Outcome<T>> readOutcome(state::Container* container, const state::AsyncDef<T>* def) {
  // Keeping the exception as a value lets two reads run side by side: the failure of one cannot
  // leave the caller before the other has been collected. The container and the definition are
  // passed as pointers and must outlive the task.
  Outcome<T> out;
  try {
    T value = co_await state::readAsync(*container, *def);
    out.value = std::move(value);
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}

template <class T>
StartedPtr<Outcome<T>> startRead(state::Container& container, const state::AsyncDef<T>& def) {
  return startTask<Outcome<T>>(readOutcome<T>(&container, &def));
}

template <class T>
QCoro::Task<Outcome<T>> outcomeOf(StartedPtr<Outcome<T>> started) {
  // A null handle means the record was already loaded in an earlier attempt, so the result is an
  // empty outcome instead of a wait.
  if (!started) co_return Outcome<T>{};
  Outcome<T> out = co_await resultOf<Outcome<T>>(started);
  co_return out;
}

QCoro::Task<bool> importLogged(SignIn* signIn, std::weak_ptr<bool> alive, QString url,
                               std::uint64_t generation) {
  // The flag comes in as a weak pointer so that this background task does not itself keep it
  // alive; signIn may only be dereferenced while the flag exists.
  if (alive.expired()) co_return false;
  auto run = signIn->importSubscriptionAfterLogin(std::move(url), generation);
  co_await std::move(run);
  co_return true;
}

QCoro::Task<bool> repeatSignIn(SignIn* signIn, QString email, QString password,
                               std::optional<QString> mailToken, const Clock* clock) {
  // The repeat takes the same kind of login as the first try, so a mail-link sign-in never falls
  // back to the password field. Both branches end up in loginFlow again.
  if (mailToken) {
    auto run = runMailLoginInTraceZone(*signIn, std::move(email), std::move(*mailToken), *clock);
    co_return co_await std::move(run);
  }
  auto run = runLoginInTraceZone(*signIn, std::move(email), std::move(password), *clock);
  co_return co_await std::move(run);
}

}  // namespace

// ---- the rules the page and the notices use ---------------------------------------------------

bool isAuthorizationFailure(std::exception_ptr error) {
  if (!error) return false;
  // Rethrowing is how the stored exception's type is examined. Nothing leaves this function: other
  // types reach the last handler and give false.
  try {
    std::rethrow_exception(error);
  } catch (const board::UnauthorizedError&) {
    return true;
  } catch (const board::ApiError& e) {
    // The status decides how a failed load goes on. With 403 afterToken stops retrying and signs
    // out at the panel; with 500 it uses up its attempts and then signs in partly.
    return e.status == 401 || e.status == 403;
  } catch (const board::HttpFailure& f) {
    // A client failure without an answer, such as a broken connection, has no response to inspect
    // and so does not count as an authorisation failure.
    return f.response && (f.response->status == 401 || f.response->status == 403);
  } catch (...) {
  }
  return false;
}

std::optional<QString> signInSubtitleFrom(const QString& base64) {
  const QString stored = base64.trimmed();
  if (stored.isEmpty()) return std::nullopt;
  const QByteArray latin = stored.toLatin1();
  const std::optional<std::string> bytes =
      base64Decode(std::string_view(latin.constData(), std::size_t(latin.size())));
  if (!bytes) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The decoder does its work when its result is converted to QString, so hasError() below is
  // meaningful only after this line. Invalid UTF-8 then gives no subtitle rather than replacement
  // characters.
  const QString text = utf8.decode(QByteArrayView(bytes->data(), qsizetype(bytes->size())));
  if (utf8.hasError() || text.trimmed().isEmpty()) return std::nullopt;
  static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
  // Trimming before the split drops leading blank lines. Decoded text "\r\n Hello \r\nWorld"
  // becomes "Hello \r\nWorld", its first piece is "Hello ", and the result is "Hello".
  const QString first = text.trimmed().split(lineBreaks).value(0).trimmed();
  if (first.isEmpty()) return std::nullopt;
  return first;
}

std::optional<QString> signInSubtitleOverride() {
  return signInSubtitleFrom(board::buildLoginSubtitle());
}

bool loginErrorNeedsProbe(const QString& text) {
  // Digits are required and the bracket and colon styles may be mixed: "（code:3)" matches and
  // suppresses the probe, while "(code: abc)" does not match and leaves the probe on.
  static const QRegularExpression codeNote(
      QStringLiteral("[（(]\\s*(错误码|code)\\s*[:：]\\s*\\d+\\s*[）)]"),
      QRegularExpression::CaseInsensitiveOption);
  if (codeNote.match(text).hasMatch()) return false;
  return text != kLoginFirst.text();
}

QCoro::Task<void> forceRefreshInitialization(board::InitializationNotifier& initialization,
                                             board::BoardSdkProvider& provider,
                                             PreferencesStore& prefs) {
  initLog().info(QStringLiteral("[Initialization] 🔄 刷新初始化状态（强制 OSS）"));
  // Both resets come before the new run: the start-up must be idle again and the old SDK build
  // dropped, or the run could carry on with the previous line. The three references are used after
  // suspensions, so their objects must outlive the returned task.
  initialization.resetToIdle();
  provider.invalidate();
  initLog().info(QStringLiteral("[Initialization] 🗑️ 已清除 boardSdkProvider 缓存"));
  try {
    auto removing = prefs.prefsRemove(QString::fromLatin1(board::prefkey::kConfigSnapshot));
    co_await std::move(removing);
  } catch (...) {
    // A snapshot left behind is skipped by the forced run anyway.
  }
  auto starting = initialization.initializePanelConnection(true);
  co_await std::move(starting);
}

// ---- the sign-in ------------------------------------------------------------------------------

struct SignIn::Attempt {
  // The input of one run, passed by value so that each coroutine frame owns its copy across
  // suspensions. When mailToken is set it selects the mail login and the password is not used.
  QString email;
  QString password;
  std::optional<QString> mailToken;
  // A monotonic reading, so changes of the wall clock do not distort the durations in logs and
  // reference codes. The repeat takes its own reading and counts from its own start.
  Millis startedAt{0};
  // The repeat after a panel-line switch.
  bool repeat = false;
};

// A reference member must be bound before the body can run its checks, so a null clock is bound to
// the system clock for the moment until the constructor throws.
SignIn::SignIn(SignInDeps deps) : deps_(deps), clock_(deps.clock ? *deps.clock : systemClock()) {
  const char* missing = !deps_.clock            ? "clock"
                        : !deps_.container      ? "container"
                        : !deps_.provider       ? "provider"
                        : !deps_.initialization ? "initialization"
                        : !deps_.prefs          ? "prefs"
                        : !deps_.sessionEnd     ? "sessionEnd"
                        : !deps_.importer       ? "importer"
                        : !deps_.urlPool        ? "urlPool"
                        : !deps_.supportChat    ? "supportChat"
                        : !deps_.panelReady     ? "panelReady"
                        : !deps_.session        ? "session"
                        : !deps_.guard          ? "guard"
                                                : nullptr;
  if (missing) throw std::invalid_argument(std::string("sign-in built without ") + missing);
}

// Suspended coroutines hold their own shared copy of this flag. Writing false tells them, when
// they resume, that the members are gone.
SignIn::~SignIn() { *alive_ = false; }

std::shared_ptr<AccountNotifier> SignIn::notifier() const {
  return deps_.container->read(accountProvider).notifier;
}

void SignIn::markLoginInFlight(bool started) {
  // The true and false calls have to stay paired, because the bootstrap counts them. Errors are
  // swallowed so that this bookkeeping cannot make a sign-in fail.
  if (!deps_.bootstrap) return;
  try {
    deps_.bootstrap->trackLoginInFlight(started);
  } catch (...) {
  }
}

QCoro::Task<StoreResult<bool>> SignIn::saveLastUserEmail(QString email) {
  std::shared_ptr<AccountNotifier> n = notifier();
  auto saving = n->userStore().saveStoreString(QString::fromLatin1(accountkey::kUserEmail), email);
  co_return co_await std::move(saving);
}

QCoro::Task<void> SignIn::storeSessionToken(QString token) {
  board::BoardSdk& s = board::boardSdk();
  s.requireSdkInitialized();
  // The shared pointer lives in the coroutine frame, which keeps the token manager alive until the
  // save has finished.
  std::shared_ptr<board::TokenManager> tokens = s.tokenManager();
  auto saving = tokens->saveToken(std::move(token));
  co_await std::move(saving);
}

QCoro::Task<bool> SignIn::sdkLoginWithPassword(QString email, QString password) {
  const Millis startedAt = clock_.monotonic();
  const std::shared_ptr<bool> alive = alive_;
  PanelServices* services = co_await readPanelSdk(*deps_.container);
  auto request = services->accountApi().loginAuthValue(std::move(email), std::move(password));
  const std::optional<QString> value = co_await std::move(request);
  // A missing value and an empty one both mean that no token was given, and nothing is stored. The
  // flag is read first because the next line uses clock_, which belongs to this object.
  if (!*alive || !value || value->isEmpty()) co_return false;
  const Millis requested = clock_.monotonic();
  auto storing = storeSessionToken(*value);
  co_await std::move(storing);
  if (!*alive) co_return false;
  // The two durations are measured separately. With a start at 1000 ms, the value at 1350 ms and
  // the save done at 1362 ms, the line reports 350 ms for the request and 12 ms for storing.
  sdkLog().info(QStringLiteral("[BoardSDK] 登录: 请求 ") +
                QString::number((requested - startedAt).count()) + QStringLiteral("ms, 存令牌 ") +
                QString::number((clock_.monotonic() - requested).count()) + QStringLiteral("ms"));
  co_return true;
}

QCoro::Task<bool> SignIn::sdkLoginWithMailToken(QString token) {
  PanelServices* services = co_await readPanelSdk(*deps_.container);
  auto request = services->accountApi().loginWithMailToken(token.toStdString());
  const std::string value = co_await std::move(request);
  // This request reports a missing token as an empty string, so emptiness is the only test, and it
  // comes before anything is stored.
  if (value.empty()) co_return false;
  auto storing = storeSessionToken(QString::fromStdString(value));
  co_await std::move(storing);
  co_return true;
}

QCoro::Task<void> SignIn::handleAccountSwitchCleanup(QString email) {
  try {
    const QString key = QString::fromLatin1(accountkey::kDeferredCleanupEmail);
    auto reading = deps_.prefs->prefsGetString(key);
    const std::optional<QString> deferred = co_await std::move(reading);
    if (!deferred) co_return;
    // The note is removed before it is acted on, so it is used once: a later call finds nothing
    // and returns. A clean-up that fails afterwards is logged and not tried again.
    auto removing = deps_.prefs->prefsRemove(key);
    co_await std::move(removing);
    if (deferred->trimmed().isEmpty()) co_return;
    // The comparison ignores case, so an address that differs only in capitals still counts as the
    // same account and keeps its connection.
    if (equalsIgnoreCase(*deferred, email)) {
      log().info(QStringLiteral("重新登录的是同一账号,保留连接和订阅"));
      const std::optional<QDateTime>& since = deps_.session->connectedSince();
      // The guard starts only for a connection that is up and whose start time is not in the
      // future.
      if (since && *since <= clock_.now()) deps_.guard->startSubscriptionGuard();
      co_return;
    }
    log().info(QStringLiteral("登录的是另一个账号,补做上次登录过期时留下的清理"));
    EndSessionOptions options;
    // These options ask for just the clean-up the expiry left behind; the token stored a moment
    // ago belongs to the new sign-in.
    options.keepSession = false;
    options.deferredCleanupOnly = true;
    auto ending = deps_.sessionEnd->endSession(options);
    co_await std::move(ending);
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("补做账号清理失败(忽略): ") + QString::fromUtf8(e.what()));
  } catch (...) {
    log().warn(QStringLiteral("补做账号清理失败(忽略): unknown error"));
  }
}

QCoro::Task<void> SignIn::importSubscriptionAfterLogin(QString subscribeUrl,
                                                       std::uint64_t generation) {
  std::shared_ptr<AccountNotifier> n = notifier();
  std::weak_ptr<bool> alive = alive_;
  try {
    auto importing = deps_.importer->importSubscription(subscribeUrl, false);
    const bool imported = co_await std::move(importing);
    // A false result and an exception are treated alike, with a warning only. The user is signed
    // in regardless of how the import ends.
    if (!imported)
      log().warn(QStringLiteral(
          "[登录成功] 后台导入订阅失败(首页会显示加载失败 / 可手动刷新): the import failed"));
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("[登录成功] 后台导入订阅失败(首页会显示加载失败 / 可手动刷新): ") +
               QString::fromUtf8(e.what()));
  } catch (...) {
    log().warn(QStringLiteral(
        "[登录成功] 后台导入订阅失败(首页会显示加载失败 / 可手动刷新): unknown error"));
  }
  if (alive.expired()) co_return;
  // Placed after the handlers so that success, a false result and an exception all release the
  // mark that afterToken took for this import.
  markLoginInFlight(false);
  // The session may have changed while the import ran. If it was started with generation 4 and the
  // notifier now reports 5, the pool is left alone, as it is when the notifier is no longer live.
  if (n->sessionGeneration() != generation || !n->isLive()) co_return;
  auto warming = warmUpUrlPoolAfterLogin();
  co_await std::move(warming);
}

QCoro::Task<void> SignIn::warmUpUrlPoolAfterLogin() {
  try {
    if (!deps_.urlPool->isUrlPoolStale()) {
      log().info(QStringLiteral("[Pool] 预热跳过:地址池已是最新"));
      co_return;
    }
    log().info(QStringLiteral("[Pool] 预热：触发后台 discover（登录后强制重发现）"));
    auto discovering = deps_.urlPool->discoverQuietly();
    co_await std::move(discovering);
  } catch (const std::exception& e) {
    log().info(QStringLiteral("[Pool] 预热失败（不影响主流程）: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    log().info(QStringLiteral("[Pool] 预热失败（不影响主流程）: unknown error"));
  }
}

QCoro::Task<bool> SignIn::loginFlow(QString email, QString password,
                                    std::optional<QString> mailToken) {
  // The notifier is fetched once and handed to every step, so the flags set here are cleared on
  // the same object even if the container later supplies another one.
  std::shared_ptr<AccountNotifier> n = notifier();
  Attempt attempt;
  attempt.email = std::move(email);
  attempt.password = std::move(password);
  attempt.mailToken = std::move(mailToken);
  // A call while the line-switch repeat is set is that repeat: it runs nested inside the first
  // call, which owns the flags and the mark.
  attempt.repeat = n->lineSwitchRetry;
  if (!attempt.repeat) {
    n->lastAuthError = nullptr;
    // The refusal comes before startedChange and the bootstrap mark, so a double click leaves the
    // loading state and the count of the running sign-in untouched.
    if (n->loginInFlight) {
      log().info(QStringLiteral("login: 已有登录 in-flight, 拒绝重复触发 (双击/并发)"));
      co_return false;
    }
    n->loginInFlight = true;
  }
  n->publish(startedChange());
  attempt.startedAt = clock_.monotonic();
  if (!attempt.repeat) markLoginInFlight(true);

  bool result = false;
  // The exception is parked here so that the flags and the mark are released first; it is rethrown
  // to the caller afterwards.
  std::exception_ptr escaping;
  const std::shared_ptr<bool> alive = alive_;
  try {
    auto run = runSignIn(n, attempt);
    result = co_await std::move(run);
  } catch (...) {
    escaping = std::current_exception();
  }
  if (!*alive) co_return false;
  // The nested repeat skips this. Clearing the flag there would admit another sign-in while the
  // outer call is still unwinding, and would release a mark the repeat never took.
  if (!attempt.repeat) {
    n->loginInFlight = false;
    markLoginInFlight(false);
  }
  if (escaping) std::rethrow_exception(escaping);
  co_return result;
}

QCoro::Task<bool> SignIn::runSignIn(std::shared_ptr<AccountNotifier> n, Attempt attempt) {
  const auto elapsed = [this, started = attempt.startedAt] {
    return qint64((clock_.monotonic() - started).count());
  };
  // C++ does not allow co_await inside a catch handler, so the exception is carried out of the try
  // block and handled below. afterToken does the same.
  std::exception_ptr failure;
  bool gotToken = false;
  const std::shared_ptr<bool> alive = alive_;
  try {
    log().info(QStringLiteral("开始登录: ") + attempt.email + QStringLiteral(" (reentry=") +
               boolText(attempt.repeat) + u')');
    // The SDK has to be ready before either login request, because storeSessionToken insists on an
    // initialised SDK. A failure here is handled like a failed request and can lead to a line
    // switch.
    auto ready = deps_.provider->ensureSdkReady(board::SdkReadyLogTexts::commerce());
    co_await std::move(ready);
    if (!*alive) co_return false;
    log().info(u'[' + QString::number(elapsed()) + QStringLiteral("ms] SDK 就绪,发登录请求"));
    if (attempt.mailToken) {
      auto login = sdkLoginWithMailToken(*attempt.mailToken);
      gotToken = co_await std::move(login);
    } else {
      auto login = sdkLoginWithPassword(attempt.email, attempt.password);
      gotToken = co_await std::move(login);
    }
    if (!*alive) co_return false;
    log().info(u'[' + QString::number(elapsed()) + QStringLiteral("ms] login API 返回: success=") +
               boolText(gotToken));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return false;
  if (failure) {
    auto handling = failedBeforeToken(n, attempt, failure);
    co_return co_await std::move(handling);
  }
  // The panel answered without giving a token. There is no exception to record, so lastAuthError
  // is not set here and no line switch is tried.
  if (!gotToken) {
    const qint64 ms = elapsed();
    const QString code = makeErrorReferenceCode(QStringLiteral("NoToken"), ms, clock_);
    buildLoginErrorDiagnostic(code, ms, attempt.email, nullptr, std::nullopt);
    n->publish(failedChange(loginNoTokenText(), formatLoginStep(QStringLiteral("auth"), code, ms)));
    co_return false;
  }
  // Called outside the try block, so an error after the token never reaches failedBeforeToken and
  // cannot cause a line switch and a second login.
  auto loading = afterToken(n, attempt);
  co_return co_await std::move(loading);
}

QCoro::Task<bool> SignIn::afterToken(std::shared_ptr<AccountNotifier> n, Attempt attempt) {
  state::Container& c = *deps_.container;
  const auto elapsed = [this, started = attempt.startedAt] {
    return qint64((clock_.monotonic() - started).count());
  };
  std::optional<QString> effectiveEmail;
  std::exception_ptr failure;
  const std::shared_ptr<bool> alive = alive_;
  try {
    log().info(QStringLiteral("登录成功，立即获取用户信息"));
    // The typed address is saved before anything can fail to load; it is replaced below if the
    // panel reports a different one.
    auto saving = saveLastUserEmail(attempt.email);
    co_await std::move(saving);
    if (!*alive) co_return false;
    try {
      deps_.supportChat->prewarmSupportChat();
    } catch (...) {
      // The warm-up's failures are its own.
    }

    // The records of this session: anything the holders keep from before the token is stale.
    state::invalidate(c, getUserInfoProvider);
    state::invalidate(c, getSubscriptionProvider);
    // These live outside the loop so that a record obtained in one attempt is kept. If the user
    // loads and the subscription fails, the next attempt asks for the subscription only.
    std::optional<panel::UserModel> user;
    std::optional<panel::SubscriptionModel> subscription;
    std::exception_ptr lastError;
    for (int n_ = 1; n_ <= kLoadAttempts; ++n_) {
      const QString round = QString::number(n_) + u'/' + QString::number(kLoadAttempts);
      log().info(QStringLiteral("开始获取用户信息 + 订阅信息 (并行, attempt ") + round +
                 QStringLiteral(")..."));
      StartedPtr<Outcome<panel::UserModel>> userRead;
      StartedPtr<Outcome<panel::SubscriptionModel>> subscriptionRead;
      // Both reads are started before either is awaited, which is what makes them run in parallel.
      // A record already held leaves its handle null.
      if (!user) userRead = startRead(c, getUserInfoProvider);
      if (!subscription) subscriptionRead = startRead(c, getSubscriptionProvider);
      auto userWait = outcomeOf<panel::UserModel>(userRead);
      const Outcome<panel::UserModel> userGot = co_await std::move(userWait);
      auto subscriptionWait = outcomeOf<panel::SubscriptionModel>(subscriptionRead);
      const Outcome<panel::SubscriptionModel> subscriptionGot =
          co_await std::move(subscriptionWait);
      if (!*alive) co_return false;
      if (userGot.value) user = userGot.value;
      if (subscriptionGot.value) subscription = subscriptionGot.value;
      // The user's error takes precedence when both reads fail. It becomes null once neither read
      // of this attempt failed, which ends the loop and forgets errors of earlier attempts.
      lastError = userGot.error ? userGot.error : subscriptionGot.error;
      if (!lastError) break;
      log().warn(QStringLiteral("获取用户/订阅信息失败 (attempt ") + round + QStringLiteral("): ") +
                 errorText(lastError));
      // Another request with the same token would be refused again, so the remaining attempts are
      // skipped.
      if (isAuthorizationFailure(lastError)) break;
      if (n_ < kLoadAttempts) {
        // No pause follows the last attempt. The holders are invalidated after the wait, since a
        // holder that kept its failed result would otherwise hand it back.
        co_await clock_.sleep(kLoadPause * n_);
        if (!*alive) co_return false;
        // Only what is still missing is fetched again; what one attempt got carries over.
        if (!user) state::invalidate(c, getUserInfoProvider);
        if (!subscription) state::invalidate(c, getSubscriptionProvider);
      }
    }
    if (lastError) std::rethrow_exception(lastError);
    // Everything below dereferences both records, so an attempt that ended with neither a value
    // nor an error must stop here.
    if (!user || !subscription)
      throw board::PlainError(QStringLiteral("user/subscription model null after retries"));

    const QString panelEmail = QString::fromStdString(user->email).trimmed();
    // The panel's address wins over the typed one unless it is blank: a value of only spaces trims
    // to nothing and the typed address is used.
    effectiveEmail = panelEmail.isEmpty() ? attempt.email : panelEmail;
    if (!equalsIgnoreCase(*effectiveEmail, attempt.email))
      log().info(QStringLiteral("服务端返回的账号邮箱与输入不同,以服务端为准"));
    // The left-over clean-up of another account runs before the new user and subscription are
    // published or saved, so it does not work on the new records.
    auto cleanup = handleAccountSwitchCleanup(*effectiveEmail);
    co_await std::move(cleanup);
    if (!*alive) co_return false;
    // An exact comparison, unlike the one above: an address differing only in capitals causes no
    // log line but is still saved in the panel's spelling.
    if (*effectiveEmail != attempt.email) {
      auto again = saveLastUserEmail(*effectiveEmail);
      co_await std::move(again);
      if (!*alive) co_return false;
    }

    const DomainUser domainUser = domainUserFromModel(*user);
    log().info(QStringLiteral("用户信息API调用完成"));
    // The holder and the account state are updated before the save, so the page can show the user
    // without waiting for storage.
    c.holder(board::domainUserProvider).set(domainUser);
    n->publish(userChange(domainUser));
    auto savingUser = n->userStore().saveDomainUser(domainUser);
    co_await std::move(savingUser);
    if (!*alive) co_return false;
    log().info(QStringLiteral("用户信息已保存: ") + QString::fromStdString(domainUser.email));
    deps_.panelReady->panelSdkReadyHttp();

    const DomainSubscription domainSubscription = domainSubscriptionFromModel(*subscription);
    const QString subscribeUrl = QString::fromStdString(domainSubscription.subscribeUrl);
    log().info(QStringLiteral("订阅信息API调用完成"));
    c.holder(board::domainSubscriptionProvider).set(domainSubscription);
    n->publish(subscriptionChange(domainSubscription));
    auto savingSubscription = n->userStore().saveDomainSubscription(domainSubscription);
    co_await std::move(savingSubscription);
    if (!*alive) co_return false;
    log().info(QStringLiteral("订阅信息已保存，subscribeUrl: ") + redactUrl(subscribeUrl));

    if (!subscribeUrl.isEmpty()) {
      log().info(QStringLiteral("[登录成功] 开始自动导入订阅配置: ") + redactUrl(subscribeUrl));
      // Read before the import starts, so the import can later tell whether the session that
      // launched it is still the current one.
      const std::uint64_t generation = n->sessionGeneration();
      // Taken while the sign-in still holds its own mark, so the count goes 1, 2 and back to 1
      // when loginFlow ends, and the bootstrap stays deferred until the import releases the last
      // one.
      markLoginInFlight(true);
      // Started but not awaited, so a slow import does not delay the signed-in state. The handle
      // is kept for lastBackgroundImport and replaced by the next import.
      lastImport_ = startTask<bool>(importLogged(this, alive_, subscribeUrl, generation));
    } else {
      log().info(QStringLiteral("[登录成功] 订阅URL为空，跳过配置导入"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return false;

  if (!failure) {
    log().info(QStringLiteral("准备更新状态..."));
    // effectiveEmail has a value here, because every path through the try block that did not throw
    // or return has assigned it.
    n->publish(signedInChange(*effectiveEmail, std::nullopt));
    const AccountState& s = n->state();
    log().info(QStringLiteral("===== 认证状态已更新! ====="));
    log().info(QStringLiteral("isAuthenticated: ") + boolText(s.isAuthenticated));
    log().info(QStringLiteral("isInitialized: ") + boolText(s.isInitialized));
    log().info(QStringLiteral("email: ") + s.email.value_or(QStringLiteral("null")));
    log().info(QStringLiteral("==========================="));
    co_return true;
  }

  const qint64 ms = elapsed();
  log().error(QStringLiteral("获取用户/订阅信息失败 (已重试 3 次)"),
              LoggedError(errorText(failure)));
  const QString code = makeErrorReferenceCode(QStringLiteral("UserInfoFailed"), ms, clock_);
  buildLoginErrorDiagnostic(code, ms, attempt.email, failure, std::nullopt);
  if (!isAuthorizationFailure(failure)) {
    // Signed in without the records: the token stays, the refreshes load them later.
    log().warn(QStringLiteral("登录成功但用户/订阅数据未拿到 (token 保留): ") + errorText(failure));
    // Any exception from the block above leads here, a failed save included, so the panel's
    // address may or may not be known yet.
    const QString accountEmail = effectiveEmail.value_or(attempt.email);
    // Needed when the load failed before the clean-up was reached. If it already ran, its note is
    // gone and this call finds nothing to do.
    auto cleanup = handleAccountSwitchCleanup(accountEmail);
    co_await std::move(cleanup);
    // The partial marker goes out together with isAuthenticated, so the page can tell a missing
    // record from a failed login; the result is still true.
    n->publish(signedInChange(accountEmail,
                              formatLoginStep(classifyLoginError(failure), code, ms, failure)));
    co_return true;
  }
  // The panel refused the new session at once.
  try {
    auto signingOut = deps_.sessionEnd->signOutAtPanel();
    co_await std::move(signingOut);
  } catch (...) {
    // The local token is what matters; the sign-out clears it before it can fail here.
  }
  n->publish(failedChange(loginTokenRejectedByPanelText(),
                          formatLoginStep(QStringLiteral("auth"), code, ms)));
  co_return false;
}

QCoro::Task<bool> SignIn::failedBeforeToken(std::shared_ptr<AccountNotifier> n, Attempt attempt,
                                            std::exception_ptr error) {
  const qint64 ms = qint64((clock_.monotonic() - attempt.startedAt).count());
  // The original exception is kept on the notifier next to the published text, so its type remains
  // available after this call.
  n->lastAuthError = error;
  const QString typeName = loginErrorTypeName(error);
  log().info(QStringLiteral("登录出错: ") + errorText(error) + QStringLiteral(" (") + typeName +
             QStringLiteral(") [") + QString::number(ms) + QStringLiteral("ms]"));
  const QString message = describeLoginError(error);
  const QString code = makeErrorReferenceCode(typeName, ms, clock_);
  buildLoginErrorDiagnostic(code, ms, attempt.email, error, std::nullopt);

  if (holds<board::ApiError>(error)) {
    // The panel answered with a refusal (a wrong password ...): its own words, no step line.
    n->publish(failedChange(message, std::nullopt));
    co_return false;
  }
  // Inside the repeat the flag is already set, so a second network error is reported instead of
  // causing another switch. This limits a sign-in to one repeat.
  if (holds<board::NetworkError>(error) && !n->lineSwitchRetry) {
    auto switching = switchLineAndRepeat(n, attempt);
    const std::optional<bool> repeated = co_await std::move(switching);
    // A value, even false, means the repeat ran and published its own outcome, which must not be
    // overwritten. Without a value the original network error is reported below.
    if (repeated) co_return *repeated;
  }
  if (!holds<board::UnauthorizedError>(error) &&
      classifyLoginError(error) == QStringLiteral("data_format"))
    log().info(QStringLiteral("[诊断] 数据格式异常: ") + errorText(error));
  n->publish(failedChange(message, formatLoginStep(classifyLoginError(error), code, ms, error)));
  co_return false;
}

QCoro::Task<std::optional<bool>> SignIn::switchLineAndRepeat(std::shared_ptr<AccountNotifier> n,
                                                             Attempt attempt) {
  // Set before the repeat starts, because loginFlow reads it to recognise the nested call and get
  // past the in-flight refusal.
  n->lineSwitchRetry = true;
  log().info(QStringLiteral("网络异常，尝试重新探测域名..."));
  n->publish(noticeChange(switchingLineRetryText()));
  std::optional<bool> repeated;
  std::optional<QString> refreshFailure;
  try {
    const std::shared_ptr<bool> alive = alive_;
    auto refreshing =
        forceRefreshInitialization(*deps_.initialization, *deps_.provider, *deps_.prefs);
    co_await std::move(refreshing);
    if (!*alive) co_return std::nullopt;
    const board::InitializationState state = deps_.initialization->state();
    // A repeat makes sense only over a working connection. If the forced start-up ends in another
    // status, the issue is reported and the result stays empty.
    if (state.status == board::InitializationStatus::ready) {
      log().info(QStringLiteral("重新拉取配置完成，换线路后再试一次登录"));
      auto again = repeatSignIn(this, attempt.email, attempt.password, attempt.mailToken, &clock_);
      const bool result = co_await std::move(again);
      // Assigned only after the repeat has finished, so an exception from it leaves the result
      // empty, as if no repeat had taken place.
      repeated = result;
    } else {
      log().warn(QStringLiteral("域名重新探测后 init 仍未就绪: ") +
                 state.errorMessage.value_or(QStringLiteral("null")));
      reportIssue(QStringLiteral("login_network_failed"), QStringLiteral("reinit_not_ready"));
    }
  } catch (const std::exception& e) {
    refreshFailure = QString::fromUtf8(e.what());
  } catch (...) {
    refreshFailure = QStringLiteral("unknown error");
  }
  if (refreshFailure) {
    log().info(QStringLiteral("域名重新探测失败: ") + *refreshFailure);
    try {
      reportIssue(QStringLiteral("login_network_failed"), QStringLiteral("retry_failed"));
    } catch (...) {
      // The flag must not outlive this call on any exit: left set, it would make the next ordinary
      // sign-in look like a repeat, with no in-flight guard and no line switch.
      n->lineSwitchRetry = false;
      throw;
    }
  }
  n->lineSwitchRetry = false;
  co_return repeated;
}

}  // namespace vusk::panel_api
