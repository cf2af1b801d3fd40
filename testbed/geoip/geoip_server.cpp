/*
 * Answers one route with an address and a country code, which setAnswer may change from another
 * thread while requests run.
 */
#include "testbed/geoip/geoip_server.h"

#include <nlohmann/json.hpp>

namespace vusk::testbed {

GeoIpServer::GeoIpServer() = default;

// Server threads call handle(), which uses this class's members, so they must be joined before
// those are destroyed.
GeoIpServer::~GeoIpServer() { stop(); }

void GeoIpServer::setAnswer(std::optional<std::string> ip, std::string countryCode) {
  std::lock_guard lock(mutex_);
  ip_ = std::move(ip);
  countryCode_ = std::move(countryCode);
}

std::string GeoIpServer::routeUrl(const std::string& listener) const {
  return this->listener(listener).baseUrl() + kRoute;
}

HttpStandIn::Answer GeoIpServer::handle(const Incoming& in) {
  if (in.log.path != kRoute) return {404, R"({"message":"not found"})", "application/json", {}};
  if (in.log.method != "GET") {
    return {405, R"({"message":"method not allowed"})", "application/json", {}};
  }
  std::string ip;
  std::string country;
  {
    // Both values are copied under one lock, so an answer never mixes two settings.
    std::lock_guard lock(mutex_);
    ip = ip_.value_or(in.log.remoteAddr);
    country = countryCode_;
  }
  const nlohmann::json body = {{"ip", ip}, {"country_code", country}};
  return {200, body.dump(), "application/json", {}};
}

}  // namespace vusk::testbed
