#include "panel/token_manager.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/stored_value_protection.h"
#include "platform/credential_store.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("token_manager"));
  return l;
}
const TaggedLogger& authLog() {
  static const TaggedLogger l(QStringLiteral("auth_interceptor"));
  return l;
}

constexpr unsigned char kScramble[16] = {0x5a, 0x17, 0xc3, 0x2e, 0x91, 0x4b, 0xe8, 0x06,
                                         0x7d, 0xb2, 0x39, 0xf4, 0x60, 0xad, 0x1c, 0x85};
const QString kObf = QStringLiteral("obf:");

QByteArray xorScramble(QByteArray bytes) {
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ kScramble[i % 16]);
  return bytes;
}

}  // namespace

QString protectPreferenceCopy(const QString& text) {
  if (std::optional<QString> sealed = sealPreferenceCopy(text)) return *sealed;
  return scrambleForDiagnostics(text);
}

std::optional<QString> sealPreferenceCopy(const QString& text) {
  auto protection = storedValueProtection();
  if (!protection || !protection->hasKey()) return std::nullopt;
  return kObf + QString::fromStdString(protection->protect(text.toStdString()));
}

QString scrambleForDiagnostics(const QString& token) {
  return kObf + QString::fromLatin1(xorScramble(token.toUtf8()).toBase64());
}

std::optional<QString> deobfuscatePreferenceCopy(const QString& text) {
  if (!text.startsWith(kObf)) return std::nullopt;
  const QString rest = text.mid(4);
  if (rest.startsWith(QString::fromLatin1(StoredValueProtection::kMarker.data(),
                                          qsizetype(StoredValueProtection::kMarker.size())))) {
    auto protection = storedValueProtection();
    if (!protection) return std::nullopt;
    const std::string opened = protection->unprotect(rest.toStdString());
    if (opened == rest.toStdString()) return std::nullopt;  // could not be opened
    return QString::fromStdString(opened);
  }
  const auto decoded =
      QByteArray::fromBase64Encoding(rest.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString s = utf8(xorScramble(*decoded));
  if (utf8.hasError()) return std::nullopt;
  return s;
}

TokenManager::TokenManager(platform::CredentialStore& store, PreferencesStore& prefs)
    : store_(store), prefs_(prefs) {}

void TokenManager::setAuthState(AuthState s) {
  if (s == state_) return;
  state_ = s;
  if (closed_) return;
  auto copy = listeners_;
  for (auto& [id, fn] : copy) fn(s);
}

int TokenManager::listen(Listener l) {
  listeners_[nextListener_] = std::move(l);
  return nextListener_++;
}
void TokenManager::unlisten(int id) { listeners_.erase(id); }

void TokenManager::detach() {
  detached_ = true;
  closed_ = true;
  listeners_.clear();
}

QCoro::Task<std::optional<QString>> TokenManager::readStoredToken() {
  if (detached_) co_return std::nullopt;
  platform::CredentialResult error;
  const auto value = store_.read(kTokenKey, &error);
  if (!error.ok) {
    log().warn(QStringLiteral("[TokenManager] secure storage 读失败,回退 SharedPreferences: ") +
               QString::fromStdString(error.message));
  } else if (value && !value->empty()) {
    co_return QString::fromStdString(*value);
  }
  std::optional<QString> copy;
  try {
    copy = co_await prefs_.prefsGetString(QString::fromLatin1(kTokenKey));
  } catch (...) {
    co_return std::nullopt;
  }
  if (detached_ || !copy || copy->isEmpty()) co_return std::nullopt;
  co_return deobfuscatePreferenceCopy(*copy);
}

QCoro::Task<void> TokenManager::initTokenState() {
  try {
    const auto token = co_await readStoredToken();
    if (token && !token->isEmpty()) {
      cachedToken_ = token;
      setAuthState(AuthState::authenticated);
    } else {
      setAuthState(AuthState::unauthenticated);
    }
  } catch (...) {
    log().error(QStringLiteral("[TokenManager] Failed to initialize token state"),
                LoggedError::current());
    setAuthState(AuthState::unauthenticated);
  }
}

QCoro::Task<std::optional<QString>> TokenManager::getToken() {
  if (cachedToken_) co_return std::optional<QString>(cachedToken_);
  if (detached_) co_return std::nullopt;
  try {
    const auto token = co_await readStoredToken();
    if (detached_) co_return std::nullopt;
    cachedToken_ = token;
    setAuthState(token && !token->isEmpty() ? AuthState::authenticated
                                            : AuthState::unauthenticated);
    co_return token;
  } catch (...) {
    log().error(QStringLiteral("[TokenManager] Failed to get token"), LoggedError::current());
    co_return std::nullopt;
  }
}

QCoro::Task<bool> TokenManager::hasToken() {
  const auto t = co_await getToken();
  co_return t && !t->isEmpty();
}

QCoro::Task<void> TokenManager::saveToken(QString token) {
  bool failed = false;
  if (detached_) throw SdkError(QStringLiteral("Failed to save token"));
  try {
    const platform::CredentialResult r = store_.write(kTokenKey, token.toStdString());
    if (!r.ok) {
      log().warn(
          QStringLiteral("[TokenManager] secure storage 写失败,回退 SharedPreferences(混淆): ") +
          QString::fromStdString(r.message));
      co_await prefs_.prefsSetString(QString::fromLatin1(kTokenKey), protectPreferenceCopy(token));
    } else {
      co_await prefs_.prefsRemove(QString::fromLatin1(kTokenKey));
    }
    cachedToken_ = token;
    setAuthState(AuthState::authenticated);
  } catch (...) {
    failed = true;
  }
  if (failed) {
    log().error(QStringLiteral("[TokenManager] Failed to save token"), LoggedError::current());
    setAuthState(AuthState::unauthenticated);
    throw SdkError(QStringLiteral("Failed to save token"));
  }
}

QCoro::Task<void> clearStoredToken(platform::CredentialStore& store, PreferencesStore& prefs) {
  try {
    store.remove(kTokenKey);  // a refusal is ignored
  } catch (...) {
  }
  try {
    co_await prefs.prefsRemove(QString::fromLatin1(kTokenKey));
  } catch (...) {
  }
}

QCoro::Task<void> TokenManager::clearToken() {
  std::exception_ptr failure;
  try {
    if (!detached_) co_await clearStoredToken(store_, prefs_);
    cachedToken_.reset();
    setAuthState(AuthState::unauthenticated);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    log().error(QStringLiteral("[TokenManager] Failed to clear token"),
                LoggedError(exceptionText(failure)));
    std::rethrow_exception(failure);
  }
}

// ---- auth step --------------------------------------------------------------------------------

QCoro::Task<void> AuthInterceptor::onRequest(PanelRequestPtr request) {
  if (isAuthFreePath(request->path)) co_return;
  try {
    const auto token = co_await tokens_->getToken();
    if (token && !token->isEmpty()) request->headers["authorization"] = token->toUtf8();
  } catch (...) {
    authLog().error(QStringLiteral("[AuthInterceptor] Error in onRequest"), LoggedError::current());
  }
}

QCoro::Task<void> AuthInterceptor::onError(const HttpFailure& failure) {
  const int s = failure.response ? failure.response->status : 0;
  const QString path = failure.request ? pathForLog(failure.request->path) : QString();
  if (failure.request && failure.request->flag(extra::kSkipAuthError)) {
    authLog().debug(QStringLiteral("[AuthInterceptor] ") + QString::number(s) +
                    QStringLiteral(" 来自可选功能探测,跳过全局登出: ") + path);
    co_return;
  }
  const bool authFailure = s == 401 || (s == 403 && isJsonResponse(failure.response));
  // A late answer to an SDK whose owner has gone signs nobody out: the session it belonged to
  // has ended, and a newer one may be listening.
  if (!authFailure || tokens_->detached()) co_return;
  std::optional<QString> sent;
  if (failure.request) {
    const QString h = failure.request->header("authorization");
    if (!h.isEmpty()) sent = stripBearerPrefix(h);
  }
  std::optional<QString> current;
  try {
    current = stripBearerPrefix(co_await tokens_->getToken());
  } catch (...) {
  }
  if (tokens_->detached()) co_return;
  if (current && !current->isEmpty() && current != sent) {
    authLog().warn(QStringLiteral("[AuthInterceptor] ") + QString::number(s) +
                   QStringLiteral(" 来自已换掉的旧 token(迟到响应),忽略: ") + path);
    co_return;
  }
  authLog().warn(QStringLiteral("[AuthInterceptor] ") + QString::number(s) +
                 QStringLiteral(" Unauthorized: ") + path);
  try {
    co_await tokens_->clearToken();
  } catch (const std::exception& e) {
    authLog().warn(QStringLiteral("[AuthInterceptor] clearToken 失败 (忽略): ") +
                   QString::fromUtf8(e.what()));
  }
  if (tokens_->detached()) co_return;
  emitAuthExpired();
}

// ---- auth-expired events ----------------------------------------------------------------------

namespace {
std::map<int, std::function<void()>>& authExpiredListeners() {
  static std::map<int, std::function<void()>> l;
  return l;
}
int nextAuthExpiredId = 1;
}  // namespace

int listenAuthExpired(std::function<void()> fn) {
  authExpiredListeners()[nextAuthExpiredId] = std::move(fn);
  return nextAuthExpiredId++;
}
void unlistenAuthExpired(int id) { authExpiredListeners().erase(id); }
void emitAuthExpired() {
  auto copy = authExpiredListeners();
  for (auto& [id, fn] : copy) fn();
}

// ---- install id and device text ---------------------------------------------------------------

namespace {
std::optional<QString>& cachedInstallId() {
  static std::optional<QString> id;
  return id;
}
std::optional<QString>& cachedDevice() {
  static std::optional<QString> d;
  return d;
}
}  // namespace

void resetInstallIdCacheForTest() { cachedInstallId().reset(); }
void resetDeviceDescriptionForTest() { cachedDevice().reset(); }

QCoro::Task<QString> installId(PreferencesStore& prefs) {
  if (cachedInstallId()) co_return QString(*cachedInstallId());
  std::optional<QString> stored;
  try {
    stored = co_await prefs.prefsGetString(QString::fromLatin1(kInstallIdKey));
  } catch (...) {
  }
  static const QRegularExpression re(QStringLiteral("^[0-9a-f]{8}$"));
  QString id;
  if (stored && re.match(*stored).hasMatch()) {
    id = *stored;
  } else {
    const quint32 r = QRandomGenerator::system()->generate();
    id = QStringLiteral("%1").arg(r, 8, 16, QLatin1Char('0'));
    try {
      co_await prefs.prefsSetString(QString::fromLatin1(kInstallIdKey), id);
    } catch (...) {
    }
  }
  cachedInstallId() = id;
  co_return id;
}

QString sanitizeDevicePart(const QString& text) {
  QString out;
  for (QChar c : text)
    if (c.unicode() >= 0x20 && c.unicode() <= 0x7e && c != u'(' && c != u')' && c != u';') out += c;
  return out.trimmed().left(48);
}

QCoro::Task<QString> deviceDescription(PreferencesStore& prefs,
                                       std::optional<QString> productName) {
  QStringList parts;
  if (productName) parts << (productName->isEmpty() ? QStringLiteral("Windows") : *productName);
  parts << QStringLiteral("id=") + co_await installId(prefs);
  QStringList kept;
  for (const QString& p : parts) {
    const QString s = sanitizeDevicePart(p);
    if (!s.isEmpty()) kept << s;
  }
  co_return u'(' + kept.join(QStringLiteral("; ")) + u')';
}

QCoro::Task<QString> deviceDescriptionWithPrefix(PreferencesStore& prefs, QString prefix,
                                                 std::optional<QString> productName) {
  if (!cachedDevice()) cachedDevice() = co_await deviceDescription(prefs, productName);
  co_return prefix + u' ' + *cachedDevice();
}

}  // namespace vusk::board
