/*
 * Keeps the account's e-mail and its two records in the app's preferences and reads them back at
 * the next start. A record is saved by turning it into JSON text, sealing that text and writing it
 * through the string operations; loading takes the same steps backwards. The store catches the
 * exceptions of the storage and of the conversions and gives them as failed results, so callers
 * check the result instead of catching. The storage itself comes from a holder that has to be
 * overridden before the store is first used.
 */
#include "panel_api/account/account_store.h"

#include "foundation/shared_preferences.h"
#include "panel/panel_errors.h"
#include "panel/token_manager.h"

namespace vusk::panel_api {
namespace {

// The error carries a fixed message, the operation and the key, but not the value or the caught
// exception's text, so no account data gets into it.
StoreFailure storageFailure(const char* message, const char* operation, const QString& key) {
  return StoreFailure{
      BoardStorageException("STORAGE_ERROR", message, operation, key.toStdString())};
}

StoreFailure parseFailure(const char* message, const char* dataType) {
  return StoreFailure{BoardParseException("PARSE_ERROR", message, dataType)};
}

// Shared by both record types, which differ only in key, message and conversion function. A failed
// read is passed on with its own storage error; a missing key and a text that cannot be unsealed
// both end as success with none, so the caller treats them as "nothing cached". Only a text that
// was unsealed can give a parse failure.
template <class R>
QCoro::Task<StoreResult<std::optional<R>>> loadRecord(BoardUserStore& store, const char* key,
                                                      const char* parseMessage,
                                                      R (*fromJson)(const Json&)) {
  const StoreResult<std::optional<QString>> read =
      co_await store.readStoreString(QString::fromLatin1(key));
  if (!read.isSuccess()) co_return read.failure();
  if (!read.value()) co_return StoreSuccess<std::optional<R>>{std::nullopt};
  // A value that does not open reads as no record; one that opens must be the record.
  const std::optional<QString> text = board::deobfuscatePreferenceCopy(*read.value());
  if (!text) co_return StoreSuccess<std::optional<R>>{std::nullopt};
  try {
    const Json json = Json::parse(text->toStdString());
    // A text such as [] or 3 is valid JSON and parses without an exception, so the shape is
    // checked before the conversion function gets it.
    if (!json.is_object()) co_return parseFailure(parseMessage, R::kName.data());
    co_return StoreSuccess<std::optional<R>>{fromJson(json)};
  } catch (const std::exception&) {
    co_return parseFailure(parseMessage, R::kName.data());
  }
}

}  // namespace

const std::vector<PreferenceKeySpec>& accountStoreKeys() {
  // Built on the first call and kept for the process, so the returned reference stays valid.
  static const std::vector<PreferenceKeySpec> keys = {
      {accountkey::kUserEmail, PreferenceType::text, "", true},
      {accountkey::kDomainUser, PreferenceType::text, "", true},
      {accountkey::kDomainSubscription, PreferenceType::text, "", true},
      {accountkey::kDeferredCleanupEmail, PreferenceType::text, "", true},
  };
  return keys;
}

// The match is exact: "True", "1" or an empty text under the key throws, while a missing key gives
// none.
std::optional<bool> AccountStorage::readBool(const QString& key) {
  const std::optional<QString> text = readString(key);
  if (!text) return std::nullopt;
  if (*text == QLatin1String("true")) return true;
  if (*text == QLatin1String("false")) return false;
  throw PreferenceTypeError("not a boolean value: " + key.toStdString());
}
bool AccountStorage::writeBool(const QString& key, bool value) {
  return writeString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

SharedPrefsStorage::SharedPrefsStorage(std::shared_ptr<SharedPreferences> prefs)
    : prefs_(std::move(prefs)) {}

std::optional<QString> SharedPrefsStorage::readString(const QString& key) {
  return prefs_->getString(key);
}
bool SharedPrefsStorage::writeString(const QString& key, const QString& value) {
  return prefs_->setString(key, value);
}
bool SharedPrefsStorage::remove(const QString& key) { return prefs_->remove(key); }
// Uses the platform's own boolean type instead of the base class's "true" / "false" texts.
std::optional<bool> SharedPrefsStorage::readBool(const QString& key) {
  return prefs_->getBool(key);
}
bool SharedPrefsStorage::writeBool(const QString& key, bool value) {
  return prefs_->setBool(key, value);
}

BoardUserStore::BoardUserStore(std::shared_ptr<AccountStorage> storage)
    : storage_(std::move(storage)) {}

QCoro::Task<StoreResult<std::optional<QString>>> BoardUserStore::readStoreString(QString key) {
  try {
    co_return StoreSuccess<std::optional<QString>>{storage_->readString(key)};
  } catch (const std::exception&) {
    co_return storageFailure("读取字符串失败", "read", key);
  }
}

QCoro::Task<StoreResult<bool>> BoardUserStore::saveStoreString(QString key, QString value) {
  try {
    // A storage that answers false without throwing still gives a success, holding false. To know
    // that the value was written, a caller has to check both isSuccess() and value().
    co_return StoreSuccess<bool>{storage_->writeString(key, value)};
  } catch (const std::exception&) {
    co_return storageFailure("保存字符串失败", "write", key);
  }
}

QCoro::Task<StoreResult<bool>> BoardUserStore::saveDomainUser(DomainUser user) {
  const QString key = QString::fromLatin1(accountkey::kDomainUser);
  QString sealed;
  // Conversion and sealing have their own try block, so a failure there names the record and
  // nothing is written. A failure of the write itself comes from saveStoreString with its general
  // message.
  try {
    sealed = board::protectPreferenceCopy(QString::fromStdString(domainUserToJson(user).dump()));
  } catch (const std::exception&) {
    co_return storageFailure("保存领域用户信息失败", "write", key);
  }
  co_return co_await saveStoreString(key, sealed);
}

QCoro::Task<StoreResult<bool>> BoardUserStore::saveDomainSubscription(
    DomainSubscription subscription) {
  const QString key = QString::fromLatin1(accountkey::kDomainSubscription);
  QString sealed;
  try {
    sealed = board::protectPreferenceCopy(
        QString::fromStdString(domainSubscriptionToJson(subscription).dump()));
  } catch (const std::exception&) {
    co_return storageFailure("保存领域订阅信息失败", "write", key);
  }
  co_return co_await saveStoreString(key, sealed);
}

QCoro::Task<StoreResult<std::optional<DomainUser>>> BoardUserStore::loadCachedDomainUser() {
  co_return co_await loadRecord<DomainUser>(*this, accountkey::kDomainUser, "解析领域用户信息失败",
                                            &domainUserFromJson);
}

QCoro::Task<StoreResult<std::optional<DomainSubscription>>>
BoardUserStore::loadCachedDomainSubscription() {
  co_return co_await loadRecord<DomainSubscription>(
      *this, accountkey::kDomainSubscription, "解析领域订阅信息失败", &domainSubscriptionFromJson);
}

// The e-mail is returned exactly as stored, without the unsealing step that the two records go
// through.
QCoro::Task<StoreResult<std::optional<QString>>> BoardUserStore::loadCachedUserEmail() {
  co_return co_await readStoreString(QString::fromLatin1(accountkey::kUserEmail));
}

// Throws instead of giving a null storage, so a start sequence that forgot the override fails here
// with a clear text and not later at a null pointer.
const state::HolderDef<std::shared_ptr<AccountStorage>> storageProvider{
    QString(), [](state::Ref&) -> std::shared_ptr<AccountStorage> {
      throw board::StateError(QStringLiteral(
          "storageProvider was not injected: the start sequence must override it with the "
          "preference-backed storage (SharedPrefsStorage) before the app starts"));
    }};

// The storage is fetched through its holder, so the override must be in place before this holder
// is first read.
const state::HolderDef<std::shared_ptr<BoardUserStore>> userStoreProvider{
    QString(),
    [](state::Ref& ref) { return std::make_shared<BoardUserStore>(ref.watch(storageProvider)); }};

}  // namespace vusk::panel_api
