#pragma once

#include <QByteArray>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vusk::testbed {

struct HttpRequest {
  std::string method;
  std::string target;                          // as sent
  std::vector<std::string> segments;           // path split at "/", each percent-decoded
  std::map<std::string, std::string> query;    // decoded; first value wins
  std::map<std::string, std::string> headers;  // lower-case names; repeated values joined by ", "
  QByteArray body;
  bool http10 = false;

  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
  bool keepAlive() const;
  bool wantsWebSocket() const;
};

// Incremental HTTP/1.x request reader with hard limits; a bad request gives an error text
// instead of a request and never throws.
class HttpRequestParser {
 public:
  enum class State { needMore, complete, error };

  static constexpr int kMaxHead = 64 * 1024;
  static constexpr int kMaxHeaders = 100;
  static constexpr qsizetype kMaxBody = 64 * 1024 * 1024;

  // Appends bytes and tries to finish one request. After `complete`, take() hands it over
  // and the parser starts on the bytes that followed.
  State feed(const QByteArray& bytes);
  State poll() { return feed({}); }
  HttpRequest take();
  const std::string& error() const { return error_; }
  int errorStatus() const { return errorStatus_; }

 private:
  State fail(int status, std::string message);
  State parseHead(qsizetype headEnd);
  State readChunked();

  QByteArray buf_;
  bool haveHead_ = false;
  bool chunked_ = false;
  qsizetype contentLength_ = 0;
  HttpRequest current_;
  QByteArray chunkBody_;
  std::string error_;
  int errorStatus_ = 400;
  State state_ = State::needMore;
};

// Percent-decoding; none for a malformed escape.
std::optional<std::string> percentDecode(const std::string& s, bool plusIsSpace);

const char* reasonPhrase(int status);

QByteArray httpResponse(int status, const QByteArray& contentType, const QByteArray& body,
                        bool keepAlive,
                        const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});

// WebSocket pieces (RFC 6455), server side.
QByteArray webSocketAccept(const std::string& key);
QByteArray webSocketFrame(int opcode, const QByteArray& payload);

struct WebSocketFrame {
  int opcode = 0;
  bool fin = true;
  QByteArray payload;
};
// Takes one complete client frame from the front of `buf`; none when more bytes are needed.
// Sets `bad` for a frame that breaks the protocol (unmasked, oversized).
std::optional<WebSocketFrame> takeWebSocketFrame(QByteArray& buf, bool& bad);

}  // namespace vusk::testbed
