#pragma once

// The panel-domain allow-list, the address checks and the small readers the remote
// configuration is read with. All pure functions of their input except panelDomainAllowList(),
// which is built once from the build-time setting. None of them fails on bad input.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "models/node_line.h"

namespace vusk::board {

using Json = nlohmann::ordered_json;

// --- the allow-list ---
// Splits on ",", trims, lower-cases, drops empties and repeats (first appearance kept).
QStringList buildPanelDomainAllowList(const QString& setting);
// Built once from VUSK_ALLOWED_DOMAINS; empty (the default) lets every address through.
const QStringList& panelDomainAllowList();
void resetPanelDomainAllowListForTest();
QStringList filterByPanelDomainAllowList(const QStringList& addresses,
                                         const QStringList& allowList = panelDomainAllowList());
bool panelDomainAllowed(const QString& address,
                        const QStringList& allowList = panelDomainAllowList());
bool hostMatchesAllowList(const QString& host, const QStringList& allowList);

// --- address checks ---
bool isIpLikeHost(const QString& host);
std::optional<QString> hostOfUrlText(const QString& text);
// Each non-null value's text form, split on blanks, commas and semicolons (also full-width),
// trimmed, kept when isValidPanelHost, each once, in order.
QStringList normalizePanelDomains(const std::vector<Json>& values);
QStringList normalizePanelDomains(const QStringList& values);
bool isValidPanelHost(const QString& text);

// --- value readers ---
bool parseFlag(const Json& value, bool defaultValue = true);
bool lenientBool(const Json& value);
QString textOf(const Json& value);
Json jsonObjectOf(const Json& value);  // a copy of an object, else {}
// The value's text form without surrounding white space.
QString trimmedTextOf(const Json& value);

Json nodeLineToJson(const NodeLine& line);

std::vector<NodeLine> parseNodeLines(const Json& value);  // at most 20, distinct hosts
std::optional<NodeLine> parseNodeLine(const Json& item);
bool isValidNodeHost(const QString& host);
bool isIpLiteral(const QString& text);
QStringList parseNodeLineKeep(const Json& value);      // at most 20
QStringList parseSubscribeOrigins(const Json& value);  // at most 4
std::optional<QString> normalizeSubscribeOrigin(const QString& text);

// Trimmed, without U+00AD, U+200B..U+200F, U+2060 and U+FEFF.
QString stripInvisibleCharacters(const QString& text);
// Byte i XOR the key's UTF-16 unit at i mod length. Throws std::invalid_argument for an empty key.
std::vector<int> xorWithKeyText(const QByteArray& bytes, const QString& key);

// Texts of JSON values.
inline QString qstr(const std::string& s) { return QString::fromStdString(s); }
inline std::string sstr(const QString& s) { return s.toStdString(); }

}  // namespace vusk::board
