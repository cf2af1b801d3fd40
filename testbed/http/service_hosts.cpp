#include "testbed/http/service_hosts.h"

#include "testbed/common/text.h"

namespace vusk::testbed {

ServiceHosts::ServiceHosts(std::shared_ptr<TestCa> ca) : HttpStandIn(std::move(ca)) {}

ServiceHosts::~ServiceHosts() { stop(); }

void ServiceHosts::setRoute(const std::string& host, const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[{lowerAscii(host), path}] = std::move(route);
}

void ServiceHosts::setRedirect(const std::string& host, const std::string& path,
                               const std::string& location, int status,
                               std::vector<std::pair<std::string, std::string>> headers) {
  Route r;
  r.status = status;
  r.body = "moved";
  r.contentType = "text/plain";
  r.headers = std::move(headers);
  r.headers.emplace_back("Location", location);
  setRoute(host, path, std::move(r));
}

void ServiceHosts::clearRoutes() {
  std::lock_guard lock(mutex_);
  routes_.clear();
}

std::string ServiceHosts::hostOf(const LoggedRequest& r) {
  std::string host = lowerAscii(r.header("host"));
  const auto colon = host.rfind(':');
  if (colon != std::string::npos && host.find(']') == std::string::npos) host.resize(colon);
  return host;
}

std::vector<LoggedRequest> ServiceHosts::requestsTo(const std::string& host,
                                                    const std::string& path) const {
  std::vector<LoggedRequest> out;
  for (LoggedRequest& r : const_cast<ServiceHosts*>(this)->log().all())
    if (hostOf(r) == lowerAscii(host) && r.path == path) out.push_back(std::move(r));
  return out;
}

HttpStandIn::Answer ServiceHosts::handle(const Incoming& in) {
  const std::string host = hostOf(in.log);
  Route route;
  {
    std::lock_guard lock(mutex_);
    auto it = routes_.find({host, in.log.target});
    if (it == routes_.end()) it = routes_.find({host, in.log.path});
    if (it == routes_.end() || (!it->second.method.empty() && it->second.method != in.log.method))
      return Answer{404, "not found", "text/plain", {}};
    route = it->second;
  }
  Answer a;
  a.status = route.status;
  a.body = route.body;
  a.contentType = route.contentType;
  a.repeatedHeaders = route.headers;
  return a;
}

}  // namespace vusk::testbed
