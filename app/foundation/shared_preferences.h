#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <variant>

#include "platform/error.h"

namespace vusk {

// The file is not JSON of the expected shape (one object of texts, booleans, integers and lists
// of texts). The shell's start-up recovery keeps such a file aside and starts empty.
struct PreferencesFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The path cannot be read as a file at all (it is a folder, or reading is refused). The
// start-up recovery treats it like a damaged file.
struct PreferencesUnreadableError : PreferencesFormatError {
  using PreferencesFormatError::PreferencesFormatError;
};

// A typed read found a value of another type under the key.
struct PreferenceTypeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The platform preference instance: a typed key-value map in memory, mirrored into one JSON
// file. Every write updates the map at once and then replaces the file atomically (a flushed
// temporary file renamed over it, owner read/write only); writes are serialised, so the file
// always holds one complete map. A write the disk refuses is taken back and the file kept.
class SharedPreferences {
 public:
  using Value = std::variant<QString, bool, qint64, QStringList>;

  // Loads the file (a missing or empty file gives an empty map). Throws PreferencesFormatError
  // (PreferencesUnreadableError for a folder or a file that cannot be opened).
  static std::shared_ptr<SharedPreferences> load(const std::filesystem::path& file);
  // The instance for the file, loaded once per process; a failed load is tried again next time.
  static std::shared_ptr<SharedPreferences> instanceFor(const std::filesystem::path& file);
  // Forgets the loaded instances (tests, and the shell after it has purged a corrupt file).
  static void forgetInstances();

  // Told of every write the disk refused (with the file and why), and of the first write that
  // reached the file again after one (none for the reason). Called on the writer's thread,
  // outside the instance's lock.
  using WriteOutcomeListener =
      std::function<void(const std::filesystem::path& file, const std::optional<platform::Status>&)>;
  static void setWriteOutcomeListener(WriteOutcomeListener listener);
  // Another file of the data folder whose write the disk refused (the core's running
  // configuration): told to the same listener, so that a full disk is said to the user once,
  // whichever write met it first.
  static void reportRefusedWrite(const std::filesystem::path& file, const platform::Status& why);

  const std::filesystem::path& file() const { return file_; }

  bool contains(const QString& key) const;
  QStringList keys() const;
  std::optional<Value> value(const QString& key) const;

  // Typed reads: none when missing; PreferenceTypeError for another type.
  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;

  // Typed writes: true when the value reached the file.
  bool setString(const QString& key, const QString& value) { return set(key, value); }
  bool setBool(const QString& key, bool value) { return set(key, value); }
  bool setInt(const QString& key, qint64 value) { return set(key, value); }
  bool setStringList(const QString& key, const QStringList& value) { return set(key, value); }
  bool remove(const QString& key);
  // Why the last write did not reach the file; none after a write that did.
  std::optional<platform::Status> lastWriteError() const;

 private:
  explicit SharedPreferences(std::filesystem::path file) : file_(std::move(file)) {}
  bool set(const QString& key, Value value);
  bool persistLocked();
  // Tells the listener of a refused write, or of the first good one after a refusal.
  void report(bool written, bool failedBefore) const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  QMap<QString, Value> values_;
  std::optional<platform::Status> lastWriteError_;
};

// The default file: "shared_preferences.json" in the application-support folder.
std::filesystem::path defaultPreferencesFile();

}  // namespace vusk
