#include "service/transport/http.h"

#include <charconv>

#include "service/hub/text.h"

namespace vusk::helper {

namespace {

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 413:
      return "Payload Too Large";
    default:
      return "Error";
  }
}

bool isTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 32 || u >= 127) return false;
  switch (c) {
    case '(':
    case ')':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '{':
    case '}':
    case '"':
      return false;
    default:
      return true;
  }
}

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equalsIgnoringAsciiCase(key, name)) return value;
  return std::nullopt;
}

bool HttpRequest::wantsClose() const {
  const auto connection = header("connection");
  const std::string value = connection ? asciiLower(trimmed(*connection)) : std::string();
  if (version == "HTTP/1.0") return value != "keep-alive";
  return value.find("close") != std::string::npos;
}

std::string serializeResponse(const HttpResponse& response, bool close) {
  std::string out =
      "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
  out += "content-type: " + response.contentType + "\r\n";
  out += "content-length: " + std::to_string(response.body.size()) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  if (close) out += "connection: close\r\n";
  out += "\r\n";
  out += response.body;
  return out;
}

bool HttpRequestReader::fill() {
  char chunk[8192];
  const long n = read_(chunk, sizeof chunk);
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

HttpRequestReader::Outcome HttpRequestReader::next(HttpRequest& request) {
  request = HttpRequest();
  size_t headEnd;
  while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (buffer_.size() > kMaxHeadBytes) return Outcome::Malformed;
    if (!fill()) return buffer_.empty() ? Outcome::Closed : Outcome::Malformed;
  }
  if (headEnd > kMaxHeadBytes) return Outcome::Malformed;
  const std::string head = buffer_.substr(0, headEnd);
  buffer_.erase(0, headEnd + 4);

  size_t lineEnd = head.find("\r\n");
  const std::string startLine = head.substr(0, lineEnd);
  const auto sp1 = startLine.find(' ');
  const auto sp2 = startLine.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return Outcome::Malformed;
  request.method = startLine.substr(0, sp1);
  request.target = startLine.substr(sp1 + 1, sp2 - sp1 - 1);
  request.version = startLine.substr(sp2 + 1);
  if (request.method.empty() || request.target.empty() || request.target[0] != '/')
    return Outcome::Malformed;
  for (const char c : request.method)
    if (!isTokenChar(c)) return Outcome::Malformed;
  if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") return Outcome::Malformed;

  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return Outcome::Malformed;
    const std::string name = line.substr(0, colon);
    for (const char c : name)
      if (!isTokenChar(c)) return Outcome::Malformed;
    // Values keep their bytes (the routes judge them); only surrounding blanks go.
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    request.headers.emplace_back(name, value);
  }

  if (request.header("transfer-encoding")) return Outcome::Malformed;  // the client never chunks
  size_t length = 0;
  if (const auto cl = request.header("content-length")) {
    const std::string text = trimmed(*cl);
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
      return Outcome::Malformed;
    // A second, different length would let two readers split the stream differently.
    for (const auto& [name, value] : request.headers)
      if (equalsIgnoringAsciiCase(name, "content-length") && trimmed(value) != text)
        return Outcome::Malformed;
  }
  if (length > kMaxBodyBytes) return Outcome::Malformed;
  while (buffer_.size() < length)
    if (!fill()) return Outcome::Malformed;
  request.body = buffer_.substr(0, length);
  buffer_.erase(0, length);
  return Outcome::Request;
}

}  // namespace vusk::helper
