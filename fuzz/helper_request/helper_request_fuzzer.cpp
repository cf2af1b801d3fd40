// The helper's request reading under arbitrary bytes from its pipe: the HTTP framing (read in
// one piece and again in small, uneven pieces), each request through the route table and the
// gate, and the bytes as a request body through the strict JSON reader and the two body readers.
//
// What must hold for any input, besides no crash: the framing does not depend on how the bytes
// arrive; a request read back from its own serialization is the same request; nothing but a 404
// or a refusal answers a request without the key; a value the strict reader accepts dumps to
// text it accepts again as the same value.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "service/transport/helper_protocol.h"
#include "service/transport/http.h"
#include "service/transport/strict_json.h"

namespace {

using vusk::helper::HttpRequest;
using vusk::helper::HttpRequestReader;
using json = nlohmann::ordered_json;

constexpr const char* kKey = "fuzz-helper-key";
constexpr std::size_t kMaxRequests = 16;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz_helper_request: %s %s\n", what, detail.c_str());
  std::abort();
}

struct Read {
  HttpRequestReader::Outcome outcome;
  HttpRequest request;
};

bool sameRequest(const HttpRequest& a, const HttpRequest& b) {
  return a.method == b.method && a.target == b.target && a.version == b.version &&
         a.headers == b.headers && a.body == b.body;
}

// Every request the bytes hold, up to the first end or fault. `pieces` are the read sizes,
// used in turn (one piece of everything when empty).
std::vector<Read> readAll(std::string_view bytes, const std::vector<std::size_t>& pieces) {
  std::size_t offset = 0;
  std::size_t turn = 0;
  HttpRequestReader reader([&](char* buffer, std::size_t size) -> long {
    std::size_t n = pieces.empty() ? bytes.size() - offset : pieces[turn++ % pieces.size()];
    n = std::min({n, size, bytes.size() - offset});
    std::copy_n(bytes.data() + offset, n, buffer);
    offset += n;
    return static_cast<long>(n);
  });
  std::vector<Read> reads;
  while (reads.size() < kMaxRequests) {
    Read r{HttpRequestReader::Outcome::Closed, {}};
    r.outcome = reader.next(r.request);
    reads.push_back(r);
    if (r.outcome != HttpRequestReader::Outcome::Request) break;
  }
  return reads;
}

std::string serializeRequest(const HttpRequest& r) {
  std::string out = r.method + " " + r.target + " " + r.version + "\r\n";
  for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
  return out + "\r\n" + r.body;
}

void checkRequest(const HttpRequest& r) {
  if (r.method.empty() || r.target.empty() || r.target[0] != '/') fail("bad start line", r.target);
  if (r.version != "HTTP/1.1" && r.version != "HTTP/1.0") fail("bad version", r.version);
  if (r.body.size() > HttpRequestReader::kMaxBodyBytes) fail("body over the limit");
  const auto again = readAll(serializeRequest(r), {});
  if (again.empty() || again[0].outcome != HttpRequestReader::Outcome::Request ||
      !sameRequest(again[0].request, r))
    fail("request differs when read back", serializeRequest(r));
}

void serve(const HttpRequest& request) {
  bool started = false;
  vusk::helper::HelperRoutes routes;
  routes.start = [&](const vusk::helper::StartParams&, const vusk::helper::RequestContext&) {
    started = true;
    return std::string("started");
  };
  routes.stop = [] { return std::string("stopped"); };
  routes.purge = [] { return std::string("ignored"); };
  routes.authKey = [] { return std::string(kKey); };
  routes.coreDigest = [] { return std::string("digest"); };
  routes.logs = [] { return std::string("log"); };
  const auto response = vusk::helper::serveHelperRequest(request, routes);
  const bool keyed = !request.header("origin") && request.header("x-vusk-helper") == kKey;
  if (!keyed && response.status != 404 && response.status != 400 && response.status != 403)
    fail("answered without the key", serializeRequest(request));
  if (started && (!keyed || !vusk::helper::parseStartParams(request.body)))
    fail("started without the key or a valid body", serializeRequest(request));
  const std::string reply = vusk::helper::serializeResponse(response, request.wantsClose());
  if (reply.size() < response.body.size() ||
      reply.compare(reply.size() - response.body.size(), std::string::npos, response.body) != 0)
    fail("reply does not end with its body");
}

// The array form of the start parameters, all five fields written.
std::string startArray(const vusk::helper::StartParams& p) {
  json a = json::array({p.path, p.arg, nullptr, nullptr, nullptr});
  if (p.args) a[2] = *p.args;
  if (p.confine) a[3] = *p.confine;
  if (p.purge) a[4] = *p.purge;
  return a.dump();
}

std::string startObject(const vusk::helper::StartParams& p) {
  json o = {{"path", p.path}, {"arg", p.arg}};
  if (p.args) o["args"] = *p.args;
  if (p.confine) o["confine"] = *p.confine;
  if (p.purge) o["purge"] = *p.purge;
  return o.dump();
}

// Accepted parameters read the same from either form written back.
void checkStartForms(std::string_view body) {
  const auto params = vusk::helper::parseStartParams(body);
  if (!params) return;
  if (vusk::helper::parseStartParams(startArray(*params)) != params)
    fail("start parameters differ in the array form", startArray(*params));
  if (vusk::helper::parseStartParams(startObject(*params)) != params)
    fail("start parameters differ in the object form", startObject(*params));
}

void checkNetworksetupForms(std::string_view body) {
  const auto params = vusk::helper::parseNetworksetupParams(body);
  if (!params) return;
  const std::string object = json{{"args", params->args}}.dump();
  const std::string array = json::array({params->args}).dump();
  if (vusk::helper::parseNetworksetupParams(object) != params ||
      vusk::helper::parseNetworksetupParams(array) != params)
    fail("networksetup arguments differ when written back", object);
}

void readBody(std::string_view body) {
  vusk::helper::StrictJsonOptions strict;
  strict.refuseDuplicateKeys = true;
  const auto lenient = vusk::helper::parseStrictJson(body);
  const auto refusing = vusk::helper::parseStrictJson(body, strict);
  if (std::holds_alternative<json>(refusing) &&
      (!std::holds_alternative<json>(lenient) ||
       std::get<json>(lenient) != std::get<json>(refusing)))
    fail("duplicate refusal changed an accepted value");
  checkStartForms(body);
  checkNetworksetupForms(body);
  if (!std::holds_alternative<json>(lenient)) return;
  const json& value = std::get<json>(lenient);
  std::string text;
  try {
    text = value.dump();
  } catch (const json::exception& e) {
    fail("accepted value does not dump:", e.what());
  }
  const auto again = vusk::helper::parseStrictJson(text);
  if (!std::holds_alternative<json>(again) || std::get<json>(again) != value)
    fail("dumped value reads back differently", text);
  if (!value.is_object()) return;
  for (const auto& [key, item] : value.items()) {
    json copy = value;
    if (!vusk::helper::swapRemoveKey(copy, key) || copy.size() + 1 != value.size() ||
        copy.contains(key))
      fail("key not removed", key);
    for (const auto& [other, otherItem] : value.items())
      if (other != key && (!copy.contains(other) || copy.at(other) != otherItem))
        fail("other key lost", other);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto whole = readAll(bytes, {});
  const auto pieces = readAll(bytes, {1, 3, 61, 7, 251, 2});
  if (whole.size() != pieces.size()) fail("request count depends on the read sizes");
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (whole[i].outcome != pieces[i].outcome ||
        (whole[i].outcome == HttpRequestReader::Outcome::Request &&
         !sameRequest(whole[i].request, pieces[i].request)))
      fail("request depends on the read sizes");
    if (whole[i].outcome != HttpRequestReader::Outcome::Request) continue;
    checkRequest(whole[i].request);
    serve(whole[i].request);
    readBody(whole[i].request.body);
  }
  readBody(bytes);
  return 0;
}
