/*
 * Reads HTTP/1.x requests out of a byte stream and builds responses, the WebSocket handshake value
 * and WebSocket frames. HttpRequestParser gathers bytes in buf_: feed() waits for the end of the
 * head, parseHead() fills current_ and chooses the body framing, and the body is then cut off by
 * length or by readChunked(). Once a request is complete, take() must be called before the next
 * one is parsed; bytes that came early wait in buf_. takeWebSocketFrame works the same way on a
 * buffer the caller owns.
 */
#include "http_message.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cctype>

#include "testbed/common/text.h"

namespace vusk::testbed {

namespace {

// Optional white space around header values and chunk sizes.
constexpr std::string_view kHeaderBlanks = " \t";

bool isToken(const std::string& s) {
  if (s.empty()) return false;
  // The unsigned char parameter matters: std::isalnum is undefined for the negative values a plain
  // char can have above 0x7f.
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool HttpRequest::keepAlive() const {
  const std::string c = lowerAscii(header("connection"));
  // HTTP/1.0 closes unless asked to stay open, HTTP/1.1 stays open unless asked to close. A
  // missing header reads as empty text and so gives the default of its version.
  if (http10) return c.find("keep-alive") != std::string::npos;
  return c.find("close") == std::string::npos;
}

bool HttpRequest::wantsWebSocket() const {
  return lowerAscii(header("upgrade")).find("websocket") != std::string::npos;
}

std::optional<std::string> percentDecode(const std::string& s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // Two characters must follow the percent sign. "%41" has size 3, so 0 + 2 passes and gives 4
      // * 16 + 1 = 65, "A"; "%4" has size 2 and is refused.
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

HttpRequestParser::State HttpRequestParser::fail(int status, std::string message) {
  error_ = std::move(message);
  errorStatus_ = status;
  state_ = State::error;
  return state_;
}

HttpRequestParser::State HttpRequestParser::feed(const QByteArray& bytes) {
  if (state_ == State::error) return state_;
  if (state_ == State::complete) {
    // A finished request is still waiting for take(), so new bytes are just queued behind it.
    buf_.append(bytes);
    return state_;
  }
  buf_.append(bytes);
  // With the head already parsed, buf_ holds body bytes only, and a blank line inside them must
  // not be taken for the end of a head.
  if (!haveHead_) {
    // Tolerate blank lines before a request line (RFC 9112 2.2).
    while (buf_.startsWith("\r\n")) buf_.remove(0, 2);
    const qsizetype end = buf_.indexOf("\r\n\r\n");
    if (end < 0) {
      if (buf_.size() > kMaxHead) return fail(431, "request head too large");
      return State::needMore;
    }
    // The same limit again, for a head whose end arrived in the same read that took it over the
    // size.
    if (end > kMaxHead) return fail(431, "request head too large");
    // On success parseHead returns needMore, so control goes on to the body, which may already be
    // in the buffer.
    if (parseHead(end) == State::error) return state_;
  }
  if (chunked_) return readChunked();
  // Without a declared length contentLength_ is 0, and the request completes here at once with an
  // empty body.
  if (buf_.size() < contentLength_) return State::needMore;
  current_.body = buf_.left(contentLength_);
  buf_.remove(0, contentLength_);
  state_ = State::complete;
  return state_;
}

HttpRequestParser::State HttpRequestParser::parseHead(qsizetype headEnd) {
  const std::string head = buf_.left(headEnd).toStdString();
  // The extra 4 drops the CR LF CR LF after the head, which leaves buf_ at the first body byte.
  buf_.remove(0, headEnd + 4);
  haveHead_ = true;
  current_ = HttpRequest{};
  if (head.find('\0') != std::string::npos) return fail(400, "NUL byte in request head");
  std::vector<std::string> lines;
  size_t pos = 0;
  while (true) {
    size_t nl = head.find("\r\n", pos);
    lines.push_back(head.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (nl == std::string::npos) break;
    pos = nl + 2;
  }
  // Request line: METHOD SP target SP HTTP/1.x
  const std::string& rl = lines[0];
  // Exactly two spaces are allowed. In "GET /a HTTP/1.1" they stand at 3 and 6; a third one makes
  // the line malformed.
  const size_t sp1 = rl.find(' ');
  const size_t sp2 = sp1 == std::string::npos ? sp1 : rl.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos ||
      rl.find(' ', sp2 + 1) != std::string::npos)
    return fail(400, "malformed request line");
  current_.method = rl.substr(0, sp1);
  current_.target = rl.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string version = rl.substr(sp2 + 1);
  if (!isToken(current_.method)) return fail(400, "malformed method");
  if (version == "HTTP/1.0")
    current_.http10 = true;
  else if (version != "HTTP/1.1")
    return fail(version.rfind("HTTP/", 0) == 0 ? 505 : 400, "unsupported HTTP version");
  // Targets must begin with a slash, so "*" and absolute URLs are refused.
  if (current_.target.empty() || current_.target[0] != '/') return fail(400, "malformed target");
  for (unsigned char c : current_.target)
    if (c <= 0x20 || c >= 0x7f) return fail(400, "malformed target");

  // The first entry of lines is the request line and does not count as a header.
  if (lines.size() - 1 > static_cast<size_t>(kMaxHeaders)) return fail(431, "too many headers");
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const size_t colon = l.find(':');
    if (colon == std::string::npos || colon == 0) return fail(400, "malformed header line");
    const std::string name = lowerAscii(l.substr(0, colon));
    if (!isToken(name)) return fail(400, "malformed header name");
    const std::string value = trimmed(l.substr(colon + 1), kHeaderBlanks);
    // Names are already lower-case, so "Accept: a" and "accept: b" join to "a, b". A repeated
    // Content-Length becomes "5, 5" and fails the digit check further down.
    auto it = current_.headers.find(name);
    if (it == current_.headers.end())
      current_.headers[name] = value;
    else
      it->second += ", " + value;
  }

  // Path and query.
  std::string path = current_.target;
  std::string query;
  if (auto q = path.find('?'); q != std::string::npos) {
    query = path.substr(q + 1);
    path = path.substr(0, q);
  }
  if (auto h = query.find('#'); h != std::string::npos) query = query.substr(0, h);
  // The path is split before it is decoded, so an escaped slash stays inside its segment:
  // "/a%2Fb/c" gives "a/b" and "c".
  size_t start = 1;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string seg =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    auto dec = percentDecode(seg, false);
    if (!dec) return fail(400, "malformed percent escape in path");
    if (!dec->empty() || slash != std::string::npos) current_.segments.push_back(*dec);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Empty segments survive in the middle but not at the end: "/a//b" gives "a", "", "b", while
  // "/a//" gives just "a" and "/" gives none.
  while (!current_.segments.empty() && current_.segments.back().empty())
    current_.segments.pop_back();
  size_t qs = 0;
  while (qs < query.size()) {
    size_t amp = query.find('&', qs);
    std::string pair = query.substr(qs, amp == std::string::npos ? std::string::npos : amp - qs);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      // A pair without "=" becomes a key with an empty value, because substr with npos takes the
      // whole pair.
      auto k = percentDecode(pair.substr(0, eq), true);
      auto v = percentDecode(eq == std::string::npos ? std::string() : pair.substr(eq + 1), true);
      if (!k || !v) return fail(400, "malformed percent escape in query");
      current_.query.emplace(*k, *v);
    }
    if (amp == std::string::npos) break;
    qs = amp + 1;
  }

  // Body framing.
  const std::string te = lowerAscii(current_.header("transfer-encoding"));
  const bool hasLength = current_.headers.count("content-length") > 0;
  if (!te.empty()) {
    // Two framings could disagree about where the body ends and the next request begins, so the
    // request is refused.
    if (hasLength) return fail(400, "both Content-Length and Transfer-Encoding");
    if (te != "chunked") return fail(501, "unsupported transfer encoding");
    chunked_ = true;
    return State::needMore;
  }
  if (hasLength) {
    const std::string cl = current_.header("content-length");
    // At most 12 digits go to std::stoll, which therefore cannot overflow and throw before the
    // size limit is checked.
    if (cl.empty() || cl.size() > 12 || !std::all_of(cl.begin(), cl.end(), ::isdigit))
      return fail(400, "Content-Length is not a number");
    const long long n = std::stoll(cl);
    if (n > kMaxBody) return fail(413, "request body too large");
    contentLength_ = static_cast<qsizetype>(n);
  }
  return State::needMore;
}

HttpRequestParser::State HttpRequestParser::readChunked() {
  // Each pass consumes one whole chunk. A partial chunk stays in buf_ untouched, and its size line
  // is parsed again on the next feed(); finished chunks are kept in chunkBody_.
  while (true) {
    const qsizetype nl = buf_.indexOf("\r\n");
    if (nl < 0) {
      if (buf_.size() > 1024) return fail(400, "chunk size line too long");
      return State::needMore;
    }
    std::string line = buf_.left(nl).toStdString();
    if (auto semi = line.find(';'); semi != std::string::npos) line = line.substr(0, semi);
    line = trimmed(line, kHeaderBlanks);
    // Eight hexadecimal digits are at most 0xffffffff, which fits the long long that std::stoll
    // returns.
    if (line.empty() || line.size() > 8 ||
        !std::all_of(line.begin(), line.end(), [](char c) { return hexValue(c) >= 0; }))
      return fail(400, "chunk size is not hexadecimal");
    const qsizetype size = static_cast<qsizetype>(std::stoll(line, nullptr, 16));
    if (size == 0) {
      // Trailers are skipped up to the blank line.
      const qsizetype end = buf_.indexOf("\r\n\r\n", nl);
      if (end < 0) {
        if (buf_.size() > kMaxHead) return fail(431, "trailers too large");
        return State::needMore;
      }
      buf_.remove(0, end + 4);
      current_.body = chunkBody_;
      chunkBody_.clear();
      state_ = State::complete;
      return state_;
    }
    // The total is checked as soon as the size is known, before the chunk's data is waited for.
    if (chunkBody_.size() + size > kMaxBody) return fail(413, "request body too large");
    // For "5\r\nhello\r\n" nl is 1, so 1 + 2 + 5 + 2 = 10 bytes are needed; the data starts at 3
    // and its line end at 8.
    if (buf_.size() < nl + 2 + size + 2) return State::needMore;
    if (buf_.mid(nl + 2 + size, 2) != "\r\n") return fail(400, "missing line end after chunk");
    chunkBody_.append(buf_.mid(nl + 2, size));
    buf_.remove(0, nl + 2 + size + 2);
  }
}

// Resets the per-request state but leaves buf_ alone, so poll() can go straight on with a request
// that arrived behind this one.
HttpRequest HttpRequestParser::take() {
  HttpRequest r = std::move(current_);
  current_ = HttpRequest{};
  haveHead_ = false;
  chunked_ = false;
  contentLength_ = 0;
  state_ = State::needMore;
  return r;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

QByteArray httpResponse(int status, const QByteArray& contentType, const QByteArray& body,
                        bool keepAlive,
                        const std::vector<std::pair<std::string, std::string>>& extraHeaders) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonPhrase(status) + "\r\n";
  if (!contentType.isEmpty() && status != 204) out += "Content-Type: " + contentType + "\r\n";
  for (const auto& [k, v] : extraHeaders) out += QByteArray::fromStdString(k + ": " + v + "\r\n");
  // Responses with 204 and 304 have no body, so a length or body bytes here would put a keep-alive
  // client out of step.
  if (status != 204 && status != 304)
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  out += "\r\n";
  if (status != 204 && status != 304) out += body;
  return out;
}

QByteArray webSocketAccept(const std::string& key) {
  // The appended text is the fixed GUID of RFC 6455; a client computes the same hash and drops the
  // handshake if the values differ.
  const QByteArray src = QByteArray::fromStdString(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  return QCryptographicHash::hash(src, QCryptographicHash::Sha1).toBase64();
}

QByteArray webSocketFrame(int opcode, const QByteArray& payload) {
  QByteArray f;
  // The top bit marks a final frame, so every message goes out as a single frame. The length bytes
  // below leave the mask bit clear, as a server must.
  f.append(static_cast<char>(0x80 | (opcode & 0x0f)));
  const quint64 n = static_cast<quint64>(payload.size());
  // Lengths up to 125 fit the second byte. 300 is sent as 126, 0x01, 0x2c; from 65536 on, 127 and
  // eight bytes follow, highest byte first.
  if (n < 126) {
    f.append(static_cast<char>(n));
  } else if (n <= 0xffff) {
    f.append(static_cast<char>(126));
    f.append(static_cast<char>((n >> 8) & 0xff));
    f.append(static_cast<char>(n & 0xff));
  } else {
    f.append(static_cast<char>(127));
    for (int i = 7; i >= 0; --i) f.append(static_cast<char>((n >> (8 * i)) & 0xff));
  }
  f.append(payload);
  return f;
}

std::optional<WebSocketFrame> takeWebSocketFrame(QByteArray& buf, bool& bad) {
  // An empty result with `bad` still false means that more bytes are needed; buf is changed only
  // when a whole frame is taken.
  bad = false;
  if (buf.size() < 2) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(buf[0]);
  const auto b1 = static_cast<unsigned char>(buf[1]);
  if (!(b1 & 0x80)) {  // clients must mask
    bad = true;
    return std::nullopt;
  }
  quint64 len = b1 & 0x7f;
  qsizetype pos = 2;
  if (len == 126) {
    if (buf.size() < 4) return std::nullopt;
    len = (static_cast<quint64>(static_cast<unsigned char>(buf[2])) << 8) |
          static_cast<unsigned char>(buf[3]);
    pos = 4;
  } else if (len == 127) {
    if (buf.size() < 10) return std::nullopt;
    len = 0;
    for (int i = 0; i < 8; ++i) len = (len << 8) | static_cast<unsigned char>(buf[2 + i]);
    pos = 10;
  }
  // Checking the length first also keeps the sum and the cast below within range for a 64-bit
  // length sent by the client.
  if (len > 1024 * 1024) {
    bad = true;
    return std::nullopt;
  }
  if (static_cast<quint64>(buf.size()) < pos + 4 + len) return std::nullopt;
  const QByteArray mask = buf.mid(pos, 4);
  WebSocketFrame frame;
  frame.opcode = b0 & 0x0f;
  frame.fin = (b0 & 0x80) != 0;
  frame.payload = buf.mid(pos + 4, static_cast<qsizetype>(len));
  // The four mask bytes repeat over the payload, and XOR with them restores the original data.
  for (qsizetype i = 0; i < frame.payload.size(); ++i)
    frame.payload[i] = frame.payload[i] ^ mask[i % 4];
  buf.remove(0, pos + 4 + static_cast<qsizetype>(len));
  return frame;
}

}  // namespace vusk::testbed
