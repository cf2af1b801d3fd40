#include "models/remote_config.h"

namespace vusk {

namespace {

const Json* member(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

template <class V>
void readKey(const Json& j, const char* key, V& out, const std::string& path) {
  if (const Json* v = member(j, key)) {
    try {
      jsonRead(*v, out, {});
    } catch (const JsonReadError& e) {
      throw JsonReadError(path + key + (e.path().empty() ? "" : "." + e.path()), e.reason());
    }
  }
}

const Json& objectOrEmpty(const Json& j, const char* key, const std::string& path) {
  static const Json kEmpty = Json::object();
  const Json* v = member(j, key);
  if (!v) return kEmpty;
  if (!v->is_object()) throw JsonReadError(path + key, "expected an object");
  return *v;
}

RemoteConfigSettings readRemoteConfig(const Json& j) {
  RemoteConfigSettings s;
  if (const Json* sources = member(j, "sources")) {
    if (!sources->is_array()) throw JsonReadError("remote_config.sources", "expected a list");
    for (std::size_t i = 0; i < sources->size(); ++i) {
      const Json& e = (*sources)[i];
      const std::string path = "remote_config.sources[" + std::to_string(i) + "].";
      if (!e.is_object()) throw JsonReadError(path, "expected an object");
      RemoteConfigSource src;
      readKey(e, "name", src.name, path);
      if (src.name.empty()) src.name = "source_" + std::to_string(i);
      readKey(e, "url", src.url, path);
      if (member(e, "headers")) {
        TextMap<std::string> headers;
        readKey(e, "headers", headers, path);
        src.headers = headers;
      }
      if (member(e, "timeout_seconds")) {
        std::int64_t seconds = 0;
        readKey(e, "timeout_seconds", seconds, path);
        src.timeout = std::chrono::seconds(seconds);
      }
      s.sources.push_back(std::move(src));
    }
  }
  readKey(j, "max_retries", s.maxRetries, "remote_config.");
  std::int64_t seconds = s.timeout.count();
  readKey(j, "timeout_seconds", seconds, "remote_config.");
  s.timeout = std::chrono::seconds(seconds);
  seconds = s.retryDelay.count();
  readKey(j, "retry_delay_seconds", seconds, "remote_config.");
  s.retryDelay = std::chrono::seconds(seconds);
  return s;
}

}  // namespace

std::string RemoteConfigSource::textForm(const RemoteConfigSource& s) {
  return "RemoteConfigSource(name: " + s.name + ", url: " + maskUrlForText(s.url) + ")";
}

ConfigSettings configSettingsFromJson(const Json& json) {
  if (!json.is_object()) detail::throwKind("an object", json);
  ConfigSettings s;
  if (member(json, "panel_type"))
    readKey(json, "panel_type", s.provider, "");
  else
    readKey(json, "provider", s.provider, "");
  readKey(json, "api_prefix", s.apiPrefix, "");
  s.remoteConfig = readRemoteConfig(objectOrEmpty(json, "remote_config", ""));
  const Json& sub = objectOrEmpty(json, "subscription", "");
  readKey(sub, "prefer_encrypt", s.subscription.preferEncrypt, "subscription.");
  const Json& log = objectOrEmpty(json, "log", "");
  readKey(log, "enabled", s.log.enabled, "log.");
  readKey(log, "level", s.log.level, "log.");
  readKey(log, "prefix", s.log.prefix, "log.");
  return s;
}

Json configSettingsToJson(const ConfigSettings& s) {
  Json sources = Json::array();
  for (const auto& src : s.remoteConfig.sources) {
    Json e = Json::object();
    e["name"] = src.name;
    e["url"] = src.url;
    if (src.headers) e["headers"] = jsonWrite(*src.headers, {});
    if (src.timeout) e["timeoutSeconds"] = src.timeout->count();
    sources.push_back(e);
  }
  Json remote = Json::object();
  remote["sources"] = sources;
  remote["maxRetries"] = s.remoteConfig.maxRetries;
  remote["timeoutSeconds"] = s.remoteConfig.timeout.count();
  remote["retryDelaySeconds"] = s.remoteConfig.retryDelay.count();
  Json out = Json::object();
  out["currentProvider"] = s.provider;
  out["apiPrefix"] = s.apiPrefix;
  out["remoteConfig"] = remote;
  out["subscription"] = Json{{"preferEncrypt", s.subscription.preferEncrypt}};
  Json log = Json::object();
  log["enabled"] = s.log.enabled;
  log["level"] = s.log.level;
  log["prefix"] = s.log.prefix;
  out["log"] = log;
  return out;
}

std::string toString(const SubscriptionSettings& s) {
  const std::string v = s.preferEncrypt ? "true" : "false";
  return "SubscriptionSettings(preferEncrypt: " + v + ", enableRace: " + v + ")";
}

std::string toString(const ConfigSettings& s) {
  return "ConfigSettings(provider: " + s.provider + ", apiPrefix: " + s.apiPrefix +
         ", subscription: " + toString(s.subscription) + ")";
}

bool operator==(const RemoteConfigSource& a, const RemoteConfigSource& b) {
  return a.name == b.name && a.url == b.url && deepEqual(a.headers, b.headers) &&
         a.timeout == b.timeout;
}
bool operator==(const RemoteConfigSettings& a, const RemoteConfigSettings& b) {
  return a.sources == b.sources && a.maxRetries == b.maxRetries && a.timeout == b.timeout &&
         a.retryDelay == b.retryDelay;
}
bool operator==(const SubscriptionSettings& a, const SubscriptionSettings& b) {
  return a.preferEncrypt == b.preferEncrypt;
}
bool operator==(const LogSettings& a, const LogSettings& b) {
  return a.enabled == b.enabled && a.level == b.level && a.prefix == b.prefix;
}
bool operator==(const ConfigSettings& a, const ConfigSettings& b) {
  return a.provider == b.provider && a.apiPrefix == b.apiPrefix &&
         a.remoteConfig == b.remoteConfig && a.subscription == b.subscription && a.log == b.log;
}

BoardException::BoardException(std::string code, std::string message)
    : std::runtime_error(code + ": " + message),
      code_(std::move(code)),
      message_(std::move(message)) {}

std::size_t BoardException::hash() const {
  return detail::hashCombine(std::hash<std::string>{}(code_), std::hash<std::string>{}(message_));
}

BoardParseException::BoardParseException(std::string code, std::string message,
                                         std::string dataType)
    : BoardException(std::move(code), std::move(message)), dataType_(std::move(dataType)) {}

std::string BoardParseException::toString() const {
  return "BoardParseException(" + code() + ": " + message() + ")\n  DataType: " + dataType_;
}

BoardStorageException::BoardStorageException(std::string code, std::string message,
                                             std::string operation, std::string key)
    : BoardException(std::move(code), std::move(message)),
      operation_(std::move(operation)),
      key_(std::move(key)) {}

std::string BoardStorageException::toString() const {
  return "BoardStorageException(" + code() + ": " + message() + ")\n  Operation: " + operation_ +
         "\n  Key: " + key_;
}

std::string BoardConfigException::toString() const {
  return "BoardConfigException(" + code() + ": " + message() + ")";
}

namespace {
std::string pipeReason(int code) {
  switch (code) {
    case 2:
      return "not_found";
    case 5:
      return "access_denied";
    case 231:
      return "busy";
    default:
      return "win32_" + std::to_string(code);
  }
}
}  // namespace

PipeWorkerError::PipeWorkerError(std::string stage, int code)
    : TextFormError("pipe_" + stage + "_" + pipeReason(code)),
      stage_(std::move(stage)),
      code_(code) {}

}  // namespace vusk
