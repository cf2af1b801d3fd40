#pragma once

// Common ground of the HTTP stand-ins (panel, object storage): several loopback listeners
// (plain or TLS, each on its own address and port, port 0 = any free one), a request log that
// tests read, per-path fault switches, a "Date" header on every answer and a JSON 400 for
// requests that cannot be read. The servers run on their own threads; every public member is
// safe to call from the test's thread while requests are served.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testbed/http/test_ca.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vusk::testbed {

struct ListenerSpec {
  std::string name = "main";        // how tests refer to it
  std::string host = "127.0.0.1";   // address to bind (any 127.0.0.x works on Linux)
  int port = 0;                     // 0: any free port
  bool tls = false;                 // HTTPS with a leaf of the stand-in's CA
  CertKind cert = CertKind::Valid;  // TLS only
  std::vector<std::string> dnsNames = {"localhost"};  // names the leaf is issued for
  // POST bodies are read whole by the stand-in itself: no size cap on URL-encoded forms (which
  // then reach the handler unparsed, in the body only).
  bool streamBodies = false;
};

struct ListenerInfo {
  std::string name;
  std::string host;
  int port = 0;
  bool tls = false;
  std::vector<std::string> dnsNames;
  // "http(s)://host:port" with the bound address.
  std::string baseUrl() const;
  // "http(s)://<name>:port": for clients that verify a DNS name while connecting to `host`.
  std::string baseUrlFor(const std::string& dnsName) const;
};

// One recorded request, as it arrived.
struct LoggedRequest {
  std::string listener;
  std::string method;
  std::string path;                               // without the query
  std::string target;                             // path and query as sent
  std::multimap<std::string, std::string> query;  // decoded query parameters
  std::map<std::string, std::string> headers;     // names lower-cased
  std::string body;
  std::string remoteAddr;
  int status = 0;  // what was answered (0: connection reset)
  std::chrono::system_clock::time_point at;

  bool hasHeader(const std::string& name) const;
  std::string header(const std::string& name) const;  // empty when absent
  std::string queryValue(const std::string& name) const;
};

class RequestLog {
 public:
  static constexpr size_t kMaxEntries = 20000;  // the oldest half is dropped past this

  void add(LoggedRequest r);
  std::vector<LoggedRequest> all() const;
  // Requests whose path equals `path`, or ends with it on a segment boundary
  // ("/user/info" matches "/api/v1/user/info").
  std::vector<LoggedRequest> forPath(const std::string& path) const;
  size_t count(const std::string& path) const;
  std::optional<LoggedRequest> last(const std::string& path) const;
  size_t size() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedRequest> entries_;
};

// True when `path` equals `key` or ends with it at a "/" boundary.
bool pathMatches(const std::string& path, const std::string& key);

// A scripted misbehaviour of one path. With `delay` set and nothing else, the request is
// answered normally after the delay; otherwise the fault's own answer replaces it.
struct Fault {
  int status = 0;    // 0: no answer of its own (delay only / reset)
  std::string body;  // answer body
  std::string contentType = "application/json";
  std::chrono::milliseconds delay{0};
  bool reset = false;  // abort the TCP connection without an answer (RST)
  int times = -1;      // how many requests it applies to; -1: until cleared
  std::map<std::string, std::string> headers;

  // {"message": message} with the status (401, 403, 429, 5xx ...).
  static Fault json(int status, const std::string& message);
  // A JSON body without "message" (e.g. a 429 without a message): {}.
  static Fault emptyJson(int status);
  // A small HTML page (CDN block page, gateway error ...), also usable with status 200.
  static Fault html(int status);
  // A plain text that is not JSON.
  static Fault text(int status, const std::string& text);
  // `length` characters of plain text at status 200.
  static Fault longText(size_t length);
  static Fault delayed(std::chrono::milliseconds delay);
  static Fault connectionReset();
  // A body announced as JSON that does not parse (cut off in the middle), with the status.
  static Fault malformedJson(int status = 200);
  // A fault described in JSON, as the control route takes it: {"status", "body",
  // "contentType", "malformed" (true: malformedJson's body), "delayMs", "drop" (true: the
  // connection is dropped), "times"}; missing keys keep the defaults. Throws BadRequest for
  // a value of the wrong kind.
  static Fault fromJson(const nlohmann::json& j);
  Fault& once() {
    times = 1;
    return *this;
  }
};

class HttpStandIn {
 public:
  explicit HttpStandIn(std::shared_ptr<TestCa> ca = nullptr);
  virtual ~HttpStandIn();
  HttpStandIn(const HttpStandIn&) = delete;
  HttpStandIn& operator=(const HttpStandIn&) = delete;

  // Binds and starts serving at once; throws std::runtime_error when the address is taken.
  ListenerInfo addListener(const ListenerSpec& spec);
  // Shorthands for addListener. HTTPS leaves are issued for `dnsNames` and the bound address.
  ListenerInfo addHttp(const std::string& name = "http", const std::string& host = "127.0.0.1",
                       int port = 0);
  ListenerInfo addHttps(const std::string& name = "https", const std::string& host = "127.0.0.1",
                        std::vector<std::string> dnsNames = {"localhost"},
                        CertKind cert = CertKind::Valid, int port = 0);
  std::vector<ListenerInfo> listeners() const;
  ListenerInfo listener(const std::string& name) const;  // throws when unknown
  // Stops every listener (also wakes delayed requests). Called by the destructor.
  void stop();

  TestCa& ca() { return *ca_; }
  std::shared_ptr<TestCa> caShared() const { return ca_; }
  RequestLog& log() { return log_; }

  // Faults keyed by path (matched as RequestLog::forPath does; "*" matches every path).
  void setFault(const std::string& path, Fault fault);
  // Queues a fault behind those the path has: with `times` set, each applies to its requests in
  // turn ("500 once, then a malformed body once, then normal answers").
  void addFault(const std::string& path, Fault fault);
  // The faults set now, in order, as fromJson reads them (with "path").
  nlohmann::json faultsJson() const;
  // Lets the faults be set over HTTP at `path` (none by default): POST a fault of fromJson's
  // form with "path" (and "replace": true to drop the path's earlier ones) queues it, DELETE
  // clears every fault (or the one "?path=" names), GET lists them. Faults never apply there.
  void setFaultControlRoute(std::string path);
  void clearFault(const std::string& path);
  void clearFaults();

  // Shifts the "Date" header by `offset` (to test clock skew handling).
  void setDateOffset(std::chrono::seconds offset);

  // The most requests of a path (matched as RequestLog::forPath does) that were being served at
  // the same time, counted from the listener's first byte to its answer.
  int peakConcurrent(const std::string& path) const;
  // How many answers to a path (matched as RequestLog::forPath does) the listeners have
  // written out whole to their connections.
  int answersWritten(const std::string& path) const;

  // What the stand-in answers.
  struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::map<std::string, std::string> headers;
    // Headers that may repeat (several Set-Cookie or Location lines), sent after `headers`.
    std::vector<std::pair<std::string, std::string>> repeatedHeaders = {};
    // With a delay, the body goes out in pieces of `chunkSize` bytes with the delay before each
    // (a slow transfer; the length is still announced).
    std::chrono::milliseconds chunkDelay{0};
    size_t chunkSize = 4096;
  };
  struct Incoming {
    const LoggedRequest& log;
    const httplib::Request& raw;
    const ListenerInfo& listener;
  };

 protected:
  // Answers one request. Throwing BadRequest (or a JSON error) gives a 400 with the message.
  virtual Answer handle(const Incoming& in) = 0;

  // Sleeps up to `d`; returns early (false) when the stand-in is stopping.
  bool sleepFor(std::chrono::milliseconds d);

 private:
  struct Listener;
  void serve(Listener& l, const httplib::Request& req, httplib::Response& res);
  std::optional<Fault> takeFault(const std::string& path);
  std::string dateHeader() const;

  std::shared_ptr<TestCa> ca_;
  RequestLog log_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::vector<std::pair<std::string, Fault>> faults_;
  std::string controlRoute_;
  bool controlRequest(const httplib::Request& req, httplib::Response& res);
  std::chrono::seconds dateOffset_{0};
  std::map<std::string, std::pair<int, int>> concurrent_;  // path -> (now, peak)
  std::map<std::string, int> written_;                     // path -> answers written
  std::condition_variable stopCv_;
  bool stopping_ = false;
};

// Thrown by handlers for input they cannot use; becomes 400 {"message": what()}.
struct BadRequest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vusk::testbed
