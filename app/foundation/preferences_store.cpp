/*
 * Gives coroutine access to a small key-value file and keeps working, without storing, when that
 * file cannot be had. Each operation goes through resolve(), which obtains the instance on first
 * use and remembers the outcome, even a failed one. The tasks do no waiting of their own: they
 * finish with the result of a direct call on the instance. A process-wide slot holds the current
 * store, and stores it replaces are kept alive.
 */
#include "foundation/preferences_store.h"

#include <vector>

namespace vusk {

// Defaults are text whatever the type, so a reader has to convert them. The getters below do not
// consult this table: prefsGetBool() returns the default its caller passes, even where the table
// says "true".
const std::vector<PreferenceKeySpec>& foundationPreferenceKeys() {
  static const std::vector<PreferenceKeySpec> keys = {
      {prefkey::kConfig, PreferenceType::text, "", true},
      {prefkey::kConfigSchemaVersion, PreferenceType::integer, "0", false},
      {prefkey::kLogLevelMigrated, PreferenceType::boolean, "false", false},
      {prefkey::kLanBypass, PreferenceType::boolean, "true", false},
      {prefkey::kQuicMode, PreferenceType::text, "block", false},
      {prefkey::kDnsUpstream, PreferenceType::text, "auto", false},
      {prefkey::kDnsUpstreamCustom, PreferenceType::text, "", true},
      {prefkey::kNodeSortRegions, PreferenceType::text, "", false},
      {prefkey::kIpv6UserChoice, PreferenceType::boolean, "false", false},
      {prefkey::kFakeIpExclude, PreferenceType::text, "[]", false},
      {prefkey::kUseLocalDns, PreferenceType::boolean, "false", false},
      {prefkey::kDeveloperMode, PreferenceType::boolean, "false", false},
  };
  return keys;
}

PreferencesStore::PreferencesStore(Request request) : request_(std::move(request)) {}

PreferencesStore::PreferencesStore(std::shared_ptr<SharedPreferences> instance)
    : resolved_(true), instance_(std::move(instance)) {}

std::shared_ptr<SharedPreferences> PreferencesStore::resolve() {
  if (!resolved_) {
    // Set before the request runs, so a request that throws or gives null is not repeated; the
    // store then stays without an instance for its lifetime.
    resolved_ = true;
    try {
      instance_ = request_ ? request_() : nullptr;
    } catch (...) {
      // No instance: every operation behaves as without a store; the shell decides at boot
      // whether the file must be repaired.
      instance_.reset();
    }
  }
  return instance_;
}

QCoro::Task<std::shared_ptr<SharedPreferences>> PreferencesStore::instance() {
  co_return resolve();
}

QCoro::Task<bool> PreferencesStore::prefsReady() { co_return resolve() != nullptr; }

// Key and value are taken by value so that the coroutine frame owns them. Without an instance the
// && stops before the call and the result is false, the same answer as a refused write.
QCoro::Task<bool> PreferencesStore::prefsSetString(QString key, QString value) {
  auto p = resolve();
  co_return p && p->setString(key, value);
}

QCoro::Task<std::optional<QString>> PreferencesStore::prefsGetString(QString key) {
  auto p = resolve();
  co_return p ? p->getString(key) : std::nullopt;
}

QCoro::Task<bool> PreferencesStore::prefsSetBool(QString key, bool value) {
  auto p = resolve();
  co_return p && p->setBool(key, value);
}

QCoro::Task<bool> PreferencesStore::prefsGetBool(QString key, bool defaultValue) {
  auto p = resolve();
  if (!p) co_return defaultValue;
  // The default covers both cases: no store at all, and a store without this key.
  co_return p->getBool(key).value_or(defaultValue);
}

QCoro::Task<bool> PreferencesStore::prefsSetInt(QString key, qint64 value) {
  auto p = resolve();
  co_return p && p->setInt(key, value);
}

QCoro::Task<std::optional<qint64>> PreferencesStore::prefsGetInt(QString key) {
  auto p = resolve();
  co_return p ? p->getInt(key) : std::nullopt;
}

QCoro::Task<bool> PreferencesStore::prefsSetStringList(QString key, QStringList value) {
  auto p = resolve();
  co_return p && p->setStringList(key, value);
}

QCoro::Task<std::optional<QStringList>> PreferencesStore::prefsGetStringList(QString key) {
  auto p = resolve();
  co_return p ? p->getStringList(key) : std::nullopt;
}

QCoro::Task<bool> PreferencesStore::prefsRemove(QString key) {
  auto p = resolve();
  co_return p && p->remove(key);
}

// A missing version gives none rather than 0, so a caller can tell a file that never had one from
// a file at version 0.
QCoro::Task<std::optional<int>> PreferencesStore::getConfigSchemaVersion() {
  auto p = resolve();
  if (!p) co_return std::nullopt;
  const auto v = p->getInt(QString::fromLatin1(prefkey::kConfigSchemaVersion));
  if (!v) co_return std::nullopt;
  co_return static_cast<int>(*v);
}

QCoro::Task<bool> PreferencesStore::setConfigSchemaVersion(int version) {
  auto p = resolve();
  co_return p && p->setInt(QString::fromLatin1(prefkey::kConfigSchemaVersion), version);
}

QCoro::Task<bool> PreferencesStore::saveConfigText(QString json) {
  auto p = resolve();
  co_return p ? p->setString(QString::fromLatin1(prefkey::kConfig), json) : false;
}

QCoro::Task<std::optional<QString>> PreferencesStore::loadConfigText() {
  auto p = resolve();
  co_return p ? p->getString(QString::fromLatin1(prefkey::kConfig)) : std::nullopt;
}

namespace {
// A function-local static is built on first use, so code that runs during static initialisation
// can reach the slot too.
std::unique_ptr<PreferencesStore>& storeSlot() {
  static std::unique_ptr<PreferencesStore> slot;
  return slot;
}
}  // namespace

PreferencesStore& preferencesStore() {
  auto& slot = storeSlot();
  if (!slot) {
    slot = std::make_unique<PreferencesStore>(
        [] { return SharedPreferences::instanceFor(defaultPreferencesFile()); });
  }
  return *slot;
}

// Passing null empties the slot, and the next preferencesStore() call then creates the default
// store again. References handed out earlier go on pointing at the old store, so callers that
// should see the new one must ask again.
void setPreferencesStore(std::unique_ptr<PreferencesStore> store) {
  // Work still under way may hold the store it was handed (a request, a configuration being
  // generated): a replaced store stays valid until the process ends. A start replaces it once.
  static std::vector<std::unique_ptr<PreferencesStore>> replaced;
  if (storeSlot()) replaced.push_back(std::move(storeSlot()));
  storeSlot() = std::move(store);
}

}  // namespace vusk
