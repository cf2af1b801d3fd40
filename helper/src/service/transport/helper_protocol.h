#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/transport/http.h"

namespace vusk::helper {

inline constexpr const char* kHelperProtocolVersion = "14";
inline constexpr const char* kHelperPipePrefix = "\\\\.\\pipe\\ProtectedPrefix\\Administrators\\";

// The body of `/start`.
struct StartParams {
  std::string path;
  std::string arg;
  std::optional<std::vector<std::string>> args;
  std::optional<bool> confine;
  std::optional<bool> purge;
  bool operator==(const StartParams&) const = default;
};

// The body of `/networksetup`.
struct NetworksetupParams {
  std::vector<std::string> args;
  bool operator==(const NetworksetupParams&) const = default;
};

// Both records read from one JSON value: an object (exact keys, unknown keys skipped, a key
// given twice refused) or an array of the field values in order (values after the first may
// be left off). None for anything else.
std::optional<StartParams> parseStartParams(std::string_view body);
std::optional<NetworksetupParams> parseNetworksetupParams(std::string_view body);

// What the connection that carries a request knows of its client.
struct RequestContext {
  std::uint32_t peerSession = 0;  // the login session of the verified client process
};

// What the routes do beyond answering. Each handler runs only after the gate (and, for start,
// the body) passed.
struct HelperRoutes {
  std::function<std::string(const StartParams&, const RequestContext&)> start;
  std::function<std::string()> stop;
  std::function<std::string()> purge;
  // The auth key, read anew per request; loadHelperAuthKey by default.
  std::function<std::string()> authKey;
  // The `/ping` text; allowedCoreDigest by default.
  std::function<std::string()> coreDigest;
  // The `/logs` body; the helper log by default.
  std::function<std::string()> logs;
};

// Whether a request passes: no Origin header, an x-vusk-helper header equal (in constant time)
// to a non-empty key.
bool checkRequestGate(const std::optional<std::string>& origin,
                      const std::optional<std::string>& keyHeader, const std::string& key);

// One request through the route table, the gate, the body rules and the refusal mapping.
HttpResponse serveHelperRequest(const HttpRequest& request, const HelperRoutes& routes,
                                const RequestContext& context = {});

}  // namespace vusk::helper
