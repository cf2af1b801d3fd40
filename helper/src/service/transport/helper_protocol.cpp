/*
 * Turns one HTTP request into one reply. serveHelperRequest takes the route from the path and
 * refuses in a fixed order: 404 for an unknown route, 400 for header values with odd characters,
 * 403 from the key gate, then 400 for a bad body. Only after that does it run a callback from
 * HelperRoutes, or a default where none is set. The parse functions return none for any body that
 * does not have the expected shape, and callers answer that with 400.
 */
#include "service/transport/helper_protocol.h"

#include <array>

#include "service/hub/helper_log.h"
#include "service/hub/start_checks.h"
#include "service/hub/text.h"
#include "service/transport/strict_json.h"
#include "service/windows/registration.h"

namespace vusk::helper {
namespace {

using json = nlohmann::ordered_json;

HttpResponse refusal(int status) {
  return HttpResponse{status, "text/plain; charset=utf-8", "", {}};
}

// Allows tab and the printable ASCII characters 32 to 126. An empty value passes.
bool isCleanHeaderValue(const std::string& value) {
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

// The type is compared without regard to case, and each part after a semicolon has to be
// name=value with both sides present. "application/json; charset=utf-8" passes, while
// "application/json;" fails on its empty parameter.
bool isJsonMediaType(const std::string& value) {
  if (!isCleanHeaderValue(value)) return false;
  const auto semi = value.find(';');
  if (asciiLower(trimmed(value.substr(0, semi))) != "application/json") return false;
  size_t pos = semi;
  while (pos != std::string::npos) {
    const auto next = value.find(';', pos + 1);
    const std::string param = trimmed(
        value.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
    const auto eq = param.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == param.size()) return false;
    pos = next;
  }
  return true;
}

std::optional<json> parseBody(std::string_view body) {
  StrictJsonOptions options;
  // With duplicates refused, a lookup by name cannot depend on which of two equal keys the parser
  // kept.
  options.refuseDuplicateKeys = true;
  auto parsed = parseStrictJson(body, options);
  if (!std::holds_alternative<json>(parsed)) return std::nullopt;
  return std::move(std::get<json>(parsed));
}

// Items are appended as they are checked, so out may be partly filled when this returns false;
// callers then drop it.
bool readStrings(const json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return false;
  for (const auto& item : value) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return true;
}

// Null leaves out unset and still counts as success, the same outcome as leaving the member out.
bool readOptionalBool(const json& value, std::optional<bool>& out) {
  if (value.is_null()) return true;
  if (!value.is_boolean()) return false;
  out = value.get<bool>();
  return true;
}

// The core's path names a file to the system, which reads it only up to a NUL: a path that
// holds one is no path at all.
bool isUsablePath(const std::string& path) { return path.find('\0') == std::string::npos; }

// The first segment of the request path: between the leading slash and the next slash (or
// the query string).
std::string firstSegment(const std::string& target) {
  // A target without a leading slash is accepted too. "/logs?x=1" gives "logs", and "/start/more"
  // gives "start".
  const size_t start = target.empty() || target[0] != '/' ? 0 : 1;
  const size_t end = target.find_first_of("/?#", start);
  return target.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every name here needs its own branch in serveHelperRequest, because whatever reaches its end is
// answered as "version".
constexpr std::array<const char*, 8> kRoutes = {"ping",  "networksetup", "start", "stop",
                                                "purge", "logs",         "auth",  "version"};

}  // namespace

// Accepts an object with named members or an array in the order path, arg, args, confine, purge.
// Only the path is required, and unknown object members are ignored. In the array, later items can
// be left off but not skipped: [path, "", null, true] sets confine and leaves args unset.
std::optional<StartParams> parseStartParams(std::string_view body) {
  const auto value = parseBody(body);
  if (!value) return std::nullopt;
  StartParams params;
  if (value->is_object()) {
    const auto path = value->find("path");
    if (path == value->end() || !path->is_string()) return std::nullopt;
    params.path = path->get<std::string>();
    if (!isUsablePath(params.path)) return std::nullopt;
    if (const auto arg = value->find("arg"); arg != value->end()) {
      // Unlike args, confine and purge, arg may not be null: it is a string or, in an object,
      // absent.
      if (!arg->is_string()) return std::nullopt;
      params.arg = arg->get<std::string>();
    }
    if (const auto args = value->find("args"); args != value->end() && !args->is_null()) {
      std::vector<std::string> list;
      if (!readStrings(*args, list)) return std::nullopt;
      params.args = std::move(list);
    }
    if (const auto c = value->find("confine"); c != value->end())
      if (!readOptionalBool(*c, params.confine)) return std::nullopt;
    if (const auto p = value->find("purge"); p != value->end())
      if (!readOptionalBool(*p, params.purge)) return std::nullopt;
    return params;
  }
  if (value->is_array()) {
    const auto& items = *value;
    // The size is tested before items[0] is read, and more than the five known positions are
    // refused.
    if (items.empty() || items.size() > 5 || !items[0].is_string()) return std::nullopt;
    params.path = items[0].get<std::string>();
    if (!isUsablePath(params.path)) return std::nullopt;
    if (items.size() > 1) {
      if (!items[1].is_string()) return std::nullopt;
      params.arg = items[1].get<std::string>();
    }
    if (items.size() > 2 && !items[2].is_null()) {
      std::vector<std::string> list;
      if (!readStrings(items[2], list)) return std::nullopt;
      params.args = std::move(list);
    }
    if (items.size() > 3 && !readOptionalBool(items[3], params.confine)) return std::nullopt;
    if (items.size() > 4 && !readOptionalBool(items[4], params.purge)) return std::nullopt;
    return params;
  }
  return std::nullopt;
}

std::optional<NetworksetupParams> parseNetworksetupParams(std::string_view body) {
  const auto value = parseBody(body);
  if (!value) return std::nullopt;
  NetworksetupParams params;
  // Points into value, which stays alive until the function returns. The array form wraps the list
  // once more, as in [["a","b"]].
  const json* args = nullptr;
  if (value->is_object()) {
    const auto it = value->find("args");
    if (it == value->end()) return std::nullopt;
    args = &*it;
  } else if (value->is_array() && value->size() == 1) {
    args = &(*value)[0];
  } else {
    return std::nullopt;
  }
  if (!readStrings(*args, params.args)) return std::nullopt;
  return params;
}

// Any Origin header refuses the request, even with the right key; browsers attach one to CORS and
// POST requests.
bool checkRequestGate(const std::optional<std::string>& origin,
                      const std::optional<std::string>& keyHeader, const std::string& key) {
  if (origin) return false;
  if (!keyHeader) return false;
  // Without this an empty header would equal an empty key and pass.
  if (key.empty()) return false;
  return constantTimeEquals(*keyHeader, key);
}

HttpResponse serveHelperRequest(const HttpRequest& request, const HelperRoutes& routes,
                                const RequestContext& context) {
  const std::string segment = firstSegment(request.target);
  bool known = false;
  for (const char* name : kRoutes)
    if (segment == name) known = true;
  if (!known) return refusal(404);

  const auto host = request.header("host");
  const auto origin = request.header("origin");
  const auto keyHeader = request.header("x-vusk-helper");
  for (const auto* value : {&host, &origin, &keyHeader})
    if (*value && !isCleanHeaderValue(**value)) return refusal(400);

  // The key is fetched anew for each request, so a changed key takes effect without any state here
  // to refresh.
  const std::string key = routes.authKey ? routes.authKey() : loadHelperAuthKey();
  if (!checkRequestGate(origin, keyHeader, key)) return refusal(403);

  const auto textReply = [](std::string body) {
    return HttpResponse{200, "text/plain; charset=utf-8", std::move(body), {}};
  };
  const auto jsonBodyAllowed = [&] {
    const auto type = request.header("content-type");
    // A missing Content-Type is accepted; one that is present has to name JSON.
    return !type || isJsonMediaType(*type);
  };

  if (segment == "ping")
    return textReply(routes.coreDigest ? routes.coreDigest() : allowedCoreDigest());
  if (segment == "networksetup") {
    // The body is still checked although the answer is fixed, so a malformed request gets 400 and
    // a well-formed one gets the 404 with a JSON text.
    if (!jsonBodyAllowed() || !parseNetworksetupParams(request.body)) return refusal(400);
    return HttpResponse{404, "application/json", R"({"error":"macOS only"})", {}};
  }
  if (segment == "start") {
    if (!jsonBodyAllowed()) return refusal(400);
    const auto params = parseStartParams(request.body);
    if (!params) return refusal(400);
    // Without a launcher no core starts; the empty text would tell the client it did.
    return textReply(routes.start ? routes.start(*params, context)
                                  : std::string("core launch unavailable"));
  }
  if (segment == "stop") return textReply(routes.stop ? routes.stop() : std::string());
  if (segment == "purge") {
    // The reply is "ok" whether or not a callback is set, and nothing the callback returns reaches
    // the client.
    if (routes.purge) routes.purge();
    return textReply("ok");
  }
  if (segment == "logs")
    return HttpResponse{200, "text/plain", routes.logs ? routes.logs() : helperLogText(), {}};
  if (segment == "auth") return textReply("ok");
  return textReply(kHelperProtocolVersion);
}

}  // namespace vusk::helper
