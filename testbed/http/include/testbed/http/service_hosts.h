#pragma once

// Stand-in for outside web services reached through a proxy: one HTTPS (or HTTP) listener plays
// any number of host names (told apart by the Host header), each path answering with a scripted
// status, body and headers (repeated Set-Cookie and Location lines included). Unknown host and
// path pairs answer 404. Every request is logged with its headers, so tests read the Cookie and
// Authorization each host received.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testbed/http/http_stand_in.h"

namespace vusk::testbed {

class ServiceHosts : public HttpStandIn {
 public:
  struct Route {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;  // in order, may repeat
    // Answer only requests of this method (empty: any).
    std::string method;
  };

  explicit ServiceHosts(std::shared_ptr<TestCa> ca = nullptr);
  ~ServiceHosts() override;

  // `path` is matched with its query when it has one ("/a?x=1"), else without the query.
  void setRoute(const std::string& host, const std::string& path, Route route);
  // A redirect answer to `location` (absolute or relative, as given).
  void setRedirect(const std::string& host, const std::string& path, const std::string& location,
                   int status = 302, std::vector<std::pair<std::string, std::string>> headers = {});
  void clearRoutes();

  // Requests that reached `host` (without port) at `path` (without query), oldest first.
  std::vector<LoggedRequest> requestsTo(const std::string& host, const std::string& path) const;
  // The host of a logged request, without its port.
  static std::string hostOf(const LoggedRequest& r);

 protected:
  Answer handle(const Incoming& in) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Route> routes_;
};

}  // namespace vusk::testbed
