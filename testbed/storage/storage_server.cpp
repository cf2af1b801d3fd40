#include "testbed/storage/storage_server.h"

#include "testbed/http/cipher.h"

namespace vusk::testbed {

using nlohmann::json;

StorageServer::StorageServer(std::string xorKey, std::shared_ptr<TestCa> ca)
    : HttpStandIn(std::move(ca)), xorKey_(std::move(xorKey)) {}

StorageServer::~StorageServer() { stop(); }

void StorageServer::putPlain(const std::string& key, const json& document) {
  putRaw(key, document.dump(2), "application/json");
}

void StorageServer::putEnciphered(const std::string& key, const json& document) {
  putRaw(key, encipherDocument(document.dump(), xorKey_), "application/octet-stream");
}

void StorageServer::putRaw(const std::string& key, const std::string& body,
                           const std::string& contentType) {
  std::lock_guard lock(mutex_);
  objects_[key] = Object{body, contentType};
}

void StorageServer::putEmpty(const std::string& key) { putRaw(key, "", "application/json"); }

void StorageServer::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  objects_.erase(key);
}

void StorageServer::setDelay(const std::string& key, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  if (delay.count() <= 0) {
    delays_.erase(key);
  } else {
    delays_[key] = delay;
  }
}

json StorageServer::remoteConfig(const std::string& panelType,
                                 const std::vector<std::string>& panelUrls, const json& extra,
                                 const std::string& apiPrefix) {
  json entries = json::array();
  for (const auto& u : panelUrls) entries.push_back({{"url", u}, {"description", u}});
  json doc = {{"panelType", panelType},
              {"panels", {{panelType, entries}}},
              {"api_prefix", apiPrefix},
              {"metadata",
               {{"sources", json::array({"testbed"})},
                {"lastUpdated", "2026-01-01T00:00:00Z"},
                {"version", "1.0.0"}}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
  return doc;
}

json StorageServer::legacyDomains(const std::vector<std::string>& domains,
                                  const std::string& panelType, const json& extra) {
  json doc = {{"domains", domains}, {"panel_type", panelType}};
  for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
  return doc;
}

json StorageServer::legacyPanelUrls(const std::vector<std::string>& urls, const json& extra) {
  json doc = {{"panel_urls", urls}};
  for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
  return doc;
}

std::vector<std::pair<std::string, std::string>> StorageServer::clientSettings(
    const std::string& storageUrl, const std::string& panelUrl, const std::string& panelType,
    const std::string& apiPrefix, const std::string& xorKey) {
  return {{"VUSK_XOR_KEY", xorKey},
          {"VUSK_PANEL_URL", panelUrl},
          {"VUSK_PANEL_TYPE", panelType},
          {"VUSK_PANEL_API_PREFIX", apiPrefix},
          {"VUSK_REMOTE_CONFIG_URL", storageUrl + "/vusk/config.json"},
          {"VUSK_REMOTE_CONFIG_URLS",
           storageUrl + "/vusk/config.json," + storageUrl + "/vusk/config.enc"}};
}

std::string StorageServer::noSuchKeyXml(const std::string& key) {
  std::string k = key.empty() || key.front() != '/' ? key : key.substr(1);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Error><Code>NoSuchKey</Code><Message>The specified key does not exist.</Message>"
         "<Key>" +
         k + "</Key><RequestId>0000000000000000</RequestId></Error>";
}

HttpStandIn::Answer StorageServer::handle(const Incoming& in) {
  const std::string& key = in.log.path;
  std::chrono::milliseconds delay{0};
  std::optional<Object> object;
  {
    std::lock_guard lock(mutex_);
    auto d = delays_.find(key);
    if (d != delays_.end()) delay = d->second;
    auto o = objects_.find(key);
    if (o != objects_.end()) object = o->second;
  }
  if (delay.count() > 0 && !sleepFor(delay)) return {503, "", "text/plain", {}};
  if (in.log.method != "GET" && in.log.method != "HEAD") {
    return {405,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>MethodNotAllowed</Code>"
            "<Message>The specified method is not allowed against this resource.</Message>"
            "</Error>",
            "application/xml",
            {}};
  }
  if (!object) return {404, noSuchKeyXml(key), "application/xml", {}};
  return {200, object->body, object->contentType, {{"ETag", "\"" + sha1Hex(object->body) + "\""}}};
}

nlohmann::json StorageServer::updateSection(const std::vector<UpdateEntry>& entries,
                                            const std::string& minVersion,
                                            const std::string& changelog,
                                            const std::string& source) {
  nlohmann::json latest = nlohmann::json::object();
  for (const auto& e : entries) {
    nlohmann::json entry = {{"version", e.version}, {"url", e.url}, {"force", e.force}};
    if (!e.sha256.empty()) entry["sha256"] = e.sha256;
    latest[e.platform] = entry;
  }
  nlohmann::json update = {{"latest", latest}};
  if (!minVersion.empty()) update["min_version"] = minVersion;
  if (!changelog.empty()) update["changelog"] = changelog;
  if (!source.empty()) update["source"] = source;
  return nlohmann::json{{"update", update}};
}

}  // namespace vusk::testbed
