#include "service/transport/helper_protocol.h"

#include <gtest/gtest.h>

#include "service/hub/helper_log.h"
#include "service/transport/http.h"

namespace vusk::helper {
namespace {

const std::string kProtocolKey(64, 'a');

HttpRequest request(const std::string& target,
                    std::vector<std::pair<std::string, std::string>> headers, std::string body = {},
                    std::string method = "POST") {
  HttpRequest r;
  r.method = std::move(method);
  r.target = target;
  r.version = "HTTP/1.1";
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

struct Recorder {
  std::vector<StartParams> starts;
  int stops = 0;
  int purges = 0;
  HelperRoutes routes() {
    HelperRoutes r;
    r.authKey = [] { return kProtocolKey; };
    r.coreDigest = [] { return std::string("d1g3st"); };
    r.start = [this](const StartParams& p, const RequestContext&) {
      starts.push_back(p);
      return std::string();
    };
    r.stop = [this] {
      ++stops;
      return std::string();
    };
    r.purge = [this] {
      ++purges;
      return std::string("ignored");
    };
    return r;
  }
};

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(HelperProtocol, GateAndRefusalTable) {
  Recorder rec;
  const auto routes = rec.routes();
  struct Case {
    const char* name;
    std::string target;
    Headers headers;
    int status;
    std::string body;
  };
  const Headers ok{{"Host", "localhost"}, {"x-vusk-helper", kProtocolKey}};
  std::string oneOff = kProtocolKey;
  oneOff[10] = 'b';
  std::string upper = kProtocolKey;
  upper[0] = 'A';
  const Case cases[] = {
      {"auth", "/auth", ok, 200, "ok"},
      {"version", "/version", ok, 200, "14"},
      {"ping", "/ping", ok, 200, "d1g3st"},
      {"ping with segments", "/ping/x?y", ok, 200, "d1g3st"},
      {"ping with query", "/ping?z=1", ok, 200, "d1g3st"},
      {"capital ping", "/PING", ok, 404, ""},
      {"unknown", "/nope", {}, 404, ""},
      {"root", "/", ok, 404, ""},
      {"origin", "/auth", {{"x-vusk-helper", kProtocolKey}, {"Origin", ""}}, 403, ""},
      {"no key", "/auth", {{"Host", "localhost"}}, 403, ""},
      {"empty key", "/auth", {{"x-vusk-helper", ""}}, 403, ""},
      {"one character off", "/auth", {{"x-vusk-helper", oneOff}}, 403, ""},
      {"letter case", "/auth", {{"X-Vusk-Helper", upper}}, 403, ""},
      {"repeated header: first counts",
       "/auth",
       {{"x-vusk-helper", kProtocolKey}, {"x-vusk-helper", "zz"}},
       200,
       "ok"},
      {"non-ASCII key", "/auth", {{"x-vusk-helper", kProtocolKey + "\xC3\xA9"}}, 400, ""},
      {"non-ASCII host", "/version", {{"x-vusk-helper", kProtocolKey}, {"host", "h\x01"}}, 400, ""},
      {"tab allowed", "/version", {{"x-vusk-helper", kProtocolKey}, {"host", "a\tb"}}, 200, "14"},
      {"non-ASCII origin", "/auth", {{"x-vusk-helper", kProtocolKey}, {"origin", "\x7f"}}, 400, ""},
      {"purge", "/purge", ok, 200, "ok"},
      {"stop", "/stop", ok, 200, ""},
  };
  for (const auto& c : cases) {
    const auto r = serveHelperRequest(request(c.target, c.headers), routes);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
    EXPECT_EQ(r.contentType, "text/plain; charset=utf-8") << c.name;
    EXPECT_TRUE(r.headers.empty()) << c.name;
  }
  EXPECT_EQ(rec.purges, 1);
  EXPECT_EQ(rec.stops, 1);
}

TEST(HelperProtocol, MethodIsNeverLookedAt) {
  Recorder rec;
  const auto routes = rec.routes();
  for (const char* method : {"GET", "POST", "DELETE", "BREW"}) {
    const auto r = serveHelperRequest(
        request("/version", {{"x-vusk-helper", kProtocolKey}}, "", method), routes);
    EXPECT_EQ(r, (HttpResponse{200, "text/plain; charset=utf-8", "14", {}})) << method;
  }
}

TEST(HelperProtocol, GateComesBeforeTheBodyAndNotFoundBeforeEverything) {
  Recorder rec;
  const auto routes = rec.routes();
  struct Case {
    const char* name;
    std::string target;
    Headers headers;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"unknown route with a bad header and no key", "/nope", {{"origin", "\x01"}}, "", 404},
      {"networksetup with the wrong key and a bad body",
       "/networksetup",
       {{"x-vusk-helper", "x"}},
       "zz",
       403},
      {"networksetup with args not strings",
       "/networksetup",
       {{"x-vusk-helper", kProtocolKey}},
       R"({"args":[1]})",
       400},
      {"networksetup as an array",
       "/networksetup",
       {{"x-vusk-helper", kProtocolKey}},
       R"([["-x"]])",
       404},
      {"start with an Origin and a good body",
       "/start",
       {{"x-vusk-helper", kProtocolKey}, {"Origin", "http://x"}},
       R"({"path":"p"})",
       403},
      {"start with a non-ASCII content type",
       "/start",
       {{"x-vusk-helper", kProtocolKey}, {"content-type", "application/json\xC3\xA9"}},
       R"({"path":"p"})",
       400},
  };
  for (const auto& c : cases)
    EXPECT_EQ(serveHelperRequest(request(c.target, c.headers, c.body), routes).status, c.status)
        << c.name;
  EXPECT_TRUE(rec.starts.empty());
}

TEST(HelperProtocol, EmptyServiceKeyRefusesEverything) {
  Recorder rec;
  auto routes = rec.routes();
  routes.authKey = [] { return std::string(); };
  for (const char* target : {"/ping", "/auth", "/version", "/logs"})
    EXPECT_EQ(serveHelperRequest(request(target, {{"x-vusk-helper", ""}}), routes).status, 403)
        << target;
}

TEST(HelperProtocol, StartBodies) {
  Recorder rec;
  const auto routes = rec.routes();
  const Headers json{{"x-vusk-helper", kProtocolKey}, {"Content-Type", "application/json"}};
  struct Case {
    const char* name;
    Headers headers;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"empty object", json, "{}", 400},
      {"not JSON", json, "path=x", 400},
      {"text/plain",
       {{"x-vusk-helper", kProtocolKey}, {"content-type", "text/plain"}},
       R"({"path":"p"})",
       400},
      {"charset parameter",
       {{"x-vusk-helper", kProtocolKey}, {"content-type", "application/json; charset=utf-8"}},
       R"({"path":"p"})",
       200},
      {"no content type", {{"x-vusk-helper", kProtocolKey}}, R"({"path":"p"})", 200},
      {"wrong key, bad body", {{"x-vusk-helper", "x"}, {"content-type", "text/plain"}}, "zz", 403},
      {"path twice", json, R"({"path":"a","path":"b"})", 400},
      {"unknown key skipped", json, R"({"path":"p","extra":{"x":1}})", 200},
      {"path not a string", json, R"({"path":1})", 400},
      {"args not strings", json, R"({"path":"p","args":[1]})", 400},
      {"arg null", json, R"({"path":"p","arg":null})", 400},
      {"array form", json, R"(["p","a",["-d","x"],null,true])", 200},
      {"array too long", json, R"(["p","a",null,null,null,1])", 400},
      {"trailing bytes", json, R"({"path":"p"} x)", 400},
      // A NUL inside the core's path, escaped or raw, in either form: the system would read a
      // different, shorter path.
      {"path with an escaped NUL", json, R"({"path":"/opt/vusk/VuskCore\u0000.evil"})", 400},
      {"path with a raw NUL", json, std::string(R"({"path":"p)") + '\0' + R"(x"})", 400},
      {"array path with a NUL", json, R"(["p\u0000x","a"])", 400},
  };
  for (const auto& c : cases)
    EXPECT_EQ(serveHelperRequest(request("/start", c.headers, c.body), routes).status, c.status)
        << c.name;
  ASSERT_EQ(rec.starts.size(), 4u);
  EXPECT_EQ(rec.starts[2], (StartParams{"p", "", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(rec.starts[3],
            (StartParams{"p", "a", std::vector<std::string>{"-d", "x"}, std::nullopt, true}));
}

TEST(HelperProtocol, StartWithoutALauncherNeverReportsSuccess) {
  HelperRoutes routes;
  routes.authKey = [] { return kProtocolKey; };
  const auto r = serveHelperRequest(
      request("/start", {{"x-vusk-helper", kProtocolKey}}, R"({"path":"p"})"), routes);
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.body.empty());
}

TEST(HelperProtocol, NetworksetupAndLogs) {
  Recorder rec;
  const auto routes = rec.routes();
  const Headers key{{"x-vusk-helper", kProtocolKey}};
  const auto ns = serveHelperRequest(request("/networksetup", key, R"({"args":[]})"), routes);
  EXPECT_EQ(ns, (HttpResponse{404, "application/json", R"({"error":"macOS only"})", {}}));
  EXPECT_EQ(serveHelperRequest(request("/networksetup", key, "{}"), routes).status, 400);

  clearHelperLogForTesting();
  auto logs = serveHelperRequest(request("/logs", key, "", "GET"), routes);
  EXPECT_EQ(logs, (HttpResponse{200, "text/plain", "", {}}));
  appendHelperLog("a");
  appendHelperLog("b");
  logs = serveHelperRequest(request("/logs", key, "", "GET"), routes);
  EXPECT_EQ(logs.body, "a\n\nb\n");
  EXPECT_EQ(logs.contentType, "text/plain");
  clearHelperLogForTesting();
}

TEST(HttpReader, RequestsOneAfterAnother) {
  const std::string wire =
      "POST /start HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4\r\n\r\nbody"
      "GET /version HTTP/1.1\r\nConnection: close\r\n\r\n";
  size_t pos = 0;
  HttpRequestReader reader([&](char* buf, size_t n) -> long {
    const size_t take = std::min<size_t>({n, 7, wire.size() - pos});  // small reads
    std::copy_n(wire.data() + pos, take, buf);
    pos += take;
    return static_cast<long>(take);
  });
  HttpRequest r;
  ASSERT_EQ(reader.next(r), HttpRequestReader::Outcome::Request);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, "body");
  EXPECT_FALSE(r.wantsClose());
  ASSERT_EQ(reader.next(r), HttpRequestReader::Outcome::Request);
  EXPECT_EQ(r.target, "/version");
  EXPECT_TRUE(r.wantsClose());
  EXPECT_EQ(reader.next(r), HttpRequestReader::Outcome::Closed);
}

TEST(HttpReader, MalformedHeads) {
  const std::string cases[] = {
      "GET /x\r\n\r\n",
      "GET x HTTP/1.1\r\n\r\n",
      "GET /x HTTP/2\r\n\r\n",
      "GET /x HTTP/1.1\r\nNoColon\r\n\r\n",
      "POST /x HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
      "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
      "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\nshort",
      "GET /x HTTP/1.1\r\n" + std::string(20000, 'a'),
  };
  for (const auto& wire : cases) {
    size_t pos = 0;
    HttpRequestReader reader([&](char* buf, size_t n) -> long {
      const size_t take = std::min(n, wire.size() - pos);
      std::copy_n(wire.data() + pos, take, buf);
      pos += take;
      return static_cast<long>(take);
    });
    HttpRequest r;
    EXPECT_EQ(reader.next(r), HttpRequestReader::Outcome::Malformed) << wire.substr(0, 60);
  }
}

TEST(HttpResponseText, NoServerHeader) {
  EXPECT_EQ(serializeResponse(HttpResponse{200, "text/plain; charset=utf-8", "14", {}}, true),
            "HTTP/1.1 200 OK\r\ncontent-type: text/plain; charset=utf-8\r\ncontent-length: "
            "2\r\nconnection: close\r\n\r\n14");
}

}  // namespace
}  // namespace vusk::helper
