#include "testbed/image_host/image_host_server.h"

#include <nlohmann/json.hpp>

namespace vusk::testbed {

namespace {

bool isBase64(const std::string& s) {
  if (s.empty() || s.size() % 4 != 0) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum || c == '+' || c == '/') continue;
    if (c == '=' && i + 2 >= s.size()) continue;
    return false;
  }
  return true;
}

int decodedValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  return c == '+' ? 62 : 63;
}

std::string decodeBase64(const std::string& s) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : s) {
    if (c == '=') break;
    buffer = (buffer << 6) | static_cast<unsigned>(decodedValue(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `name` in a URL-encoded form ("+" is a blank, "%XX" a byte); empty when absent.
std::string formField(const std::string& body, const std::string& name) {
  size_t at = 0;
  while (at <= body.size()) {
    size_t end = body.find('&', at);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(at, end - at);
    const size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name && eq != std::string::npos) {
      std::string out;
      for (size_t i = eq + 1; i < pair.size(); ++i) {
        if (pair[i] == '+') {
          out.push_back(' ');
        } else if (pair[i] == '%' && i + 2 < pair.size() && hexValue(pair[i + 1]) >= 0 &&
                   hexValue(pair[i + 2]) >= 0) {
          out.push_back(static_cast<char>(hexValue(pair[i + 1]) * 16 + hexValue(pair[i + 2])));
          i += 2;
        } else {
          out.push_back(pair[i]);
        }
      }
      return out;
    }
    at = end + 1;
  }
  return {};
}

HttpStandIn::Answer failure(int status, const std::string& message) {
  const nlohmann::json body = {
      {"success", false}, {"status_code", status}, {"error", {{"message", message}}}};
  return {status, body.dump(), "application/json", {}};
}

}  // namespace

ImageHostServer::ImageHostServer() = default;

ImageHostServer::~ImageHostServer() { stop(); }

ListenerInfo ImageHostServer::addHost(const std::string& name, const std::string& host, int port) {
  ListenerSpec spec;
  spec.name = name;
  spec.host = host;
  spec.port = port;
  spec.streamBodies = true;
  return addListener(spec);
}

void ImageHostServer::setKey(std::string key) {
  std::lock_guard lock(mutex_);
  key_ = std::move(key);
}

void ImageHostServer::setMode(Mode mode, int status, std::string message,
                              std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
  status_ = status;
  message_ = std::move(message);
  delay_ = delay;
}

std::vector<std::string> ImageHostServer::uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

std::string ImageHostServer::pictureUrl(const std::string& listener, size_t n) const {
  return this->listener(listener).baseUrl() + "/i/" + std::to_string(n) + ".jpg";
}

HttpStandIn::Answer ImageHostServer::handle(const Incoming& in) {
  const std::string& path = in.log.path;
  if (path.rfind("/i/", 0) == 0 && in.log.method == "GET") {
    const std::string number = path.substr(3, path.find('.') - 3);
    std::lock_guard lock(mutex_);
    size_t n = 0;
    try {
      n = static_cast<size_t>(std::stoul(number));
    } catch (const std::exception&) {
      return {404, R"({"message":"not found"})", "application/json", {}};
    }
    if (n >= uploads_.size()) return {404, R"({"message":"not found"})", "application/json", {}};
    return {200, decodeBase64(uploads_[n]), "image/jpeg", {}};
  }
  if (path != kUploadPath) return {404, R"({"message":"not found"})", "application/json", {}};
  if (in.log.method != "POST") return failure(405, "method not allowed");

  Mode mode;
  int status;
  std::string message, key;
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(mutex_);
    mode = mode_;
    status = status_;
    message = message_;
    key = key_;
    delay = delay_;
  }
  if (mode == Mode::slow && !sleepFor(delay)) return failure(503, "stopping");
  if (mode == Mode::status) return failure(status, message.empty() ? "failed" : message);
  if (in.log.queryValue("key") != key) return failure(400, "Invalid API v1 key.");
  const std::string image = formField(in.log.body, "image");
  if (!isBase64(image)) return failure(400, "Invalid base64 string.");
  if (mode == Mode::noSuccess) {
    nlohmann::json body = {{"success", false}, {"status_code", 200}};
    if (!message.empty()) body["error"] = {{"message", message}};
    return {200, body.dump(), "application/json", {}};
  }
  size_t n;
  {
    std::lock_guard lock(mutex_);
    uploads_.push_back(image);
    n = uploads_.size() - 1;
  }
  const std::string url = in.listener.baseUrl() + "/i/" + std::to_string(n) + ".jpg";
  const nlohmann::json body = {
      {"success", true}, {"status", 200}, {"data", {{"id", std::to_string(n)}, {"url", url}}}};
  return {200, body.dump(), "application/json; charset=utf-8", {}};
}

}  // namespace vusk::testbed
