#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "foundation/preferences_store.h"

namespace vusk {

// The settings document is kept as one JSON text under "config". This layer works on the
// document's JSON object; the typed `Config` (its reader, writer and defaults) belongs to the
// data models, which plug in through ConfigDocumentCodec.

inline constexpr int kConfigSchemaVersion = 3;

// A stored "config" text that cannot be read: not JSON, not an object, or rejected by the
// document reader.
struct ConfigDocumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ConfigDocumentCodec {
  // Reads a stored document with the data models' reader and writes it back in full (every
  // section, every key). Throws (any exception) when the reader rejects the document.
  std::function<QJsonObject(const QJsonObject&)> canonical;
  // The JSON form of the default document.
  QJsonObject defaultDocument;
  // Geo-data URLs under this prefix are rewritten to cdnGeoPrefix (same file name).
  QString releaseGeoPrefix =
      QStringLiteral("https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/");
  QString cdnGeoPrefix =
      QStringLiteral("https://testingcf.jsdelivr.net/gh/MetaCubeX/meta-rules-dat@release/");
  // Where unreadable stored documents are copied before anything can overwrite them
  // (default: "config-backups" in the application-support folder).
  std::optional<std::filesystem::path> backupDir;
};

using ConfigLog = std::function<void(const QString&)>;

struct ConfigMigrationStep {
  int version;
  QString name;
  std::function<QJsonObject(const QJsonObject&)> apply;
  std::optional<QString> marker;
};

struct MigrationOutcome {
  QJsonObject config;
  int version = 0;
  QList<ConfigMigrationStep> applied;
};

// The three steps, in version order. Step 2 compares with the former defaults, derived from
// the current default DNS section (the `dns` object of the default document's patch).
QList<ConfigMigrationStep> configMigrationSteps(const QJsonObject& currentDefaultDns);

QJsonObject migrateLogLevelErrorToInfo(const QJsonObject& config);
QJsonObject migrateDnsOldDefaults(const QJsonObject& config, const QJsonObject& currentDefaultDns);
QJsonObject migrateAutoSetSystemDnsOff(const QJsonObject& config);
// The former default DNS sections (four) and nameserver policies (two), for tests and tools.
QList<QJsonObject> formerDefaultDnsSections(const QJsonObject& currentDefaultDns);
QList<QJsonObject> formerDefaultPolicies(const QJsonObject& currentDefaultDns);

MigrationOutcome applyMigrationSteps(const QJsonObject& config, const QSet<QString>& doneMarkers,
                                     int fromVersion, const ConfigLog& log,
                                     const QList<ConfigMigrationStep>& steps);

QCoro::Task<QJsonObject> migrateConfig(PreferencesStore& store,
                                       std::optional<QJsonObject> storedOrNone, QJsonObject current,
                                       ConfigLog log, QList<ConfigMigrationStep> steps);

// The geo URLs of the document's patch ("geox-url"): URLs under the release prefix move to the
// CDN prefix.
QJsonObject migrateGeoXUrlToCdn(const QJsonObject& geoXUrl, const ConfigDocumentCodec& codec);
QCoro::Task<QJsonObject> normalizeGeoUrls(PreferencesStore& store, QJsonObject config,
                                          const ConfigDocumentCodec& codec);

// Encodes and stores the document: true when stored.
QCoro::Task<bool> saveConfigJson(PreferencesStore& store, QJsonObject document);
// The stored document read through the codec, or none. An unreadable text is first copied
// aside (a backup file, else the key "config_unreadable_backup") and logged, then the error
// is thrown as ConfigDocumentError.
QCoro::Task<std::optional<QJsonObject>> loadConfigJson(PreferencesStore& store,
                                                       const ConfigDocumentCodec& codec,
                                                       ConfigLog log);
// The start-up load: stored document or default, then geo-URL normalisation and migration
// (unless skipMigration). Throws ConfigDocumentError for an unreadable stored document.
QCoro::Task<QJsonObject> loadAppConfig(PreferencesStore& store, const ConfigDocumentCodec& codec,
                                       bool skipMigration, ConfigLog log = {});

// Writes "save preferences" through appLog and stores the document the caller holds now.
QCoro::Task<bool> savePreferences(PreferencesStore& store,
                                  std::function<QJsonObject()> currentDocument);

// savePreferences through the debounce registry under savePreferences, 600 ms after the last
// request. `save` runs savePreferences with the document held at that moment.
class Debouncer;
void scheduleSavePreferences(Debouncer& debouncer, std::function<void()> save);

// The start-up load for a typed document: `fromJson` is the data models' reader.
template <typename Config>
QCoro::Task<Config> loadTypedAppConfig(PreferencesStore& store, const ConfigDocumentCodec& codec,
                                       bool skipMigration,
                                       std::function<Config(const QJsonObject&)> fromJson,
                                       ConfigLog log = {}) {
  const QJsonObject document = co_await loadAppConfig(store, codec, skipMigration, std::move(log));
  co_return fromJson(document);
}

inline constexpr const char* kConfigBackupKey = "config_unreadable_backup";

}  // namespace vusk
