#pragma once

// Protection of secret values kept in the app's own stored documents (subscription URLs,
// account tokens, backup passwords).
//
// Values are sealed with AES-128-GCM under a key derived from the per-installation key that
// lives in the protected credential storage, and carry the marker "gcm1:" (a colon never occurs
// in Base64, so a sealed value can never be mistaken for the older form). Reading never fails:
// values in the older form (Base64 of the text XORed with the build key) and plain values are
// still read, and a value that cannot be opened is read back unchanged. When no key can be had
// from the credential storage, values are written in the older form so nothing becomes
// unreadable on the next start.

#include <memory>
#include <string>
#include <string_view>

namespace vusk::platform {
class CredentialStore;
}

namespace vusk {

// The two directions of the protection, as seen by a record reader or writer.
class StoredValueCipher {
 public:
  virtual ~StoredValueCipher() = default;
  virtual std::string protect(std::string_view text) const = 0;
  virtual std::string unprotect(std::string_view text) const = 0;
};

// The identity: used where a document is encoded for anything but storage.
class PlainStoredValues final : public StoredValueCipher {
 public:
  std::string protect(std::string_view text) const override { return std::string(text); }
  std::string unprotect(std::string_view text) const override { return std::string(text); }
};

class StoredValueProtection final : public StoredValueCipher {
 public:
  // Credential-store entry of the per-installation key (16 bytes, standard Base64). The profile
  // files use the same entry, so there is one key per installation.
  static constexpr std::string_view kKeyEntry = "vusk_profile_file_key_v3";
  static constexpr std::string_view kMarker = "gcm1:";

  // No installation key: protect() writes the older form under `buildKey` (unchanged when empty).
  explicit StoredValueProtection(std::string buildKey = {});
  // With the 16-byte installation key (any other length counts as no key).
  StoredValueProtection(std::string installationKey, std::string buildKey);

  // Reads the installation key from `store`, creating it (16 random bytes) when the entry is
  // missing. A read failure or a damaged entry is left untouched and gives no key; a failed
  // write of a new key gives no key too (a key that is lost at exit would strand values).
  // Never throws.
  static StoredValueProtection load(platform::CredentialStore& store, std::string buildKey = {});

  bool hasKey() const { return !sealKey_.empty(); }

  std::string protect(std::string_view text) const override;
  std::string unprotect(std::string_view text) const override;

  // The older XOR form with the build key, both directions (as stored by earlier versions).
  std::string legacyScramble(std::string_view text) const;
  // Decoded text, or the input unchanged when it is not a legacy value under the build key.
  std::string legacyDecode(std::string_view text) const;

 private:
  std::string sealKey_;  // derived from the installation key; empty when there is none
  std::string buildKey_;
};

// The process-wide protection. Start-up installs the loaded one before the settings document
// is read; until then values are written and read in the older form without a build key
// (that is, unchanged).
void installStoredValueProtection(std::shared_ptr<const StoredValueProtection> protection);
std::shared_ptr<const StoredValueProtection> storedValueProtection();

// The historic entry points; both go through the process-wide protection.
std::string scrambleWithBuildKey(std::string_view text);
std::string decodeObfuscatedValue(std::string_view value);

}  // namespace vusk
