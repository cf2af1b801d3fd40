#pragma once

// The signed-in account kept across restarts, so that the start screen can show the user, the
// plan and the traffic before the panel answers: a small key/value store of panel account data
// over the app's preferences. It never throws to its callers; every operation gives a
// StoreResult.
//
// The two records are kept as the JSON text of their stored forms in the "obf:" form of the
// preferences (token_manager.h): sealed under the per-installation key, so neither the
// subscription URL and token nor the uuid can be read from the preferences file with the
// program in hand. Values written by earlier versions (XORed with the program's fixed key) are
// still read.

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>

#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "models/exceptions.h"

namespace vusk {
class SharedPreferences;
}

namespace vusk::panel_api {

// Preference keys of the account store.
namespace accountkey {
inline constexpr const char* kUserEmail = "xboard_user_email";
inline constexpr const char* kDomainUser = "xboard_domain_user";
inline constexpr const char* kDomainSubscription = "xboard_domain_subscription";
// The e-mail of the account whose expired session kept its connection and subscription: written
// by the session end, read and removed by the next sign-in.
inline constexpr const char* kDeferredCleanupEmail = "deferred_account_cleanup_email";
}  // namespace accountkey

// The table of those keys (all hold account data).
const std::vector<PreferenceKeySpec>& accountStoreKeys();

// What a failed store operation holds.
using StoreError = std::variant<BoardStorageException, BoardParseException>;

template <class T>
struct StoreSuccess {
  T value;
};
struct StoreFailure {
  StoreError error;
  const BoardException& exception() const {
    return std::visit([](const auto& e) -> const BoardException& { return e; }, error);
  }
};

// Either the value (which may itself be none) or the error of the failure.
template <class T>
class StoreResult {
 public:
  StoreResult(StoreSuccess<T> s) : outcome_(std::move(s)) {}
  StoreResult(StoreFailure f) : outcome_(std::move(f)) {}

  bool isSuccess() const { return std::holds_alternative<StoreSuccess<T>>(outcome_); }
  // Only on success / only on failure.
  const T& value() const { return std::get<StoreSuccess<T>>(outcome_).value; }
  const StoreFailure& failure() const { return std::get<StoreFailure>(outcome_); }

 private:
  std::variant<StoreSuccess<T>, StoreFailure> outcome_;
};

// Calls the callback that matches the outcome and gives its result.
template <class T, class OnFailure, class OnSuccess>
auto storeResultWhen(const StoreResult<T>& result, OnFailure onFailure, OnSuccess onSuccess) {
  return result.isSuccess() ? onSuccess(result.value()) : onFailure(result.failure());
}

// The preference-backed storage the store works on. Reads and writes may throw (a value of
// another type under the key, an unreadable store); the store turns that into its failures.
class AccountStorage {
 public:
  virtual ~AccountStorage() = default;
  virtual std::optional<QString> readString(const QString& key) = 0;
  // True when the value reached the preferences file.
  virtual bool writeString(const QString& key, const QString& value) = 0;
  virtual bool remove(const QString& key) = 0;
  // Boolean values. A storage of texts alone keeps them as "true" / "false"; another text under
  // the key is a PreferenceTypeError.
  virtual std::optional<bool> readBool(const QString& key);
  virtual bool writeBool(const QString& key, bool value);
};

// The storage over the loaded platform preference instance.
class SharedPrefsStorage final : public AccountStorage {
 public:
  explicit SharedPrefsStorage(std::shared_ptr<SharedPreferences> prefs);
  std::optional<QString> readString(const QString& key) override;
  bool writeString(const QString& key, const QString& value) override;
  bool remove(const QString& key) override;
  std::optional<bool> readBool(const QString& key) override;
  bool writeBool(const QString& key, bool value) override;

 private:
  std::shared_ptr<SharedPreferences> prefs_;
};

class BoardUserStore {
 public:
  explicit BoardUserStore(std::shared_ptr<AccountStorage> storage);

  QCoro::Task<StoreResult<std::optional<QString>>> readStoreString(QString key);
  QCoro::Task<StoreResult<bool>> saveStoreString(QString key, QString value);

  QCoro::Task<StoreResult<bool>> saveDomainUser(DomainUser user);
  QCoro::Task<StoreResult<bool>> saveDomainSubscription(DomainSubscription subscription);
  // No record, or one whose "obf:" form does not open: success with none. A record of the
  // wrong shape: the PARSE_ERROR failure.
  QCoro::Task<StoreResult<std::optional<DomainUser>>> loadCachedDomainUser();
  QCoro::Task<StoreResult<std::optional<DomainSubscription>>> loadCachedDomainSubscription();
  QCoro::Task<StoreResult<std::optional<QString>>> loadCachedUserEmail();

  AccountStorage& storage() { return *storage_; }

 private:
  std::shared_ptr<AccountStorage> storage_;
};

// The storage holder: `main` overrides it with a SharedPrefsStorage before the first screen is
// built. Read without that override it fails with a board::StateError.
extern const state::HolderDef<std::shared_ptr<AccountStorage>> storageProvider;
// The account store over the storage holder.
extern const state::HolderDef<std::shared_ptr<BoardUserStore>> userStoreProvider;

}  // namespace vusk::panel_api
