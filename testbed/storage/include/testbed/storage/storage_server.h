#pragma once

// Stand-in for the object-storage sources of the remote configuration: GET of a document by
// its key, served plain or enciphered (Base64(XOR(UTF8(json), UTF8(key)))), the NoSuchKey XML
// error for unknown keys, empty bodies, per-source delays (one key per source) and the legacy
// document layouts. Faults and the request log come from HttpStandIn.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "testbed/http/http_stand_in.h"

namespace vusk::testbed {

class StorageServer : public HttpStandIn {
 public:
  explicit StorageServer(std::string xorKey = "vusk-testbed-shared-key",
                         std::shared_ptr<TestCa> ca = nullptr);
  ~StorageServer() override;

  const std::string& xorKey() const { return xorKey_; }

  // `key` is the object path, e.g. "/vusk/config.json".
  void putPlain(const std::string& key, const nlohmann::json& document);
  void putEnciphered(const std::string& key, const nlohmann::json& document);
  // Any body as it is (malformed JSON, a JSON list, text with blanks around it ...).
  void putRaw(const std::string& key, const std::string& body,
              const std::string& contentType = "application/octet-stream");
  void putEmpty(const std::string& key);  // 200 with an empty body
  void remove(const std::string& key);    // NoSuchKey afterwards
  // Delays every answer for `key` (a slow source); 0 clears it.
  void setDelay(const std::string& key, std::chrono::milliseconds delay);

  // A current-layout document: {"panelType", "panels": {type: [{"url","description"}]},
  // "api_prefix"}, with `extra` keys merged in (proxy, ws, subscription, contact, features ...).
  static nlohmann::json remoteConfig(const std::string& panelType,
                                     const std::vector<std::string>& panelUrls,
                                     const nlohmann::json& extra = nlohmann::json::object(),
                                     const std::string& apiPrefix = "/api/v1");
  // Legacy layout 1: {"domains": [...], "panel_type": type} plus `extra` keys.
  static nlohmann::json legacyDomains(const std::vector<std::string>& domains,
                                      const std::string& panelType = "",
                                      const nlohmann::json& extra = nlohmann::json::object());
  // Legacy layout 2: {"panel_urls": [...]} plus `extra` keys.
  static nlohmann::json legacyPanelUrls(const std::vector<std::string>& urls,
                                        const nlohmann::json& extra = nlohmann::json::object());

  // One platform entry of the update section.
  struct UpdateEntry {
    std::string platform = "windows";  // the key under "latest" ("windows", "Win64" ...)
    std::string version;
    std::string url;
    bool force = false;
    std::string sha256;  // left out when empty
  };
  // {"update": {"min_version", "changelog", "source", "latest": {platform: {"version", "url",
  // "force", "sha256"}}}}, to merge into remoteConfig's `extra`; empty texts are left out.
  static nlohmann::json updateSection(const std::vector<UpdateEntry>& entries,
                                      const std::string& minVersion = "",
                                      const std::string& changelog = "",
                                      const std::string& source = "");

  // The S3-style error body for a missing key.
  static std::string noSuchKeyXml(const std::string& key);

  // What ./run.sh hands the client (as environment variables) for a panel at `panelUrl` and
  // the remote configuration this storage serves at `storageUrl` ("/vusk/config.json", and
  // enciphered "/vusk/config.enc").
  static std::vector<std::pair<std::string, std::string>> clientSettings(
      const std::string& storageUrl, const std::string& panelUrl, const std::string& panelType,
      const std::string& apiPrefix, const std::string& xorKey);

 protected:
  Answer handle(const Incoming& in) override;

 private:
  struct Object {
    std::string body;
    std::string contentType;
  };
  std::string xorKey_;
  mutable std::mutex mutex_;
  std::map<std::string, Object> objects_;
  std::map<std::string, std::chrono::milliseconds> delays_;
};

}  // namespace vusk::testbed
