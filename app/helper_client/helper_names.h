#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>

namespace vusk {

#ifdef _WIN32
inline constexpr const char* kExecutableSuffix = ".exe";
#else
inline constexpr const char* kExecutableSuffix = "";
#endif

// The names and places every part that deals with the core or the helper service derives
// from two build-time names: the client identifier word and the display name.

inline constexpr const char16_t* kClientIdentifierWord = u"TolviClient";
// The display name of this build: its Chinese form, a blank and the Latin form.
inline constexpr const char16_t* kClientDisplayName = u"托维 Tolvi";

// "tolviclient" for this build; "vusk" when the lower-cased word keeps no letter or digit or
// begins with a digit.
QString helperNamePrefix(const QString& identifierWord = QString::fromUtf16(kClientIdentifierWord));
// prefix + "HelperService".
QString helperServiceName(const QString& prefix = helperNamePrefix());
// "\\.\pipe\ProtectedPrefix\Administrators\" + service name.
QString helperPipePath(const QString& serviceName = helperServiceName());
// "<A>HelperService" when the display name is plain Latin letters and digits, else
// "VuskHelperService".
QString helperServiceExeName(const QString& displayName = QString::fromUtf16(kClientDisplayName));
// 47890 for the prefix "vusk", else 47000 + FNV-1a(prefix) % 800.
uint16_t legacyHelperPort(const QString& prefix = helperNamePrefix());
// The Windows form of the helper's data folder: ProgramData (or "C:\ProgramData") + "\" + name.
QString windowsHelperDataDirectory(const QString& programData, const QString& serviceName);

// 32 bytes of the system's secure random source as 64 lowercase hexadecimal digits.
QString newHelperAuthKey();

// "/" turned into "\", for every path handed to PowerShell or to the helper on Windows.
QString toBackslashes(QString path);

// The places on this machine, resolved through the platform layer.
struct HelperLocations {
  std::filesystem::path clientDirectory;  // the running client executable's folder
  std::filesystem::path clientExecutable;
  std::filesystem::path appDataDirectory;  // also the core's home
  std::filesystem::path helperDataDirectory;
  QString serviceName;
  QString pipePath;

  // "VuskCore.exe" beside the client (the suffix only where executables carry one).
  std::filesystem::path coreExecutablePath() const;
  // The helper executable beside the client.
  std::filesystem::path helperExecutablePath() const;
  std::filesystem::path helperAuthFilePath() const { return appDataDirectory / ".helper_auth"; }
  std::filesystem::path installKeyFilePath() const {
    return appDataDirectory / ".helper_auth_install";
  }
  // The key copy inside the helper's data folder.
  std::filesystem::path helperKeyCopyPath() const { return helperDataDirectory / "helper.auth"; }

  // This process's locations: the executable's folder, the platform's application-support
  // and program-data folders.
  static HelperLocations current();
};

}  // namespace vusk
