#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/shared_preferences.h"

namespace vusk {

// Preference keys of the foundation services, declared once.
namespace prefkey {
inline constexpr const char* kConfig = "config";
inline constexpr const char* kConfigSchemaVersion = "config_schema_version";
inline constexpr const char* kLogLevelMigrated = "log_level_migrated_2026_11";
inline constexpr const char* kLanBypass = "vusk_lan_bypass";
inline constexpr const char* kQuicMode = "vusk_quic_mode";
inline constexpr const char* kDnsUpstream = "vusk_dns_upstream";
inline constexpr const char* kDnsUpstreamCustom = "vusk_dns_upstream_custom";
inline constexpr const char* kNodeSortRegions = "node_sort_regions_v1";
inline constexpr const char* kIpv6UserChoice = "ipv6_user_choice_v1";
inline constexpr const char* kFakeIpExclude = "vusk_fake_ip_exclude";
inline constexpr const char* kUseLocalDns = "vusk_use_local_dns";
inline constexpr const char* kDeveloperMode = "developer_mode";
}  // namespace prefkey

enum class PreferenceType { text, boolean, integer, textList };

struct PreferenceKeySpec {
  const char* key;
  PreferenceType type;
  const char* defaultText;  // the default as written in the table ("" for none)
  bool sensitive;           // holds account data or addresses: never logged in clear
};

// The table of the keys above.
const std::vector<PreferenceKeySpec>& foundationPreferenceKeys();

// The one path to the small persistent values. It waits for the platform preference instance;
// when that cannot be had, getters give none or their defaults, setters do nothing and
// saveConfigJson gives false. Setters give true when the value reached the file (false when the
// disk refused it; the value is then not kept). Getters of a value of another type throw PreferenceTypeError.
class PreferencesStore {
 public:
  using Request = std::function<std::shared_ptr<SharedPreferences>()>;

  // `request` asks the platform for its instance (it may throw: the store then has none). It is
  // asked once, on first use.
  explicit PreferencesStore(Request request);
  // A store over an instance already loaded (or none).
  explicit PreferencesStore(std::shared_ptr<SharedPreferences> instance);

  QCoro::Task<std::shared_ptr<SharedPreferences>> instance();
  QCoro::Task<bool> prefsReady();

  QCoro::Task<bool> prefsSetString(QString key, QString value);
  QCoro::Task<std::optional<QString>> prefsGetString(QString key);
  QCoro::Task<bool> prefsSetBool(QString key, bool value);
  QCoro::Task<bool> prefsGetBool(QString key, bool defaultValue = false);
  QCoro::Task<bool> prefsSetInt(QString key, qint64 value);
  QCoro::Task<std::optional<qint64>> prefsGetInt(QString key);
  QCoro::Task<bool> prefsSetStringList(QString key, QStringList value);
  QCoro::Task<std::optional<QStringList>> prefsGetStringList(QString key);
  QCoro::Task<bool> prefsRemove(QString key);

  QCoro::Task<std::optional<int>> getConfigSchemaVersion();
  QCoro::Task<bool> setConfigSchemaVersion(int version);

  // The settings document's JSON text under "config": true when stored.
  QCoro::Task<bool> saveConfigText(QString json);
  QCoro::Task<std::optional<QString>> loadConfigText();

 private:
  std::shared_ptr<SharedPreferences> resolve();

  Request request_;
  bool resolved_ = false;
  std::shared_ptr<SharedPreferences> instance_;
};

// The process-wide store. Until main wires one with setPreferencesStore, the first use creates
// one over the default file.
PreferencesStore& preferencesStore();
void setPreferencesStore(std::unique_ptr<PreferencesStore> store);

}  // namespace vusk
