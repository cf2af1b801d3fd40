/*
 * Turns configuration models into ordered maps through their toJson forms, derives cache file
 * names from a hash, sorts downloaded text into classes and merges an old profile's user state
 * into a new import. The functions share no state and can be called in any order.
 */
#include "core_config/conversions.h"

#include <QCryptographicHash>
#include <QString>

namespace vusk {

using namespace cfg;

ConfigValue dnsToJson(const Dns& dns) { return toJson(dns); }

ConfigValue dnsOverrideMap(const Dns& dns) {
  // The trip through JSON text leaves a map of plain values that shares nothing with the model's
  // own form.
  ConfigValue map = ConfigValue::parse(dnsToJson(dns).dump());
  map.erase("fallback");
  map.erase("fallback-filter");
  return map;
}

ConfigValue overrideRuleToJson(const OverrideRule& rule) { return toJson(rule); }
ConfigValue overrideDataToJson(const OverrideData& data) { return toJson(data); }

std::string providerCacheFileName(std::string_view url) {
  const QByteArray digest = QCryptographicHash::hash(
      QByteArray(url.data(), static_cast<qsizetype>(url.size())), QCryptographicHash::Sha256);
  return digest.toHex().toStdString();
}

// The order of the tests matters: markup is tried before JSON, and base64 last, over the whole
// text. White space passes as base64, so wrapped lines still match; "aGVsbG8=" has 8 units, fewer
// than 16, and is classed as text.
DownloadedTextClass classifyDownloadedText(std::string_view text) {
  // Characters are counted as UTF-16 units, as the text is shown and stored.
  const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
  if (t.isEmpty()) return DownloadedTextClass::empty;
  const QString head = t.left(512);
  const QString low = head.toLower();
  if (low.startsWith(QLatin1String("<!doctype")) || low.startsWith(QLatin1String("<html")) ||
      low.contains(QLatin1String("<body")))
    return DownloadedTextClass::html;
  if (head.startsWith(u'{') || head.startsWith(u'[')) return DownloadedTextClass::json;
  if (t.size() >= 16) {
    bool base64 = true;
    for (const QChar c : t) {
      const char16_t u = c.unicode();
      const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                      u == '+' || u == '/' || u == '=' || c.isSpace();
      if (!ok) {
        base64 = false;
        break;
      }
    }
    if (base64) return DownloadedTextClass::base64;
  }
  return DownloadedTextClass::text;
}

Profile carryOverProfileState(const Profile& newProfile, const std::optional<Profile>& oldProfile) {
  if (!oldProfile) return newProfile;
  const Profile& old = *oldProfile;
  Profile out = newProfile;
  // These four fill gaps: a value the new import brings wins over the old one.
  if (out.selectedMap.empty()) out.selectedMap = old.selectedMap;
  if (out.unfoldSet.empty()) out.unfoldSet = old.unfoldSet;
  if (out.overrideData == OverrideData{}) out.overrideData = old.overrideData;
  if (!out.currentGroupName) out.currentGroupName = old.currentGroupName;
  // The update settings come from the old profile even when the new one differs.
  out.autoUpdate = old.autoUpdate;
  out.autoUpdateDuration = old.autoUpdateDuration;
  out.isUpdating = false;
  return out;
}

}  // namespace vusk
