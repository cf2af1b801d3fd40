#pragma once

// Stand-in for a public geo-IP service: GET of its one route answers
// {"ip": <address>, "country_code": <code>} as JSON. The address is the one set, or the
// caller's own address as the server saw it. Other paths answer 404 and other methods 405.
// Faults (failing answers, resets, delays) and the request log come from HttpStandIn.

#include <mutex>
#include <optional>
#include <string>

#include "testbed/http/http_stand_in.h"

namespace vusk::testbed {

class GeoIpServer : public HttpStandIn {
 public:
  static constexpr const char* kRoute = "/json";

  GeoIpServer();
  ~GeoIpServer() override;

  // The address and country the route reports; none: the caller's own address.
  void setAnswer(std::optional<std::string> ip, std::string countryCode);
  // The full address of the route on a listener, e.g. "http://127.0.0.2:41234/json".
  std::string routeUrl(const std::string& listener) const;

 protected:
  Answer handle(const Incoming& in) override;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> ip_;
  std::string countryCode_ = "JP";
};

}  // namespace vusk::testbed
