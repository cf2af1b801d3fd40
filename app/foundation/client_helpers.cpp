/*
 * Matches a build setting against the built-in skin identifiers and reads the build number out of
 * a version text. That text comes from a replaceable source held in a function-local static, which
 * osBuildNumber calls anew on each request.
 */
#include "foundation/client_helpers.h"

#include <QStringList>
#include <QSysInfo>
#include <string>

namespace vusk {

std::string_view activeSkin(std::string_view buildTimeSkinId) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!buildTimeSkinId.empty() && blank(buildTimeSkinId.front()))
    buildTimeSkinId.remove_prefix(1);
  while (!buildTimeSkinId.empty() && blank(buildTimeSkinId.back()))
    buildTimeSkinId.remove_suffix(1);
  std::string wanted(buildTimeSkinId);
  for (char& c : wanted)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Returns the table's own view, not one into the local string, so the result stays valid after
  // the call.
  for (std::string_view id : kSkinIds)
    if (id == wanted) return id;
  return kClassicSkinId;
}

std::optional<int> buildNumberFromVersionText(const QString& versionText) {
  const QStringList parts = versionText.trimmed().split(u'.');
  if (parts.size() < 3) return std::nullopt;
  QString digits;
  for (QChar c : parts[2]) {
    if (!c.isDigit() || c.unicode() > 127) break;
    digits.append(c);
  }
  // At most nine digits, so toInt cannot overflow: 999999999 still fits an int.
  if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
  return digits.toInt();
}

namespace {
std::function<QString()>& versionSource() {
  static std::function<QString()> source = [] { return QSysInfo::kernelVersion(); };
  return source;
}
}  // namespace

void setOsVersionSource(std::function<QString()> source) {
  // An empty function restores the default source.
  versionSource() = source ? std::move(source) : [] { return QSysInfo::kernelVersion(); };
}

int osBuildNumber() {
  try {
    return buildNumberFromVersionText(versionSource()()).value_or(0);
  } catch (...) {
    return 0;
  }
}

}  // namespace vusk
