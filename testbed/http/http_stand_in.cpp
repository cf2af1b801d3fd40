/*
 * Runs HTTP and HTTPS listeners whose requests pass through one path, serve(), which logs them,
 * applies scripted faults and otherwise asks the subclass's handle() for the answer. Each listener
 * has its own server and thread, while the faults, counters, clock offset and stop flag are shared
 * under one mutex. Faults are set from code or over an optional control route, which bypasses the
 * log and the faults. stop() wakes the delayed answers and joins the threads, and it has to run
 * before a subclass's members are destroyed.
 */
#include "testbed/http/http_stand_in.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "testbed/common/text.h"

namespace vusk::testbed {

namespace {

// Bodies up to this size may be compressed by the server library when the client asks for it.
constexpr size_t kLargestCompressedBody = 256 * 1024;

std::string jsonMessage(const std::string& message) {
  return nlohmann::json{{"message", message}}.dump();
}

// Address and port of one end of a socket, as text.
bool endpointOf(int fd, bool peer, std::string& addr, int& port) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len)
                : getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  // Fails for descriptors that are not connected sockets, which is how socketOf() passes over
  // files and listening sockets.
  if (rc != 0) return false;
  char buf[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
    port = ntohs(in->sin_port);
  } else if (ss.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
    inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
    port = ntohs(in6->sin6_port);
  } else {
    return false;
  }
  addr = buf;
  return true;
}

// The accepted socket that carries `req` (plain HTTP does not hand it to handlers).
int socketOf(const httplib::Request& req) {
  // TLS requests carry their SSL object, which knows its descriptor; plain ones are found by
  // searching the process's open descriptors.
  if (req.ssl != nullptr) return SSL_get_fd(req.ssl);
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int found = -1;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(e->d_name, &end, 10);
    // Skips "." and "..", whose names are not numbers.
    if (end == e->d_name || *end != '\0') continue;
    std::string addr;
    int port = 0;
    if (!endpointOf(static_cast<int>(fd), true, addr, port)) continue;
    // With client and server in one process both ends are listed. For a client on port 40000
    // calling port 8080, only the accepted end has 40000 as its peer; the client's own end has
    // 8080.
    if (port != req.remote_port || addr != req.remote_addr) continue;
    std::string laddr;
    int lport = 0;
    if (!endpointOf(static_cast<int>(fd), false, laddr, lport) || lport != req.local_port) continue;
    found = static_cast<int>(fd);
    break;
  }
  closedir(dir);
  return found;
}

// Aborts the connection with a RST and no answer. The descriptor number is taken over by an
// unconnected socket, so the server's own later writes fail and its close stays harmless.
void resetConnection(const httplib::Request& req) {
  int fd = socketOf(req);
  if (fd < 0) return;
  // Lingering for zero seconds makes the close send a RST instead of an orderly end.
  linger lg{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  int dummy = socket(AF_INET, SOCK_STREAM, 0);
  if (dummy < 0) {
    // With no spare descriptor the connection is only shut down, and the number stays with it.
    shutdown(fd, SHUT_RDWR);
    return;
  }
  // Closes the old socket and puts the dummy on its number in one step, so another thread cannot
  // be given that number in between.
  dup2(dummy, fd);
  close(dummy);
}

}  // namespace

std::string ListenerInfo::baseUrl() const {
  return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(port);
}

std::string ListenerInfo::baseUrlFor(const std::string& dnsName) const {
  return std::string(tls ? "https://" : "http://") + dnsName + ":" + std::to_string(port);
}

bool LoggedRequest::hasHeader(const std::string& name) const {
  return headers.count(lowerAscii(name)) > 0;
}

std::string LoggedRequest::header(const std::string& name) const {
  auto it = headers.find(lowerAscii(name));
  return it == headers.end() ? std::string() : it->second;
}

std::string LoggedRequest::queryValue(const std::string& name) const {
  auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

bool pathMatches(const std::string& path, const std::string& key) {
  if (key == "*" || path == key) return true;
  // Other keys match as the end of the path and must start with '/', so they begin at a segment:
  // "/user" matches "/api/user" but not "/api/superuser". A key without the slash matches only as
  // the whole path.
  if (key.empty() || key.front() != '/' || key.size() > path.size()) return false;
  return path.compare(path.size() - key.size(), key.size(), key) == 0;
}

void RequestLog::add(LoggedRequest r) {
  // At the limit the oldest half goes at once, so the costly shift of the vector is rare. Counts
  // taken before and after that point cannot be compared.
  std::lock_guard lock(mutex_);
  // A long manual run must not grow without bound; tests stay far below this.
  if (entries_.size() >= kMaxEntries)
    entries_.erase(entries_.begin(), entries_.begin() + kMaxEntries / 2);
  entries_.push_back(std::move(r));
}

std::vector<LoggedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, since server threads may add entries as soon as the lock is released.
  return entries_;
}

std::vector<LoggedRequest> RequestLog::forPath(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<LoggedRequest> out;
  for (const auto& e : entries_)
    if (pathMatches(e.path, path)) out.push_back(e);
  return out;
}

size_t RequestLog::count(const std::string& path) const { return forPath(path).size(); }

std::optional<LoggedRequest> RequestLog::last(const std::string& path) const {
  // Entries are kept in the order they were added, so the last match is the newest.
  auto list = forPath(path);
  if (list.empty()) return std::nullopt;
  return list.back();
}

size_t RequestLog::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

namespace {
Fault answerFault(int status, std::string body, std::string contentType = "application/json") {
  Fault f;
  f.status = status;
  f.body = std::move(body);
  f.contentType = std::move(contentType);
  return f;
}
}  // namespace

Fault Fault::json(int status, const std::string& message) {
  return answerFault(status, jsonMessage(message));
}

Fault Fault::emptyJson(int status) { return answerFault(status, "{}"); }

Fault Fault::html(int status) {
  return answerFault(status,
                     "<!DOCTYPE html>\n<html><head><title>" + std::to_string(status) +
                         "</title></head><body><h1>Access denied</h1><p>Request "
                         "blocked.</p></body></html>\n",
                     "text/html; charset=utf-8");
}

Fault Fault::text(int status, const std::string& text) {
  return answerFault(status, text, "text/plain; charset=utf-8");
}

Fault Fault::longText(size_t length) {
  std::string body;
  // The body grows one character at a time, cycling through the words without their terminating
  // null, and ends at exactly the length asked for.
  body.reserve(length);
  static constexpr char kWords[] = "service temporarily unavailable ";
  while (body.size() < length) body += kWords[body.size() % (sizeof kWords - 1)];
  return text(200, body);
}

Fault Fault::delayed(std::chrono::milliseconds delay) {
  Fault f;
  f.delay = delay;
  return f;
}

Fault Fault::connectionReset() {
  Fault f;
  f.reset = true;
  return f;
}

Fault Fault::malformedJson(int status) {
  return answerFault(status, R"({"data": {"email": "cut off in the mid)");
}

Fault Fault::fromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw BadRequest("a fault is a JSON object");
  Fault f;
  try {
    // The malformed preset comes first, so that explicit keys below can still override its status,
    // body or content type.
    if (j.value("malformed", false)) f = malformedJson(j.value("status", 200));
    f.status = j.value("status", f.status);
    f.body = j.value("body", f.body);
    f.contentType = j.value("contentType", f.contentType);
    f.delay = std::chrono::milliseconds(j.value("delayMs", 0));
    f.reset = j.value("drop", false);
    // Left out, the count is -1, and takeFault() then never uses the fault up.
    f.times = j.value("times", -1);
    if (j.contains("headers")) f.headers = j["headers"].get<std::map<std::string, std::string>>();
  } catch (const nlohmann::json::exception& e) {
    throw BadRequest(std::string("bad fault: ") + e.what());
  }
  // Status 0 is allowed: it means no canned answer, so a fault with only a delay still lets the
  // handler reply.
  if (f.status != 0 && (f.status < 100 || f.status > 599))
    throw BadRequest("bad fault: status " + std::to_string(f.status));
  return f;
}

// Lives behind a unique_ptr, so its address stays the same when the list of listeners grows; the
// request handlers hold a raw pointer to it.
struct HttpStandIn::Listener {
  ListenerInfo info;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
};

HttpStandIn::HttpStandIn(std::shared_ptr<TestCa> ca) : ca_(ca ? std::move(ca) : TestCa::create()) {}

HttpStandIn::~HttpStandIn() { stop(); }

ListenerInfo HttpStandIn::addListener(const ListenerSpec& spec) {
  auto l = std::make_unique<Listener>();
  l->info.name = spec.name;
  l->info.host = spec.host;
  l->info.tls = spec.tls;
  l->info.dnsNames = spec.dnsNames;
  if (spec.tls) {
    IssuedCert leaf = ca_->issue(spec.dnsNames, {spec.host}, spec.cert);
    // The memory BIO reads the PEM text in place without copying it, so leaf has to live until the
    // parsing is done.
    BIO* cb = BIO_new_mem_buf(leaf.certPem.data(), static_cast<int>(leaf.certPem.size()));
    X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO_free(cb);
    BIO* kb = BIO_new_mem_buf(leaf.keyPem.data(), static_cast<int>(leaf.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    BIO_free(kb);
    if (cert == nullptr || key == nullptr) throw std::runtime_error("stand-in: bad leaf");
    l->server = std::make_unique<httplib::SSLServer>(cert, key);
    // The server's TLS context holds its own references, so the local ones are released here.
    X509_free(cert);
    EVP_PKEY_free(key);
  } else {
    l->server = std::make_unique<httplib::Server>();
  }
  if (!l->server->is_valid()) throw std::runtime_error("stand-in: server setup failed");
  Listener* raw = l.get();
  auto handler = [this, raw](const httplib::Request& req, httplib::Response& res) {
    serve(*raw, req, res);
  };
  l->server->Get(".*", handler);
  if (spec.streamBodies) {
    l->server->Post(".*", [this, raw](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
      // In this form the library leaves the body for the handler to read. The request is const, so
      // a copy collects the pieces and goes to serve() looking like any other request.
      httplib::Request whole = req;
      reader([&whole](const char* data, size_t length) {
        whole.body.append(data, length);
        return true;
      });
      serve(*raw, whole, res);
    });
  } else {
    l->server->Post(".*", handler);
  }
  l->server->Put(".*", handler);
  l->server->Delete(".*", handler);
  l->server->Patch(".*", handler);
  l->server->Options(".*", handler);
  // An idle connection is closed after two seconds, which frees the worker that was waiting on it.
  l->server->set_keep_alive_timeout(2);
  // The server calls its logger once an answer has gone out whole.
  l->server->set_logger([this](const httplib::Request& req, const httplib::Response&) {
    // Counted per concrete path; answersWritten() adds up the paths that match its key.
    std::lock_guard lock(mutex_);
    ++written_[req.path];
  });
  l->server->set_error_handler([this](const httplib::Request&, httplib::Response& res) {
    // The library also calls this for error statuses that serve() has set, so a body already in
    // place is kept.
    if (res.body.empty()) {
      res.set_content(jsonMessage("bad request"), "application/json");
    }
    if (!res.has_header("Date")) res.set_header("Date", dateHeader());
  });
  l->server->set_exception_handler(
      [this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(jsonMessage("internal error"), "application/json");
        if (!res.has_header("Date")) res.set_header("Date", dateHeader());
      });
  int port = spec.port;
  // Port 0 lets the system pick a free one, and the number it picked is what info reports.
  if (port == 0) {
    port = l->server->bind_to_any_port(spec.host);
    if (port < 0) throw std::runtime_error("stand-in: cannot bind " + spec.host);
  } else if (!l->server->bind_to_port(spec.host, port)) {
    throw std::runtime_error("stand-in: cannot bind " + spec.host + ":" + std::to_string(port));
  }
  l->info.port = port;
  // The socket is already bound, so binding errors were thrown on the caller's thread. The wait
  // below returns control only once the server loop runs.
  l->thread = std::thread([raw] { raw->server->listen_after_bind(); });
  while (!l->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Copied before the listener is moved into the list, after which l is empty.
  ListenerInfo info = l->info;
  std::lock_guard lock(mutex_);
  listeners_.push_back(std::move(l));
  return info;
}

ListenerInfo HttpStandIn::addHttp(const std::string& name, const std::string& host, int port) {
  ListenerSpec spec;
  spec.name = name;
  spec.host = host;
  spec.port = port;
  return addListener(spec);
}

ListenerInfo HttpStandIn::addHttps(const std::string& name, const std::string& host,
                                   std::vector<std::string> dnsNames, CertKind cert, int port) {
  ListenerSpec spec = {name, host, port, true, cert, std::move(dnsNames)};
  return addListener(spec);
}

std::vector<ListenerInfo> HttpStandIn::listeners() const {
  std::lock_guard lock(mutex_);
  std::vector<ListenerInfo> out;
  for (const auto& l : listeners_) out.push_back(l->info);
  return out;
}

ListenerInfo HttpStandIn::listener(const std::string& name) const {
  // Throws std::out_of_range for an unknown name, and the first listener wins when two share a
  // name.
  std::lock_guard lock(mutex_);
  for (const auto& l : listeners_)
    if (l->info.name == name) return l->info;
  throw std::out_of_range("no listener named " + name);
}

void HttpStandIn::stop() {
  std::vector<std::unique_ptr<Listener>> list;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taking the list out under the lock makes a second call find nothing to do. The joins happen
    // without the lock, because requests still running need it to finish.
    list.swap(listeners_);
  }
  // Ends the waits in sleepFor(), so that a long delay does not hold up the joins.
  stopCv_.notify_all();
  for (auto& l : list) l->server->stop();
  for (auto& l : list)
    if (l->thread.joinable()) l->thread.join();
}

void HttpStandIn::setFault(const std::string& path, Fault fault) {
  std::lock_guard lock(mutex_);
  // Replaces the first fault with this exact key in place, keeping its position; if there is none,
  // the fault is appended.
  for (auto& [key, f] : faults_) {
    if (key == path) {
      f = std::move(fault);
      return;
    }
  }
  faults_.emplace_back(path, std::move(fault));
}

void HttpStandIn::addFault(const std::string& path, Fault fault) {
  std::lock_guard lock(mutex_);
  // Appends even when the key is present, so faults play in sequence: a 500 with times 1 followed
  // by a 503 gives one 500, then 503s.
  faults_.emplace_back(path, std::move(fault));
}

nlohmann::json HttpStandIn::faultsJson() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [path, f] : faults_)
    out.push_back({{"path", path},
                   {"status", f.status},
                   {"body", f.body},
                   {"contentType", f.contentType},
                   {"delayMs", f.delay.count()},
                   {"drop", f.reset},
                   {"times", f.times}});
  return out;
}

void HttpStandIn::setFaultControlRoute(std::string path) {
  std::lock_guard lock(mutex_);
  controlRoute_ = std::move(path);
}

bool HttpStandIn::controlRequest(const httplib::Request& req, httplib::Response& res) {
  {
    // The lock covers only the route check, because the calls below take the same mutex
    // themselves.
    std::lock_guard lock(mutex_);
    if (controlRoute_.empty() || req.path != controlRoute_) return false;
  }
  auto answer = [&res](int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
  };
  try {
    if (req.method == "GET") {
      answer(200, faultsJson());
    } else if (req.method == "DELETE") {
      // DELETE without a path parameter removes the faults of all paths.
      if (req.has_param("path"))
        clearFault(req.get_param_value("path"));
      else
        clearFaults();
      answer(200, faultsJson());
    } else if (req.method == "POST") {
      const nlohmann::json j = nlohmann::json::parse(req.body);
      const std::string path = j.is_object() ? j.value("path", std::string()) : std::string();
      if (path.empty()) throw BadRequest("a fault needs its \"path\"");
      // Parsed before anything is removed, so a bad request leaves the existing faults as they
      // were.
      Fault fault = Fault::fromJson(j);
      if (j.value("replace", false)) clearFault(path);
      addFault(path, std::move(fault));
      answer(200, faultsJson());
    } else {
      answer(405, {{"message", "GET, POST or DELETE"}});
    }
  } catch (const BadRequest& e) {
    answer(400, {{"message", e.what()}});
  } catch (const nlohmann::json::exception& e) {
    answer(400, {{"message", std::string("malformed request: ") + e.what()}});
  }
  return true;
}

void HttpStandIn::clearFault(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Compares keys exactly, unlike the matching of requests: clearing "/user" leaves a fault set
  // for "/api/user" or "*".
  std::erase_if(faults_, [&](const auto& p) { return p.first == path; });
}

void HttpStandIn::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void HttpStandIn::setDateOffset(std::chrono::seconds offset) {
  std::lock_guard lock(mutex_);
  dateOffset_ = offset;
}

bool HttpStandIn::sleepFor(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  // True when the full time has passed, false when stop() cut it short. The wait releases the
  // mutex, so other requests go on meanwhile.
  return !stopCv_.wait_for(lock, d, [this] { return stopping_; });
}

int HttpStandIn::answersWritten(const std::string& path) const {
  std::lock_guard lock(mutex_);
  int written = 0;
  for (const auto& [p, count] : written_)
    if (pathMatches(p, path)) written += count;
  return written;
}

int HttpStandIn::peakConcurrent(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // The highest single peak, not a sum: matching paths with peaks 3 and 2 give 3, since those need
  // not have happened together.
  int peak = 0;
  for (const auto& [p, counts] : concurrent_)
    if (pathMatches(p, path)) peak = std::max(peak, counts.second);
  return peak;
}

std::optional<Fault> HttpStandIn::takeFault(const std::string& path) {
  std::lock_guard lock(mutex_);
  // An exact or longer key wins over "*".
  auto best = faults_.end();
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!pathMatches(path, it->first)) continue;
    // The first match in the list stays chosen unless it is "*" and a more specific key follows.
    // Between two specific keys the one added earlier wins.
    if (best == faults_.end() || (best->first == "*" && it->first != "*")) best = it;
  }
  if (best == faults_.end()) return std::nullopt;
  // Copied first, because the erase below destroys the stored fault.
  Fault f = best->second;
  // With times 2, the first request leaves 1 and the second reaches 0 and removes the fault. Zero
  // or a negative count never runs out.
  if (best->second.times > 0 && --best->second.times == 0) faults_.erase(best);
  return f;
}

std::string HttpStandIn::dateHeader() const {
  std::chrono::seconds offset;
  {
    std::lock_guard lock(mutex_);
    offset = dateOffset_;
  }
  // The offset shifts only the date that is sent, so a client can be shown a server clock that
  // runs ahead or behind; log entries keep the real time.
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + offset);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

void HttpStandIn::serve(Listener& l, const httplib::Request& req, httplib::Response& res) {
  // Comes first, so that control requests are neither logged nor hit by a fault, not even one set
  // for "*".
  if (controlRequest(req, res)) return;
  LoggedRequest entry;
  entry.listener = l.info.name;
  entry.method = req.method;
  entry.path = req.path;
  entry.target = req.target;
  for (const auto& [k, v] : req.params) entry.query.emplace(k, v);
  // Names are stored in lower case because header() and hasHeader() look them up that way. Of
  // repeated headers the last one read remains.
  for (const auto& [k, v] : req.headers) entry.headers[lowerAscii(k)] = v;
  entry.body = req.body;
  entry.remoteAddr = req.remote_addr;
  entry.at = std::chrono::system_clock::now();

  {
    std::lock_guard lock(mutex_);
    // The pair holds the requests inside serve() now and the highest number so far; only the first
    // goes down again.
    auto& [now, peak] = concurrent_[req.path];
    peak = std::max(peak, ++now);
  }
  // Lowers the count on each way out of serve(), including the early return for a reset. Time
  // spent in a fault's delay therefore counts as concurrent.
  struct Leaving {
    HttpStandIn* self;
    const std::string& path;
    ~Leaving() {
      std::lock_guard lock(self->mutex_);
      --self->concurrent_[path].first;
    }
  } leaving{this, req.path};

  Answer answer;
  // Taken once per request, before the delay, so parallel requests each use up one of a limited
  // fault's times.
  std::optional<Fault> fault = takeFault(req.path);
  if (fault && fault->delay.count() > 0) {
    // Runs before the checks below, so a delay combines with a reset, a canned status or the
    // normal answer.
    if (!sleepFor(fault->delay)) {
      fault->reset = true;  // stopping: drop the connection
    }
  }
  if (fault && fault->reset) {
    // Logged first: a client that saw the reset finds the entry.
    entry.status = 0;
    log_.add(std::move(entry));
    resetConnection(req);
    return;
  }
  if (fault && fault->status != 0) {
    answer.status = fault->status;
    answer.body = fault->body;
    answer.contentType = fault->contentType;
    answer.headers = fault->headers;
  } else {
    try {
      // Called without the mutex, possibly on several threads at once, so a subclass guards its
      // own state.
      answer = handle(Incoming{entry, req, l.info});
    } catch (const BadRequest& e) {
      answer = Answer{400, jsonMessage(e.what()), "application/json", {}};
    } catch (const nlohmann::json::exception& e) {
      answer = Answer{
          400, jsonMessage(std::string("malformed request: ") + e.what()), "application/json", {}};
    } catch (const std::exception& e) {
      answer = Answer{500, jsonMessage(e.what()), "application/json", {}};
    }
  }
  res.status = answer.status;
  for (const auto& [k, v] : answer.headers) res.set_header(k, v);
  // The library's set_header adds rather than replaces, so one name can go out several times.
  for (const auto& [k, v] : answer.repeatedHeaders) res.set_header(k, v);
  res.set_header("Date", dateHeader());
  // A 304 carries no body, whatever the handler returned.
  if (answer.status == 304) {
    res.body.clear();
  } else if ((answer.chunkDelay.count() > 0 && !answer.body.empty()) ||
             answer.body.size() > kLargestCompressedBody) {
    // A body with a length announced up front goes out as it is: the server library would
    // otherwise compress it at brotli's slowest level, about a megabyte a second, where a
    // real panel's web server sends a large subscription plain or compressed in a moment.
    auto body = std::make_shared<std::string>(std::move(answer.body));
    const auto delay = answer.chunkDelay;
    // At least 1, since a chunk of 0 would never advance. With a delay, a 10-byte body in chunks
    // of 4 goes out as 4, 4 and 2; without one it is offered whole.
    const size_t chunk = delay.count() > 0 ? std::max<size_t>(1, answer.chunkSize) : body->size();
    // The library calls the provider after serve() has returned, so the lambda shares ownership of
    // the body.
    res.set_content_provider(
        body->size(), answer.contentType,
        [this, body, chunk, delay](size_t offset, size_t, httplib::DataSink& sink) {
          // The pause also comes before the first chunk. Returning false makes the library give up
          // the transfer.
          if (delay.count() > 0 && !sleepFor(delay)) return false;  // stopping: drop it
          const size_t n = std::min(chunk, body->size() - offset);
          return sink.write(body->data() + offset, n);
        });
  } else {
    res.set_content(answer.body, answer.contentType);
  }
  // Logged before the library sends the answer, so a client that has received it finds the entry.
  // The status is there even if the transfer then breaks off; answersWritten() tells whether it
  // went out.
  entry.status = answer.status;
  log_.add(std::move(entry));
}

}  // namespace vusk::testbed
