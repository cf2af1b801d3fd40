#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vusk::helper {

// One HTTP/1.1 request as the helper's routes see it.
struct HttpRequest {
  std::string method;
  std::string target;
  std::string version;                                       // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, in order
  std::string body;

  // The first value of a header (names compare ignoring ASCII case).
  std::optional<std::string> header(std::string_view name) const;
  // Whether the connection ends after this request's reply.
  bool wantsClose() const;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  // Extra headers, written after the standard ones.
  std::vector<std::pair<std::string, std::string>> headers;
  bool operator==(const HttpResponse&) const = default;
};

// The reply bytes: status line, content type, content length, the extra headers and, when the
// connection ends after it, "connection: close". No server header.
std::string serializeResponse(const HttpResponse& response, bool close);

// Reads requests one after the other from a byte source (a function that reads up to n bytes
// and gives the count, 0 at the end, -1 on an error).
class HttpRequestReader {
 public:
  using ReadFn = std::function<long(char* buffer, size_t size)>;
  static constexpr size_t kMaxHeadBytes = 16 * 1024;
  static constexpr size_t kMaxBodyBytes = 1024 * 1024;

  explicit HttpRequestReader(ReadFn read) : read_(std::move(read)) {}

  enum class Outcome { Request, Closed, Malformed };
  Outcome next(HttpRequest& request);

 private:
  bool fill();
  ReadFn read_;
  std::string buffer_;
};

}  // namespace vusk::helper
