#pragma once

// Stand-in for the host an update installer is published on: scripted answers per path for GET
// and HEAD (status, body, headers such as Content-Disposition and Content-Type), redirect
// chains, slow bodies, and ready-made bodies that start like a Windows executable, a ZIP
// package or an HTML error page. Unknown paths answer 404. Served over HTTPS with the stand-in
// CA (or plain HTTP for the insecure cases).

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "testbed/http/http_stand_in.h"

namespace vusk::testbed {

class InstallerHost : public HttpStandIn {
 public:
  struct Route {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::map<std::string, std::string> headers;
    // What HEAD answers, when it differs from GET (status, headers).
    std::optional<int> headStatus;
    std::optional<std::map<std::string, std::string>> headHeaders;
    std::chrono::milliseconds chunkDelay{0};
    size_t chunkSize = 4096;
  };

  explicit InstallerHost(std::shared_ptr<TestCa> ca = nullptr);
  ~InstallerHost() override;

  void setRoute(const std::string& path, Route route);
  // A redirect answer pointing at `location` (absolute or relative, as given).
  void setRedirect(const std::string& path, const std::string& location, int status = 302);
  // `hops` redirects "<prefix>1" -> "<prefix>2" -> ... -> `finalPath`, all relative; returns
  // the first path.
  std::string setRedirectChain(const std::string& prefix, int hops, const std::string& finalPath);
  void clearRoutes();

  // Bodies: `size` bytes starting with "MZ" / "PK\3\4" and binary filler; an HTML page.
  static std::string windowsExecutable(size_t size = 4096);
  static std::string zipPackage(size_t size = 4096);
  static std::string htmlPage();
  // The SHA-256 of a body in lower-case hexadecimal.
  static std::string sha256Hex(const std::string& body);

 protected:
  Answer handle(const Incoming& in) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
};

}  // namespace vusk::testbed
