#include "platform/registry.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/folders.h"

namespace vusk::platform {
namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

constexpr const char* kFormat = "vusk-registry-1";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool iequals(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// "\Software\\X\" -> "Software\X"; none for a path with an empty component inside.
std::optional<std::string> normalizeKey(std::string_view key) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : key) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  std::string out;
  for (auto& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  if (out.empty() || out.size() > 255 * 4) return std::nullopt;
  return out;
}

std::string hex(const std::vector<uint8_t>& b) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (uint8_t v : b) {
    s.push_back(kHex[v >> 4]);
    s.push_back(kHex[v & 15]);
  }
  return s;
}

std::optional<std::vector<uint8_t>> unhex(const std::string& s) {
  if (s.size() % 2) return std::nullopt;
  std::vector<uint8_t> out;
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < s.size(); i += 2) {
    int h = val(s[i]), l = val(s[i + 1]);
    if (h < 0 || l < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(h * 16 + l));
  }
  return out;
}

ordered_json toJson(const RegValue& v) {
  switch (v.type) {
    case RegType::String:
      return {{"type", "REG_SZ"}, {"data", v.string}};
    case RegType::Dword:
      return {{"type", "REG_DWORD"}, {"data", v.dword}};
    case RegType::Binary:
      return {{"type", "REG_BINARY"}, {"data", hex(v.binary)}};
  }
  return {};
}

std::optional<RegValue> fromJson(const ordered_json& j) {
  if (!j.is_object() || !j.contains("type") || !j.contains("data")) return std::nullopt;
  const auto& t = j["type"];
  const auto& d = j["data"];
  if (t == "REG_SZ" && d.is_string()) return RegValue::ofString(d.get<std::string>());
  if (t == "REG_DWORD" && d.is_number_unsigned() && d.get<uint64_t>() <= 0xFFFFFFFFull)
    return RegValue::ofDword(static_cast<uint32_t>(d.get<uint64_t>()));
  if (t == "REG_BINARY" && d.is_string()) {
    auto b = unhex(d.get<std::string>());
    if (b) return RegValue::ofBinary(*b);
  }
  return std::nullopt;
}

// Keys are stored flat: "keys": { "<path as first written>": { "<value name>": value } }.
struct Hive {
  ordered_json keys = ordered_json::object();

  ordered_json* find(const std::string& key) {
    for (auto it = keys.begin(); it != keys.end(); ++it)
      if (iequals(it.key(), key)) return &it.value();
    return nullptr;
  }
  void create(const std::string& key) {
    // every ancestor exists as a key of its own
    size_t pos = 0;
    for (;;) {
      pos = key.find('\\', pos);
      std::string prefix = pos == std::string::npos ? key : key.substr(0, pos);
      if (!find(prefix)) keys[prefix] = ordered_json::object();
      if (pos == std::string::npos) break;
      ++pos;
    }
  }
};

bool validHive(const ordered_json& doc) {
  if (!doc.is_object() || doc.value("format", "") != kFormat) return false;
  if (!doc.contains("keys") || !doc["keys"].is_object()) return false;
  for (auto& [k, values] : doc["keys"].items()) {
    if (!values.is_object()) return false;
    for (auto& [n, v] : values.items())
      if (!fromJson(v)) return false;
  }
  return true;
}

// Runs `fn` on the hive under the hive's lock; writes the hive back when `fn` says so.
Status withHive(const fs::path& file, const std::function<bool(Hive&)>& fn) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path lockPath = file;
  lockPath += ".lock";
  FileLock lock(lockPath);
  if (!lock.held()) return lock.status();
  Hive hive;
  Status readErr;
  if (auto text = readWholeFile(file, &readErr)) {
    if (!text->empty()) {
      ordered_json doc = ordered_json::parse(*text, nullptr, false);
      if (doc.is_discarded() || !validHive(doc)) {
        setFileAside(file, "registry", "hive file is unreadable");
      } else {
        hive.keys = doc["keys"];
      }
    }
  } else if (readErr.code != win32::kFileNotFound) {
    return readErr;
  }
  if (!fn(hive)) return {};
  ordered_json doc = {{"format", kFormat}, {"keys", hive.keys}};
  return writeFileAtomically(file, doc.dump(1) + "\n", 0600);
}

}  // namespace

struct Registry::Faults {
  std::mutex mutex;
  int times = 0;
  int code = 5;
};

void Registry::failNext(int times, int code) {
  if (!faults_) faults_ = std::make_shared<Faults>();
  std::lock_guard lock(faults_->mutex);
  faults_->times = times;
  faults_->code = code;
}

std::optional<Status> Registry::takeFailure() const {
  if (!faults_) return std::nullopt;
  std::lock_guard lock(faults_->mutex);
  if (faults_->times <= 0) return std::nullopt;
  --faults_->times;
  return Status::error(faults_->code);
}

fs::path Registry::dir() const { return dir_.empty() ? platformRoot() / "Registry" : dir_; }

fs::path Registry::hiveFile(RegHive hive) const {
  return dir() / (hive == RegHive::CurrentUser ? "HKCU.json" : "HKLM.json");
}

Status Registry::createKey(RegHive hive, std::string_view key) {
  auto k = normalizeKey(key);
  if (!k) return Status::error(win32::kInvalidParameter);
  if (auto f = takeFailure()) return *f;
  return withHive(hiveFile(hive), [&](Hive& h) {
    if (h.find(*k)) return false;
    h.create(*k);
    return true;
  });
}

bool Registry::keyExists(RegHive hive, std::string_view key) const {
  auto k = normalizeKey(key);
  if (!k || takeFailure()) return false;
  bool found = false;
  withHive(hiveFile(hive), [&](Hive& h) {
    found = h.find(*k) != nullptr;
    return false;
  });
  return found;
}

Result<RegValue> Registry::getValue(RegHive hive, std::string_view key,
                                    std::string_view name) const {
  auto k = normalizeKey(key);
  if (!k) return Status::error(win32::kInvalidParameter);
  if (auto f = takeFailure()) return *f;
  std::optional<RegValue> out;
  Status st = withHive(hiveFile(hive), [&](Hive& h) {
    if (auto* values = h.find(*k)) {
      for (auto& [n, v] : values->items())
        if (iequals(n, name)) out = fromJson(v);
    }
    return false;
  });
  if (!st.ok()) return st;
  if (!out) return Status::error(win32::kFileNotFound);
  return *out;
}

Result<std::string> Registry::getString(RegHive hive, std::string_view key,
                                        std::string_view name) const {
  auto v = getValue(hive, key, name);
  if (!v) return v.status;
  if (v->type != RegType::String) return Status::error(win32::kUnsupportedType);
  return v->string;
}

Result<uint32_t> Registry::getDword(RegHive hive, std::string_view key,
                                    std::string_view name) const {
  auto v = getValue(hive, key, name);
  if (!v) return v.status;
  if (v->type != RegType::Dword) return Status::error(win32::kUnsupportedType);
  return v->dword;
}

Result<std::vector<uint8_t>> Registry::getBinary(RegHive hive, std::string_view key,
                                                 std::string_view name) const {
  auto v = getValue(hive, key, name);
  if (!v) return v.status;
  if (v->type != RegType::Binary) return Status::error(win32::kUnsupportedType);
  return v->binary;
}

Status Registry::setValue(RegHive hive, std::string_view key, std::string_view name,
                          const RegValue& value) {
  auto k = normalizeKey(key);
  if (!k) return Status::error(win32::kInvalidParameter);
  if (auto f = takeFailure()) return *f;
  return withHive(hiveFile(hive), [&](Hive& h) {
    h.create(*k);
    auto* values = h.find(*k);
    for (auto& [n, v] : values->items()) {
      if (iequals(n, name)) {
        v = toJson(value);
        return true;
      }
    }
    (*values)[std::string(name)] = toJson(value);
    return true;
  });
}

Status Registry::deleteValue(RegHive hive, std::string_view key, std::string_view name) {
  auto k = normalizeKey(key);
  if (!k) return Status::error(win32::kInvalidParameter);
  if (auto f = takeFailure()) return *f;
  bool found = false;
  Status st = withHive(hiveFile(hive), [&](Hive& h) {
    auto* values = h.find(*k);
    if (!values) return false;
    for (auto it = values->begin(); it != values->end(); ++it) {
      if (iequals(it.key(), name)) {
        values->erase(it);
        found = true;
        return true;
      }
    }
    return false;
  });
  if (!st.ok()) return st;
  return found ? Status{} : Status::error(win32::kFileNotFound);
}

Status Registry::deleteKey(RegHive hive, std::string_view key) {
  auto k = normalizeKey(key);
  if (!k) return Status::error(win32::kInvalidParameter);
  if (auto f = takeFailure()) return *f;
  bool found = false;
  const std::string prefix = lower(*k) + "\\";
  Status st = withHive(hiveFile(hive), [&](Hive& h) {
    ordered_json kept = ordered_json::object();
    for (auto& [name, values] : h.keys.items()) {
      const std::string l = lower(name);
      if (l == lower(*k) || l.rfind(prefix, 0) == 0)
        found = true;
      else
        kept[name] = values;
    }
    h.keys = kept;
    return found;
  });
  if (!st.ok()) return st;
  return found ? Status{} : Status::error(win32::kFileNotFound);
}

Result<std::vector<std::string>> Registry::subKeys(RegHive hive, std::string_view key) const {
  auto k = normalizeKey(key);
  if (!k) return Status::error(win32::kInvalidParameter);
  if (auto f = takeFailure()) return *f;
  std::vector<std::string> out;
  bool found = false;
  const std::string prefix = lower(*k) + "\\";
  Status st = withHive(hiveFile(hive), [&](Hive& h) {
    found = h.find(*k) != nullptr;
    for (auto& [name, values] : h.keys.items()) {
      if (lower(name).rfind(prefix, 0) != 0) continue;
      std::string rest = name.substr(prefix.size());
      if (rest.find('\\') == std::string::npos) out.push_back(rest);
    }
    return false;
  });
  if (!st.ok()) return st;
  if (!found) return Status::error(win32::kFileNotFound);
  return out;
}

Result<std::vector<std::string>> Registry::valueNames(RegHive hive, std::string_view key) const {
  auto k = normalizeKey(key);
  if (!k) return Status::error(win32::kInvalidParameter);
  if (auto f = takeFailure()) return *f;
  std::optional<std::vector<std::string>> out;
  Status st = withHive(hiveFile(hive), [&](Hive& h) {
    if (auto* values = h.find(*k)) {
      out.emplace();
      for (auto& [n, v] : values->items()) out->push_back(n);
    }
    return false;
  });
  if (!st.ok()) return st;
  if (!out) return Status::error(win32::kFileNotFound);
  return *out;
}

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace vusk::platform
