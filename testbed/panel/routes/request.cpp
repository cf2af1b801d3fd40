/*
 * Turns a raw request into the values the handlers work with. JSON and form bodies both become one
 * JSON object, from which the require functions take fields; since form values arrive as text,
 * integers are accepted in either form. Bad input leaves as an exception rather than a return
 * value, so handlers need no error branch for it.
 */
#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "routes/routes.h"
#include "testbed/common/text.h"

namespace vusk::testbed {

using nlohmann::json;

json parseBody(const HttpStandIn::Incoming& in) {
  const std::string& b = in.raw.body;
  std::string ct = lowerAscii(in.log.header("content-type"));
  std::string t = trimmed(b);
  if (t.empty()) return json::object();
  // The first character decides as well, so JSON sent without a JSON content type is still parsed
  // as such.
  if (ct.find("json") != std::string::npos || t.front() == '{' || t.front() == '[') {
    json j = json::parse(t);  // a malformed body throws -> 400
    if (!j.is_object()) throw BadRequest("request body must be a JSON object");
    return j;
  }
  // Form fields (httplib decodes application/x-www-form-urlencoded into params).
  json j = json::object();
  httplib::Params params;
  httplib::detail::parse_query_text(b, params);
  // When a form field repeats, the last value wins.
  for (const auto& [k, v] : params) j[k] = v;
  return j;
}

std::string requestBaseUrl(const HttpStandIn::Incoming& in) {
  // The Host header names the domain the client used (so subscribe_url keeps the test name);
  // anything but a plain host[:port] falls back to the bound address.
  std::string host = in.log.header("host");
  bool plainHost =
      !host.empty() && host.size() < 256 &&
      std::all_of(host.begin(), host.end(), [](unsigned char ch) {
        // The unsigned parameter matters, since isalnum is undefined for negative values. Brackets
        // and colons admit IPv6 hosts; a slash or space causes the fallback.
        return std::isalnum(ch) || ch == '.' || ch == '-' || ch == ':' || ch == '[' || ch == ']';
      });
  if (!plainHost) host = in.listener.host + ":" + std::to_string(in.listener.port);
  return std::string(in.listener.tls ? "https://" : "http://") + host;
}

std::string requireText(const json& body, const std::string& key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null() || textOf(*it).empty()) throw BadRequest(key + " 不能为空");
  // Booleans, arrays and objects are refused here; the number 0 passes as "0".
  if (!it->is_string() && !it->is_number()) throw BadRequest(key + " 格式有误");
  return textOf(*it);
}

int64_t requireInt(const json& body, const std::string& key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) throw BadRequest(key + " 不能为空");
  if (it->is_number_integer()) return it->get<int64_t>();
  // Fractions are cut off: 12.7 becomes 12.
  if (it->is_number()) return static_cast<int64_t>(it->get<double>());
  if (it->is_string()) {
    try {
      size_t used = 0;
      int64_t v = std::stoll(it->get<std::string>(), &used);
      // The whole text must be used: "12a" stops after two of three characters and is rejected.
      // Out-of-range numbers make stoll throw and end in the same BadRequest.
      if (used == it->get<std::string>().size()) return v;
    } catch (const std::exception&) {
    }
  }
  throw BadRequest(key + " 格式有误");
}

int64_t queryInt(const PanelRequest& c, const std::string& key, int64_t fallback) {
  std::string v = c.query(key);
  // An absent parameter and an empty one both give the fallback.
  if (v.empty()) return fallback;
  try {
    size_t used = 0;
    int64_t n = std::stoll(v, &used);
    if (used == v.size()) return n;
  } catch (const std::exception&) {
  }
  throw BadRequest(key + " 格式有误");
}

}  // namespace vusk::testbed
