#include "panel_api/account/credentials.h"

#include <exception>

#include "foundation/logger.h"
#include "panel/token_manager.h"
#include "platform/credential_store.h"

namespace vusk::panel_api {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("saved_credentials"));
  return l;
}

QString key(const char* name) { return QString::fromLatin1(name); }

StoreFailure storageFailure(const char* message, const char* operation, const char* name) {
  return StoreFailure{BoardStorageException("STORAGE_ERROR", message, operation, name)};
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

const std::vector<PreferenceKeySpec>& credentialPreferenceKeys() {
  static const std::vector<PreferenceKeySpec> keys = {
      {credentialkey::kSavedEmail, PreferenceType::text, "", true},
      {credentialkey::kRememberPassword, PreferenceType::boolean, "false", false},
      {credentialkey::kPasswordCopy, PreferenceType::text, "", true},
  };
  return keys;
}

std::optional<QString> unscramblePrefValue(const QString& text) {
  try {
    return board::deobfuscatePreferenceCopy(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

SavedCredentials::SavedCredentials(std::shared_ptr<BoardUserStore> store,
                                   platform::CredentialStore& secure)
    : store_(std::move(store)), secure_(secure) {}

QCoro::Task<StoreResult<bool>> SavedCredentials::saveCredentials(QString email, QString password,
                                                                 bool rememberPassword) {
  auto savingEmail = store_->saveStoreString(key(credentialkey::kSavedEmail), email);
  const StoreResult<bool> emailSaved = co_await std::move(savingEmail);
  auto savingFlag = saveRememberPassword(rememberPassword);
  const StoreResult<bool> flagSaved = co_await std::move(savingFlag);

  platform::CredentialResult secured{false, 0, {}};
  try {
    secured = rememberPassword
                  ? secure_.write(credentialkey::kSavedPassword, password.toStdString())
                  : secure_.remove(credentialkey::kSavedPassword);
  } catch (const std::exception& e) {
    secured.message = e.what();
  }
  if (secured.ok) {
    auto removing = writePasswordFallback(std::nullopt);
    co_await std::move(removing);
  } else {
    log().warn(QStringLiteral("secure storage ") +
               (rememberPassword ? QStringLiteral("写失败") : QStringLiteral("删除失败")) +
               QStringLiteral(": ") + QString::fromStdString(secured.message));
    auto fallback =
        writePasswordFallback(rememberPassword ? std::optional(password) : std::nullopt);
    co_await std::move(fallback);
  }

  const bool both =
      emailSaved.isSuccess() && emailSaved.value() && flagSaved.isSuccess() && flagSaved.value();
  co_return StoreSuccess<bool>{both};
}

QCoro::Task<RememberedCredentials> SavedCredentials::loadRememberedCredentials() {
  auto readingEmail = readSavedEmail();
  const std::optional<QString> email = co_await std::move(readingEmail);
  auto readingPassword = readSavedPassword();
  const std::optional<QString> password = co_await std::move(readingPassword);
  auto readingFlag = readRememberFlag();
  const bool remember = co_await std::move(readingFlag);
  RememberedCredentials out;
  out.email = email.value_or(QString());
  if (remember) out.password = password.value_or(QString());
  out.rememberPassword = remember;
  co_return out;
}

QCoro::Task<StoreResult<StoredCredentials>> SavedCredentials::loadCredentials() {
  StoredCredentials out;
  auto readingEmail = readSavedEmail();
  out.email = co_await std::move(readingEmail);
  auto readingPassword = readSavedPassword();
  out.password = co_await std::move(readingPassword);
  auto readingFlag = readRememberFlag();
  out.rememberPassword = co_await std::move(readingFlag);
  co_return StoreSuccess<StoredCredentials>{std::move(out)};
}

QCoro::Task<StoreResult<bool>> SavedCredentials::saveRememberPassword(bool remember) {
  try {
    co_return StoreSuccess<bool>{
        store_->storage().writeBool(key(credentialkey::kRememberPassword), remember)};
  } catch (const std::exception&) {
    co_return storageFailure("保存布尔值失败", "write", credentialkey::kRememberPassword);
  }
}

QCoro::Task<StoreResult<std::optional<bool>>> SavedCredentials::rememberPasswordEnabled() {
  try {
    co_return StoreSuccess<std::optional<bool>>{
        store_->storage().readBool(key(credentialkey::kRememberPassword))};
  } catch (const std::exception&) {
    co_return storageFailure("读取布尔值失败", "read", credentialkey::kRememberPassword);
  }
}

QCoro::Task<bool> SavedCredentials::readRememberFlag() {
  auto reading = rememberPasswordEnabled();
  const StoreResult<std::optional<bool>> flag = co_await std::move(reading);
  co_return flag.isSuccess() && flag.value().value_or(false);
}

QCoro::Task<std::optional<QString>> SavedCredentials::readSavedEmail() {
  auto reading = store_->readStoreString(key(credentialkey::kSavedEmail));
  const StoreResult<std::optional<QString>> email = co_await std::move(reading);
  co_return email.isSuccess() ? email.value() : std::nullopt;
}

QCoro::Task<std::optional<QString>> SavedCredentials::readSavedPassword() {
  try {
    platform::CredentialResult error;
    const std::optional<std::string> value = secure_.read(credentialkey::kSavedPassword, &error);
    if (!error.ok) {
      log().warn(QStringLiteral("secure storage 读失败,回退偏好设置副本: ") +
                 QString::fromStdString(error.message));
    } else if (value && !value->empty()) {
      co_return QString::fromStdString(*value);
    }
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("secure storage 读失败,回退偏好设置副本: ") + errorText(e));
  }
  auto fallback = readPasswordFallback();
  co_return co_await std::move(fallback);
}

QCoro::Task<std::optional<QString>> SavedCredentials::readPasswordFallback() {
  auto reading = store_->readStoreString(key(credentialkey::kPasswordCopy));
  const StoreResult<std::optional<QString>> copy = co_await std::move(reading);
  if (!copy.isSuccess() || !copy.value() || copy.value()->isEmpty()) co_return std::nullopt;
  co_return unscramblePrefValue(*copy.value());
}

QCoro::Task<void> SavedCredentials::writePasswordFallback(std::optional<QString> password) {
  try {
    std::optional<QString> sealed;
    if (password) {
      sealed = board::sealPreferenceCopy(*password);
      if (!sealed) log().warn(QStringLiteral("没有安装密钥,记住的密码不在偏好设置里留副本"));
    }
    AccountStorage& storage = store_->storage();
    // A copy that did not reach the file is taken back: no half-kept copy stays behind.
    if (!sealed || !storage.writeString(key(credentialkey::kPasswordCopy), *sealed))
      storage.remove(key(credentialkey::kPasswordCopy));
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("密码副本写入失败(忽略): ") + errorText(e));
  }
  co_return;
}

}  // namespace vusk::panel_api
