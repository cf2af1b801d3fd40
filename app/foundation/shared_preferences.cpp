#include "foundation/shared_preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdint>
#include <map>

#include "platform/files.h"
#include "platform/folders.h"

namespace vusk {

namespace fs = std::filesystem;

namespace {

QString typeName(const SharedPreferences::Value& v) {
  switch (v.index()) {
    case 0:
      return QStringLiteral("String");
    case 1:
      return QStringLiteral("Bool");
    case 2:
      return QStringLiteral("Int");
    default:
      return QStringLiteral("StringList");
  }
}

template <typename T>
std::optional<T> typed(const std::optional<SharedPreferences::Value>& v, const QString& key,
                       const char* wanted) {
  if (!v) return std::nullopt;
  if (const T* p = std::get_if<T>(&*v)) return *p;
  throw PreferenceTypeError(QStringLiteral("preference \"%1\" holds %2, not %3")
                                .arg(key, typeName(*v), QLatin1String(wanted))
                                .toStdString());
}

// The loaded instances, shared by the UI thread and the start-up's loader thread: every access
// holds the lock. A file is read outside it (a slow disk holds no other caller), and a load
// that began before forgetInstances is handed to its caller but not kept.
struct Instances {
  std::mutex mutex;
  std::map<fs::path, std::shared_ptr<SharedPreferences>> map;
  std::uint64_t generation = 0;
};
Instances& instances() {
  static Instances table;
  return table;
}

}  // namespace

fs::path defaultPreferencesFile() {
  return platform::applicationSupportDir() / "shared_preferences.json";
}

std::shared_ptr<SharedPreferences> SharedPreferences::load(const fs::path& file) {
  auto prefs = std::shared_ptr<SharedPreferences>(new SharedPreferences(file));
  QFile f(QString::fromStdString(file.string()));
  if (!f.exists()) return prefs;
  std::error_code ec;
  if (fs::is_directory(file, ec))
    throw PreferencesUnreadableError("cannot read " + file.string() + ": it is a folder");
  if (!f.open(QIODevice::ReadOnly)) {
    throw PreferencesUnreadableError("cannot read " + file.string() + ": " +
                                     f.errorString().toStdString());
  }
  const QByteArray bytes = f.readAll();
  if (bytes.trimmed().isEmpty()) return prefs;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError) {
    throw PreferencesFormatError(file.string() + ": not valid JSON at offset " +
                                 std::to_string(err.offset) + ": " +
                                 err.errorString().toStdString());
  }
  if (!doc.isObject()) throw PreferencesFormatError(file.string() + ": not a JSON object");
  const QJsonObject obj = doc.object();
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const QJsonValue v = it.value();
    const auto bad = [&](const char* what) {
      return PreferencesFormatError(file.string() + ": value of \"" + it.key().toStdString() +
                                    "\" is " + what);
    };
    if (v.isString()) {
      prefs->values_.insert(it.key(), v.toString());
    } else if (v.isBool()) {
      prefs->values_.insert(it.key(), v.toBool());
    } else if (v.isDouble()) {
      const double d = v.toDouble();
      if (std::floor(d) != d || std::abs(d) > 9.007199254740992e15) throw bad("not an integer");
      prefs->values_.insert(it.key(), static_cast<qint64>(d));
    } else if (v.isArray()) {
      QStringList list;
      for (const QJsonValue& e : v.toArray()) {
        if (!e.isString()) throw bad("a list with a non-text entry");
        list << e.toString();
      }
      prefs->values_.insert(it.key(), list);
    } else {
      throw bad("of an unsupported kind");
    }
  }
  return prefs;
}

std::shared_ptr<SharedPreferences> SharedPreferences::instanceFor(const fs::path& file) {
  Instances& table = instances();
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(table.mutex);
    auto it = table.map.find(file);
    if (it != table.map.end()) return it->second;
    generation = table.generation;
  }
  auto prefs = load(file);
  std::lock_guard lock(table.mutex);
  if (table.generation != generation) return prefs;
  // Another caller may have loaded the same file meanwhile: the first one kept is everyone's.
  return table.map.try_emplace(file, std::move(prefs)).first->second;
}

void SharedPreferences::forgetInstances() {
  Instances& table = instances();
  std::lock_guard lock(table.mutex);
  table.map.clear();
  ++table.generation;
}

bool SharedPreferences::contains(const QString& key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

QStringList SharedPreferences::keys() const {
  std::lock_guard lock(mutex_);
  return values_.keys();
}

std::optional<SharedPreferences::Value> SharedPreferences::value(const QString& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.constFind(key);
  if (it == values_.constEnd()) return std::nullopt;
  return *it;
}

std::optional<QString> SharedPreferences::getString(const QString& key) const {
  return typed<QString>(value(key), key, "String");
}
std::optional<bool> SharedPreferences::getBool(const QString& key) const {
  return typed<bool>(value(key), key, "Bool");
}
std::optional<qint64> SharedPreferences::getInt(const QString& key) const {
  return typed<qint64>(value(key), key, "Int");
}
std::optional<QStringList> SharedPreferences::getStringList(const QString& key) const {
  return typed<QStringList>(value(key), key, "StringList");
}

// A write that does not reach the file is taken back, so the map never claims what the file
// does not hold.
bool SharedPreferences::set(const QString& key, Value value) {
  bool written = false;
  bool failedBefore = false;
  {
    std::lock_guard lock(mutex_);
    failedBefore = lastWriteError_.has_value();
    const auto before = values_;
    values_.insert(key, std::move(value));
    written = persistLocked();
    if (!written) values_ = before;
  }
  report(written, failedBefore);
  return written;
}

bool SharedPreferences::remove(const QString& key) {
  bool written = false;
  bool failedBefore = false;
  {
    std::lock_guard lock(mutex_);
    failedBefore = lastWriteError_.has_value();
    const auto before = values_;
    if (values_.remove(key) == 0) return true;
    written = persistLocked();
    if (!written) values_ = before;
  }
  report(written, failedBefore);
  return written;
}

namespace {
struct ListenerSlot {
  std::mutex mutex;
  SharedPreferences::WriteOutcomeListener listener;
};
ListenerSlot& listenerSlot() {
  static ListenerSlot slot;
  return slot;
}
SharedPreferences::WriteOutcomeListener currentListener() {
  ListenerSlot& slot = listenerSlot();
  std::lock_guard lock(slot.mutex);
  return slot.listener;
}
}  // namespace

void SharedPreferences::setWriteOutcomeListener(WriteOutcomeListener listener) {
  ListenerSlot& slot = listenerSlot();
  std::lock_guard lock(slot.mutex);
  slot.listener = std::move(listener);
}

void SharedPreferences::reportRefusedWrite(const std::filesystem::path& file,
                                           const platform::Status& why) {
  if (const WriteOutcomeListener listener = currentListener()) listener(file, why);
}

void SharedPreferences::report(bool written, bool failedBefore) const {
  if (written && !failedBefore) return;
  const WriteOutcomeListener listener = currentListener();
  if (!listener) return;
  if (written) {
    listener(file_, std::nullopt);
  } else {
    listener(file_, lastWriteError());
  }
}

bool SharedPreferences::persistLocked() {
  QJsonObject obj;
  for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) {
    const Value& v = it.value();
    if (const auto* s = std::get_if<QString>(&v)) {
      obj.insert(it.key(), *s);
    } else if (const auto* b = std::get_if<bool>(&v)) {
      obj.insert(it.key(), *b);
    } else if (const auto* i = std::get_if<qint64>(&v)) {
      obj.insert(it.key(), *i);
    } else {
      obj.insert(it.key(), QJsonArray::fromStringList(std::get<QStringList>(v)));
    }
  }
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  // Written beside the target, flushed and renamed over it: a crash, a full disk or a refused
  // write leaves the old file whole. Owner-only: the file holds account data and subscription
  // addresses.
  const QByteArray bytes = QJsonDocument(obj).toJson(QJsonDocument::Compact);
  platform::Status written = platform::writeFileAtomically(
      file_, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), 0600);
  if (written) {
    lastWriteError_.reset();
    return true;
  }
  lastWriteError_ = std::move(written);
  return false;
}

std::optional<platform::Status> SharedPreferences::lastWriteError() const {
  std::lock_guard lock(mutex_);
  return lastWriteError_;
}

}  // namespace vusk
