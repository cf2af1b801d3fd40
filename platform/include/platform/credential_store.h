#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vusk::platform {

// Result of a credential-store operation. `ok` false carries a system-style error code and text.
struct CredentialResult {
  bool ok = true;
  int code = 0;
  std::string message;
};

// Protected credential storage (read, write, delete by key). Values are opaque byte strings.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Value for key; none when absent. `error` (optional) receives a failure to read.
  virtual std::optional<std::string> read(const std::string& key,
                                          CredentialResult* error = nullptr) = 0;
  virtual CredentialResult write(const std::string& key, const std::string& value) = 0;
  virtual CredentialResult remove(const std::string& key) = 0;
};

// The store of this machine (under the platform root), shared by the process.
CredentialStore& credentialStore();

// The machine's store: every value AES-256-GCM encrypted (fresh nonce per write, the key name
// bound in as associated data) in "<dir>/store.json", the key in "<dir>/store.key" (0600, of its
// own), the folder 0700. Writes are atomic and locked against other processes. A damaged store
// or key file is set aside with a log line and the store starts empty; a single entry that
// fails to decrypt gives a read error (13) and leaves the other entries alone.
class FileCredentialStore : public CredentialStore {
 public:
  FileCredentialStore() = default;  // "<platform root>/Credentials", resolved at every call
  explicit FileCredentialStore(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::optional<std::string> read(const std::string& key,
                                  CredentialResult* error = nullptr) override;
  CredentialResult write(const std::string& key, const std::string& value) override;
  CredentialResult remove(const std::string& key) override;
  std::filesystem::path directory() const;

 private:
  std::filesystem::path dir_;
};

// An in-memory store for tests; failures can be forced per key.
class MemoryCredentialStore : public CredentialStore {
 public:
  std::optional<std::string> read(const std::string& key,
                                  CredentialResult* error = nullptr) override;
  CredentialResult write(const std::string& key, const std::string& value) override;
  CredentialResult remove(const std::string& key) override;
  // The next `times` reads (writes, removals) of `key` fail with the given code.
  void failReads(const std::string& key, int times, int code = 5);
  void failWrites(const std::string& key, int times, int code = 5);
  void failRemoves(const std::string& key, int times, int code = 5);

 private:
  struct State;
  std::shared_ptr<State> state_ = makeState();
  static std::shared_ptr<State> makeState();
};

}  // namespace vusk::platform
