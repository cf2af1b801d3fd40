#include "helper_client/helper_names.h"

#include <openssl/rand.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <array>
#include <stdexcept>

#include "platform/folders.h"

namespace vusk {

QString helperNamePrefix(const QString& identifierWord) {
  QString out;
  for (QChar c : identifierWord.toLower()) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) out += c;
  }
  if (out.isEmpty() || !(out[0] >= u'a' && out[0] <= u'z')) return QStringLiteral("vusk");
  return out;
}

QString helperServiceName(const QString& prefix) {
  return prefix + QStringLiteral("HelperService");
}

QString helperPipePath(const QString& serviceName) {
  return QStringLiteral("\\\\.\\pipe\\ProtectedPrefix\\Administrators\\") + serviceName;
}

namespace {

bool isAsciiAlnum(char16_t u) {
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

bool isNameWhiteSpace(char16_t u) {
  return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f' || u == u'\v' ||
         (u >= 0x1C && u <= 0x1F) || u == 0x85 || u == 0xA0 || u == 0x1680 ||
         (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
         u == 0x3000;
}

bool isFileNameForbidden(char16_t u) {
  return u == u'/' || u == u'\\' || u == u':' || u == u'*' || u == u'?' || u == u'"' || u == u'<' ||
         u == u'>' || u == u'|';
}

}  // namespace

QString helperServiceExeName(const QString& displayName) {
  QString a, b;
  for (QChar c : displayName) {
    const char16_t u = c.unicode();
    if (isAsciiAlnum(u)) a += c;
    if (!isNameWhiteSpace(u) && !isFileNameForbidden(u)) b += c;
  }
  // A name with a blank counts as not plain even though both texts agree once the blank is
  // gone: only a display name made of Latin letters and digits alone names the executable.
  if (!a.isEmpty() && a == b && a == displayName) return a + QStringLiteral("HelperService");
  return QStringLiteral("VuskHelperService");
}

uint16_t legacyHelperPort(const QString& prefix) {
  if (prefix == QStringLiteral("vusk")) return 47890;
  uint32_t hash = 2166136261u;
  for (QChar c : prefix) {
    hash ^= c.unicode();
    hash *= 16777619u;
  }
  return static_cast<uint16_t>(47000 + hash % 800);
}

QString windowsHelperDataDirectory(const QString& programData, const QString& serviceName) {
  const QString base = programData.isEmpty() ? QStringLiteral("C:\\ProgramData") : programData;
  return base + u'\\' + serviceName;
}

QString newHelperAuthKey() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("secure random source unavailable");
  static constexpr char kHex[] = "0123456789abcdef";
  QString key;
  key.reserve(64);
  for (unsigned char b : bytes) {
    key += QChar(kHex[b >> 4]);
    key += QChar(kHex[b & 0xF]);
  }
  return key;
}

QString toBackslashes(QString path) { return path.replace(u'/', u'\\'); }

std::filesystem::path HelperLocations::coreExecutablePath() const {
  return clientDirectory / (std::string("VuskCore") + kExecutableSuffix);
}

std::filesystem::path HelperLocations::helperExecutablePath() const {
  return clientDirectory / (helperServiceExeName().toStdString() + kExecutableSuffix);
}

HelperLocations HelperLocations::current() {
  HelperLocations loc;
  const QString exe = QCoreApplication::applicationFilePath();
  loc.clientExecutable = exe.toStdString();
  loc.clientDirectory = QFileInfo(exe).absolutePath().toStdString();
  loc.appDataDirectory = platform::applicationSupportDir();
  loc.serviceName = helperServiceName();
  loc.pipePath = helperPipePath(loc.serviceName);
  // The helper resolves its folder from the same program-data folder, never from a variable
  // a caller could set.
  loc.helperDataDirectory = platform::programDataDir() / loc.serviceName.toStdString();
  return loc;
}

}  // namespace vusk
