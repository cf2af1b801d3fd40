#include "testbed/http/installer_host.h"

#include <openssl/sha.h>

#include <cstdio>

namespace vusk::testbed {

InstallerHost::InstallerHost(std::shared_ptr<TestCa> ca) : HttpStandIn(std::move(ca)) {}

InstallerHost::~InstallerHost() { stop(); }

void InstallerHost::setRoute(const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void InstallerHost::setRedirect(const std::string& path, const std::string& location, int status) {
  Route r;
  r.status = status;
  r.body = "redirecting";
  r.contentType = "text/plain";
  r.headers["Location"] = location;
  setRoute(path, std::move(r));
}

std::string InstallerHost::setRedirectChain(const std::string& prefix, int hops,
                                            const std::string& finalPath) {
  for (int i = 1; i <= hops; ++i) {
    const std::string next = i == hops ? finalPath : prefix + std::to_string(i + 1);
    setRedirect(prefix + std::to_string(i), next);
  }
  return hops > 0 ? prefix + "1" : finalPath;
}

void InstallerHost::clearRoutes() {
  std::lock_guard lock(mutex_);
  routes_.clear();
}

namespace {
std::string binaryBody(std::string magic, size_t size) {
  std::string body = std::move(magic);
  for (size_t i = body.size(); i < size; ++i) body.push_back(static_cast<char>((i * 7 + 3) % 256));
  return body;
}
}  // namespace

std::string InstallerHost::windowsExecutable(size_t size) { return binaryBody("MZ", size); }

std::string InstallerHost::zipPackage(size_t size) {
  return binaryBody(std::string("PK\x03\x04", 4), size);
}

std::string InstallerHost::htmlPage() {
  return "\n  <!DOCTYPE html><html><head><title>404 Not Found</title></head>"
         "<body><h1>Not Found</h1><p>The link has expired.</p></body></html>\n";
}

std::string InstallerHost::sha256Hex(const std::string& body) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
  std::string hex;
  char buf[3];
  for (unsigned char b : digest) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
  }
  return hex;
}

HttpStandIn::Answer InstallerHost::handle(const Incoming& in) {
  Route route;
  {
    std::lock_guard lock(mutex_);
    const auto it = routes_.find(in.log.path);
    if (it == routes_.end()) return Answer{404, htmlPage(), "text/html", {}};
    route = it->second;
  }
  Answer a;
  a.status = route.status;
  a.body = route.body;
  a.contentType = route.contentType;
  a.headers = route.headers;
  a.chunkDelay = route.chunkDelay;
  a.chunkSize = route.chunkSize;
  if (in.log.method == "HEAD") {
    if (route.headStatus) a.status = *route.headStatus;
    if (route.headHeaders) a.headers = *route.headHeaders;
    a.chunkDelay = std::chrono::milliseconds(0);
  }
  return a;
}

}  // namespace vusk::testbed
