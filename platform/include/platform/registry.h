#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace vusk::platform {

// The Windows registry, stood in by one JSON file per hive under the platform root
// ("<root>/Registry/HKCU.json", "HKLM.json"). Key paths use "\" separators and, like value
// names, compare without regard to ASCII letter case; the empty value name is the key's
// default value. Every operation takes an exclusive file lock, reads the hive, changes it
// and rewrites it atomically, so two processes writing different keys lose nothing.
// A hive file that cannot be parsed is set aside (logged) and the hive starts empty.
// Errors: 2 key or value missing, 1630 value of another type, 87 bad key path.
enum class RegHive { CurrentUser, LocalMachine };
enum class RegType : uint32_t {
  String = 1,
  Binary = 3,
  Dword = 4
};  // REG_SZ, REG_BINARY, REG_DWORD

struct RegValue {
  RegType type = RegType::String;
  std::string string;           // REG_SZ
  uint32_t dword = 0;           // REG_DWORD
  std::vector<uint8_t> binary;  // REG_BINARY

  static RegValue ofString(std::string s) { return {RegType::String, std::move(s), 0, {}}; }
  static RegValue ofDword(uint32_t v) { return {RegType::Dword, {}, v, {}}; }
  static RegValue ofBinary(std::vector<uint8_t> b) {
    return {RegType::Binary, {}, 0, std::move(b)};
  }
  bool operator==(const RegValue&) const = default;
};

class Registry {
 public:
  // Hives under "<platform root>/Registry", the root being resolved at every call.
  Registry() = default;
  // Hives in a folder of the caller's choosing.
  explicit Registry(std::filesystem::path dir) : dir_(std::move(dir)) {}

  Status createKey(RegHive hive, std::string_view key);  // with its missing parents
  bool keyExists(RegHive hive, std::string_view key) const;

  Result<RegValue> getValue(RegHive hive, std::string_view key, std::string_view name) const;
  Result<std::string> getString(RegHive hive, std::string_view key, std::string_view name) const;
  Result<uint32_t> getDword(RegHive hive, std::string_view key, std::string_view name) const;
  Result<std::vector<uint8_t>> getBinary(RegHive hive, std::string_view key,
                                         std::string_view name) const;

  // Writes the value, creating the key (and its parents) when missing.
  Status setValue(RegHive hive, std::string_view key, std::string_view name, const RegValue& v);
  Status setString(RegHive hive, std::string_view key, std::string_view name, std::string v) {
    return setValue(hive, key, name, RegValue::ofString(std::move(v)));
  }
  Status setDword(RegHive hive, std::string_view key, std::string_view name, uint32_t v) {
    return setValue(hive, key, name, RegValue::ofDword(v));
  }
  Status setBinary(RegHive hive, std::string_view key, std::string_view name,
                   std::vector<uint8_t> v) {
    return setValue(hive, key, name, RegValue::ofBinary(std::move(v)));
  }

  Status deleteValue(RegHive hive, std::string_view key, std::string_view name);
  Status deleteKey(RegHive hive, std::string_view key);  // the key and all its subkeys

  Result<std::vector<std::string>> subKeys(RegHive hive, std::string_view key) const;
  Result<std::vector<std::string>> valueNames(RegHive hive, std::string_view key) const;

  std::filesystem::path hiveFile(RegHive hive) const;

  // For tests that need a registry error: the next `times` operations of this object fail with
  // `code` (5 by default) and change nothing.
  void failNext(int times, int code = 5);

 private:
  std::filesystem::path dir() const;
  std::optional<Status> takeFailure() const;
  std::filesystem::path dir_;
  struct Faults;
  std::shared_ptr<Faults> faults_;
};

// The process-wide registry on the platform root.
Registry& registry();

// Well-known keys the system uses.
namespace regkeys {
inline constexpr const char* kSysProxyMarker = "Software\\VuskSysProxy";
inline constexpr const char* kInternetSettings =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
inline constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kStartupApprovedRun =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr const char* kClasses = "Software\\Classes";
inline constexpr const char* kPersonalize =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr const char* kCiPolicy = "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy";  // HKLM
}  // namespace regkeys

}  // namespace vusk::platform
