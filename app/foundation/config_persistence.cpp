/*
 * Loads the settings document from the preferences store, brings it up to date and writes it back.
 * loadAppConfig runs the chain: loadConfigJson parses the text, normalizeGeoUrls rewrites download
 * addresses, and migrateConfig applies the versioned steps above the stored schema version. The
 * steps are plain functions from one JSON object to another that return their input unchanged when
 * they have nothing to do, and the callers compare before and after to decide whether to save.
 * Text that cannot be read is copied aside before the error is thrown. The coroutines hold the
 * store and codec by reference, so both must outlive the returned tasks.
 */
#include "foundation/config_persistence.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/save_file.h"
#include "foundation/task_registry.h"
#include "platform/folders.h"

namespace vusk {

namespace fs = std::filesystem;

namespace {

const QString kPatch = QStringLiteral("patchClashConfig");
const QString kDns = QStringLiteral("dns");

// Replaces an empty log function, so code that receives the result can call it without a check.
ConfigLog orAppLog(ConfigLog log) {
  if (log) return log;
  return [](const QString& line) { appLog(line); };
}

QJsonObject withPatch(QJsonObject config, const QJsonObject& patch) {
  config.insert(kPatch, patch);
  return config;
}

QJsonArray strings(std::initializer_list<QString> list) {
  QJsonArray a;
  for (const auto& s : list) a.append(s);
  return a;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// migration steps

QJsonObject migrateLogLevelErrorToInfo(const QJsonObject& config) {
  // A missing patch or key reads as an empty value here, which is not "error", so such documents
  // pass through unchanged.
  QJsonObject patch = config.value(kPatch).toObject();
  if (patch.value(QStringLiteral("log-level")).toString() != QLatin1String("error")) return config;
  patch.insert(QStringLiteral("log-level"), QStringLiteral("info"));
  return withPatch(config, patch);
}

// Rebuilds both former policies, taking the resolver addresses from the current section: the first
// uses nameserver entry 0, the second uses fallback entry 0 for every listed domain. A missing
// entry reads as an empty string. The order matters, since formerDefaultDnsSections picks them by
// index.
QList<QJsonObject> formerDefaultPolicies(const QJsonObject& cur) {
  const QString resolverA = cur.value(QStringLiteral("nameserver")).toArray().at(0).toString();
  const QString resolverC = cur.value(QStringLiteral("fallback")).toArray().at(0).toString();
  QJsonObject policy1;
  policy1.insert(QStringLiteral("www.baidu.com"), QStringLiteral("114.114.114.114"));
  policy1.insert(QStringLiteral("+.internal.crop.com"), QStringLiteral("10.0.0.1"));
  policy1.insert(QStringLiteral("geosite:cn"), resolverA);
  QJsonObject policy2;
  for (const char* d :
       {"+.google.com", "+.googleapis.com", "+.gstatic.com", "+.youtube.com", "+.googlevideo.com",
        "+.ytimg.com", "+.facebook.com", "+.fbcdn.net", "+.instagram.com", "+.twitter.com",
        "+.x.com", "+.twimg.com", "+.github.com", "+.githubusercontent.com", "+.openai.com",
        "+.chatgpt.com", "+.anthropic.com", "+.claude.ai"}) {
    policy2.insert(QString::fromLatin1(d), resolverC);
  }
  return {policy1, policy2};
}

namespace {
QJsonArray legacyFakeIpFilter(const QJsonObject& cur) {
  // "*.lan" and the messaging client's local login host (entry 3 of the current filter).
  return strings({QStringLiteral("*.lan"),
                  cur.value(QStringLiteral("fake-ip-filter")).toArray().at(2).toString()});
}
}  // namespace

QList<QJsonObject> formerDefaultDnsSections(const QJsonObject& cur) {
  const QJsonArray ns = cur.value(QStringLiteral("nameserver")).toArray();
  const QString a = ns.at(0).toString();
  const QString b = ns.at(1).toString();
  const auto policies = formerDefaultPolicies(cur);
  const QJsonArray legacy = legacyFakeIpFilter(cur);

  // Each former section starts as a copy of the current one and overrides just the keys that
  // differed. A key not overridden therefore follows the current defaults, and changing such a
  // default also changes which stored sections count as former ones.
  QJsonObject d1 = cur;
  d1.insert(QStringLiteral("respect-rules"), false);
  d1.insert(QStringLiteral("default-nameserver"), strings({QStringLiteral("223.5.5.5")}));
  d1.insert(QStringLiteral("fake-ip-filter"), legacy);
  d1.insert(QStringLiteral("nameserver-policy"), policies[0]);
  d1.insert(QStringLiteral("nameserver"), strings({a, b}));
  d1.insert(QStringLiteral("fallback"),
            strings({QStringLiteral("tls://8.8.4.4"), QStringLiteral("tls://1.1.1.1")}));
  d1.insert(QStringLiteral("proxy-server-nameserver"), strings({a}));

  // Differs from d1 in the fallback list alone.
  QJsonObject d2 = d1;
  d2.insert(QStringLiteral("fallback"), strings({a, b}));

  QJsonObject d4 = cur;
  d4.insert(QStringLiteral("respect-rules"), true);
  d4.insert(QStringLiteral("nameserver-policy"), policies[1]);

  // Built from d4, so it shares its policy and respect-rules, with the older filter and proxy
  // resolvers on top.
  QJsonObject d3 = d4;
  d3.insert(QStringLiteral("fake-ip-filter"), legacy);
  d3.insert(QStringLiteral("proxy-server-nameserver"), strings({a, b}));
  return {d1, d2, d3, d4};
}

// Works in two stages. A section equal to a former default as a whole is replaced by the current
// default; otherwise it counts as edited by the user, and just the policy and the filter are
// renewed, each if it still has a former value.
QJsonObject migrateDnsOldDefaults(const QJsonObject& config, const QJsonObject& cur) {
  QJsonObject patch = config.value(kPatch).toObject();
  if (!patch.contains(kDns) || !patch.value(kDns).isObject()) return config;
  const QJsonObject old = patch.value(kDns).toObject();
  // Sets the key on both sides of the comparison, so neither a differing "ipv6" nor a missing one
  // prevents a match.
  auto ipv6Off = [](QJsonObject d) {
    d.insert(QStringLiteral("ipv6"), false);
    return d;
  };
  QJsonObject result = old;
  bool replaced = false;
  for (const QJsonObject& former : formerDefaultDnsSections(cur)) {
    if (ipv6Off(old) == ipv6Off(former)) {
      result = cur;
      // The user's own IPv6 choice survives the replacement: a section equal to d3 except for
      // "ipv6": true becomes the current default with "ipv6": true.
      result.insert(QStringLiteral("ipv6"), old.value(QStringLiteral("ipv6")).toBool(false));
      replaced = true;
      break;
    }
  }
  if (!replaced) {
    const QJsonObject policy = old.value(QStringLiteral("nameserver-policy")).toObject();
    for (const QJsonObject& former : formerDefaultPolicies(cur)) {
      // A missing policy reads as an empty object, so isObject() is checked to keep a missing key
      // from being taken for a stored one.
      if (old.value(QStringLiteral("nameserver-policy")).isObject() && policy == former) {
        // A former policy is emptied, not replaced by the current section's policy; entries the
        // user added or altered make the comparison fail and stay.
        result.insert(QStringLiteral("nameserver-policy"), QJsonObject());
        break;
      }
    }
    if (result.value(QStringLiteral("fake-ip-filter")).toArray() == legacyFakeIpFilter(cur)) {
      result.insert(QStringLiteral("fake-ip-filter"), cur.value(QStringLiteral("fake-ip-filter")));
    }
  }
  // Hands back the same document when nothing changed, so migrateConfig sees them as equal and
  // writes no text.
  if (result == old) return config;
  patch.insert(kDns, result);
  return withPatch(config, patch);
}

QJsonObject migrateAutoSetSystemDnsOff(const QJsonObject& config) {
  QJsonObject network = config.value(QStringLiteral("networkProps")).toObject();
  // A missing flag reads as its default, true.
  if (network.value(QStringLiteral("autoSetSystemDns")).toBool(true)) return config;
  // The flag is turned back on, and the user's "off" is carried over to the tun section below as
  // "dns-mode": "disabled".
  network.insert(QStringLiteral("autoSetSystemDns"), true);
  QJsonObject out = config;
  out.insert(QStringLiteral("networkProps"), network);
  QJsonObject patch = out.value(kPatch).toObject();
  QJsonObject tun = patch.value(QStringLiteral("tun")).toObject();
  // The JSON form leaves "dns-mode" out for auto.
  const QJsonValue mode = tun.value(QStringLiteral("dns-mode"));
  // A mode the user set to something other than auto is kept.
  if (!mode.isString() || mode.toString() == QLatin1String("auto")) {
    tun.insert(QStringLiteral("dns-mode"), QStringLiteral("disabled"));
    patch.insert(QStringLiteral("tun"), tun);
    out.insert(kPatch, patch);
  }
  return out;
}

// Versions must rise along the list: migrateConfig takes the last entry's version as its target,
// and applyMigrationSteps sets the reached version step by step.
QList<ConfigMigrationStep> configMigrationSteps(const QJsonObject& currentDefaultDns) {
  return {
      {1, QStringLiteral("log_level_error_to_info"), migrateLogLevelErrorToInfo,
       QString::fromLatin1(prefkey::kLogLevelMigrated)},
      {2, QStringLiteral("dns_old_defaults"),
       [currentDefaultDns](const QJsonObject& c) {
         return migrateDnsOldDefaults(c, currentDefaultDns);
       },
       std::nullopt},
      {3, QStringLiteral("auto_set_system_dns_off_to_tun_dns_disabled"), migrateAutoSetSystemDnsOff,
       std::nullopt},
  };
}

MigrationOutcome applyMigrationSteps(const QJsonObject& config, const QSet<QString>& doneMarkers,
                                     int fromVersion, const ConfigLog& log,
                                     const QList<ConfigMigrationStep>& steps) {
  // Starts at the incoming version, so a run in which the first due step fails reports no
  // progress.
  MigrationOutcome out{config, fromVersion, {}};
  for (const ConfigMigrationStep& step : steps) {
    if (step.version <= fromVersion) continue;
    // A step whose marker is already set counts as done: the version moves past it, but it is
    // neither run nor listed in applied.
    if (step.marker && doneMarkers.contains(*step.marker)) {
      out.version = step.version;
      continue;
    }
    try {
      // The result goes into a local first, so a step that throws leaves the document as the
      // previous step made it.
      QJsonObject next = step.apply(out.config);
      out.applied.append(step);
      out.config = std::move(next);
      out.version = step.version;
    } catch (...) {
      if (log) {
        log(QStringLiteral("[config-migration] v%1 %2 失败: %3")
                .arg(step.version)
                .arg(step.name, exceptionText(std::current_exception())));
      }
      // Later steps may build on this one, so the run stops here. Starting from 0 with step 2
      // failing, the outcome is version 1 with step 1 applied, and the next start tries again from
      // step 2.
      break;
    }
  }
  return out;
}

QCoro::Task<QJsonObject> migrateConfig(PreferencesStore& store,
                                       std::optional<QJsonObject> storedOrNone, QJsonObject current,
                                       ConfigLog log, QList<ConfigMigrationStep> steps) {
  const int target = steps.isEmpty() ? 0 : steps.last().version;
  if (!storedOrNone) {
    // With nothing stored there is nothing to migrate, so the target version is recorded at once.
    // A failure to record it is ignored; a later start would then read no version, count from 0
    // and run the steps on whatever is stored by then.
    try {
      co_await store.setConfigSchemaVersion(target);
    } catch (...) {
    }
    co_return current;
  }
  const QJsonObject stored = *storedOrNone;
  try {
    const int from = (co_await store.getConfigSchemaVersion()).value_or(0);
    // Also covers a stored version higher than this list knows: such a document is returned as it
    // is.
    if (from >= target) co_return stored;
    QSet<QString> done;
    // Markers are read up front because applyMigrationSteps is not a coroutine and cannot await
    // the store.
    for (const auto& step : steps) {
      if (step.version <= from || !step.marker) continue;
      const bool markerSet = co_await store.prefsGetBool(*step.marker, false);
      if (markerSet) done.insert(*step.marker);
    }
    const MigrationOutcome outcome = applyMigrationSteps(stored, done, from, log, steps);
    if (outcome.version == from) co_return stored;
    // Steps may count as applied without changing anything; the version still advances, but the
    // document is not rewritten.
    if (outcome.config != stored) {
      const bool saved = co_await saveConfigJson(store, outcome.config);
      // Nothing has been marked yet, so after a failed save the same steps run again at the next
      // start.
      if (!saved) co_return stored;
    }
    // Markers and version follow the saved document. In the other order, an interruption could
    // record steps as done whose result was never stored.
    for (const auto& step : outcome.applied) {
      if (step.marker) co_await store.prefsSetBool(*step.marker, true);
    }
    co_await store.setConfigSchemaVersion(outcome.version);
    if (!outcome.applied.isEmpty() && log) {
      QStringList names;
      for (const auto& step : outcome.applied) names << step.name;
      log(QStringLiteral("[config-migration] v%1 → v%2: %3")
              .arg(from)
              .arg(outcome.version)
              .arg(names.join(QStringLiteral(", "))));
    }
    co_return outcome.config;
  } catch (...) {
    if (log) {
      log(QStringLiteral("[config-migration] 跳过: ") + exceptionText(std::current_exception()));
    }
  }
  co_return stored;
}

// ---------------------------------------------------------------------------------------------
// geo URLs

QJsonObject migrateGeoXUrlToCdn(const QJsonObject& geoXUrl, const ConfigDocumentCodec& codec) {
  QJsonObject out = geoXUrl;
  for (const char* key : {"mmdb", "asn", "geoip", "geosite"}) {
    const QString k = QString::fromLatin1(key);
    const QJsonValue v = out.value(k);
    if (!v.isString()) continue;
    const QString url = v.toString();
    // An empty prefix matches every text, so without the first check each URL would get the CDN
    // prefix put in front of it. With a match, release prefix + "geoip.dat" becomes CDN prefix +
    // "geoip.dat".
    if (!codec.releaseGeoPrefix.isEmpty() && url.startsWith(codec.releaseGeoPrefix)) {
      out.insert(k, codec.cdnGeoPrefix + url.mid(codec.releaseGeoPrefix.size()));
    }
  }
  return out;
}

QCoro::Task<QJsonObject> normalizeGeoUrls(PreferencesStore& store, QJsonObject config,
                                          const ConfigDocumentCodec& codec) {
  try {
    QJsonObject patch = config.value(kPatch).toObject();
    const QJsonObject old = patch.value(QStringLiteral("geox-url")).toObject();
    const QJsonObject updated = migrateGeoXUrlToCdn(old, codec);
    // This runs on each load that does not skip migration, and has no version of its own; the
    // comparison keeps it from saving every time.
    if (updated == old) co_return config;
    patch.insert(QStringLiteral("geox-url"), updated);
    const QJsonObject result = withPatch(config, patch);
    const bool saved = co_await saveConfigJson(store, result);
    // If the save fails, the caller goes on with the document that matches the stored one.
    if (!saved) co_return config;
    co_return result;
  } catch (...) {
  }
  co_return config;
}

// ---------------------------------------------------------------------------------------------
// load and save

QCoro::Task<bool> saveConfigJson(PreferencesStore& store, QJsonObject document) {
  const QString text = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
  co_return co_await store.saveConfigText(text);
}

namespace {

// Keeps an unreadable stored document so that the next save (of the defaults the app then runs
// with) cannot destroy the user's profiles and settings.
QCoro::Task<void> backUpUnreadable(PreferencesStore& store, const ConfigDocumentCodec& codec,
                                   const QString& text, const QString& why, const ConfigLog& log) {
  const QByteArray bytes = text.toUtf8();
  QString where;
  try {
    const fs::path dir =
        codec.backupDir ? *codec.backupDir : platform::applicationSupportDir() / "config-backups";
    const QString folder = QString::fromStdString(dir.string());
    // The name comes from the content: the same text gives the same 16 hex digits, so repeated
    // starts with one broken document reuse a single file, while a different text gets its own.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
    const QString path =
        folder + QStringLiteral("/config-unreadable-") + hash + QStringLiteral(".json");
    if (QFile::exists(path)) {
      where = path;
    } else if (QDir().mkpath(folder)) {
      // QSaveFile writes to a temporary file until it is committed, so an interrupted write leaves
      // no partial backup under the final name that the exists() check would accept.
      QSaveFile out(path);
      if (out.open(QIODevice::WriteOnly)) {
        // Restricted to the owner before any content is written.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The path is recorded just when all bytes were taken and the commit succeeded; otherwise
        // it stays empty and the preference below is used.
        if (out.write(bytes) == bytes.size() && commitSaveFile(out)) where = path;
      }
    }
  } catch (...) {
    where.clear();
  }
  // Placed after the try block because co_await is not allowed inside a catch handler. An
  // exception from this store call goes on to the caller.
  if (where.isEmpty()) {
    co_await store.prefsSetString(QString::fromLatin1(kConfigBackupKey), text);
    where = QStringLiteral("preference ") + QString::fromLatin1(kConfigBackupKey);
  }
  log(QStringLiteral("[config-load] stored settings could not be read (%1); a copy is kept at %2")
          .arg(why, where));
}

}  // namespace

QCoro::Task<std::optional<QJsonObject>> loadConfigJson(PreferencesStore& store,
                                                       const ConfigDocumentCodec& codec,
                                                       ConfigLog log) {
  log = orAppLog(std::move(log));
  const std::optional<QString> text = co_await store.loadConfigText();
  // No stored text is not an error: the empty result tells loadAppConfig to use the default
  // document.
  if (!text) co_return std::nullopt;
  QString failure;
  QJsonObject document;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &err);
  if (err.error != QJsonParseError::NoError) {
    failure = QStringLiteral("stored config is not valid JSON: ") + err.errorString();
  } else if (!doc.isObject()) {
    failure = QStringLiteral("stored config is not a JSON object");
  } else {
    try {
      // Without a canonical function the parsed object is used as it stands.
      document = codec.canonical ? codec.canonical(doc.object()) : doc.object();
    } catch (...) {
      failure =
          QStringLiteral("stored config was rejected: ") + exceptionText(std::current_exception());
    }
  }
  // The three kinds of failure meet here as a text, since the backup has to be awaited outside the
  // handler. The backup comes before the throw, so a caller that catches the error and saves
  // defaults finds the old text already copied.
  if (!failure.isEmpty()) {
    co_await backUpUnreadable(store, codec, *text, failure, log);
    throw ConfigDocumentError(failure.toStdString());
  }
  co_return document;
}

QCoro::Task<QJsonObject> loadAppConfig(PreferencesStore& store, const ConfigDocumentCodec& codec,
                                       bool skipMigration, ConfigLog log) {
  log = orAppLog(std::move(log));
  const std::optional<QJsonObject> stored = co_await loadConfigJson(store, codec, log);
  const QJsonObject config = stored ? *stored : codec.defaultDocument;
  // Skipping leaves out the geo-URL rewrite as well as the versioned steps.
  if (skipMigration) co_return config;
  const QJsonObject normalised = co_await normalizeGeoUrls(store, config, codec);
  const QJsonObject defaultDns =
      codec.defaultDocument.value(kPatch).toObject().value(kDns).toObject();
  std::optional<QJsonObject> storedOrNone;
  // Stays empty when nothing was stored, even though the default document went through the geo
  // step; migrateConfig then records the version and returns that document.
  if (stored) storedOrNone = normalised;
  const QJsonObject migrated = co_await migrateConfig(store, storedOrNone, normalised, log,
                                                      configMigrationSteps(defaultDns));
  co_return migrated;
}

QCoro::Task<bool> savePreferences(PreferencesStore& store,
                                  std::function<QJsonObject()> currentDocument) {
  appLog(QStringLiteral("save preferences"));
  // The document is fetched at this point, not when the save was requested, so a delayed save
  // stores the latest state.
  co_return co_await saveConfigJson(store, currentDocument());
}

void scheduleSavePreferences(Debouncer& debouncer, std::function<void()> save) {
  // The tag is both the debounce key and the key for looking up the delay, so requests under it
  // share one pending save.
  debouncer.debounceTask(FunctionTag::savePreferences, std::move(save),
                         taskKeySpec(FunctionTag::savePreferences).delay);
}

}  // namespace vusk
