#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vusk {

// HTTP/1.1 for one exchange over a byte stream that the server closes after its answer: the
// controller's pipe (and its TCP socket), the controller streams over the pipe and the helper
// service's pipe all go through these two pieces.

using RawHeaders = QList<std::pair<QString, QString>>;

// A framing or transport failure of one exchange; what() is the system's own text.
class WireProtocolError : public std::runtime_error {
 public:
  explicit WireProtocolError(const QString& text)
      : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// The request bytes: "<METHOD> <target> HTTP/1.1", "Host" (localhost unless given),
// "Connection: close", the caller's headers in order (dropping host, connection,
// content-length, transfer-encoding, empty names and any header holding CR or LF), "Content-Length"
// for a body or a POST/PUT/PATCH, the blank line, then the body. The head is ISO-8859-1: a
// character above U+00FF throws WireProtocolError.
QByteArray writeRawHttpRequest(const RawHeaders& headers, const QString& method,
                               const QString& target, const QByteArray& body = {},
                               const QString& host = QStringLiteral("localhost"));

struct RawHttpHead {
  int status = 0;
  QString reason;
  // Lower-case name -> values in order of arrival.
  std::map<QString, QStringList> headers;
  // The first value of a header, or none.
  std::optional<QString> header(const QString& lowerName) const;
};

// Incremental reader of one response. Feed it the connection's bytes piece by piece and tell it
// when the connection closed; it reports the head as soon as it is complete, then the body in
// pieces, then the end, or one failure. After the end or a failure it ignores everything.
class RawHttpResponseReader {
 public:
  static constexpr qsizetype kMaxHeadBytes = 65536;
  static constexpr qsizetype kMaxChunkSizeLine = 1024;
  // A chunk larger than this is refused: a size that does not fit or that no controller or
  // helper reply comes near is a broken or hostile peer, not something to allocate for.
  static constexpr std::uint64_t kMaxChunkBytes = 64ull * 1024 * 1024;

  struct Callbacks {
    std::function<void(const RawHttpHead&)> onHead;
    std::function<void(const QByteArray&)> onBody;
    std::function<void()> onEnd;
    std::function<void(const QString&)> onError;
  };
  explicit RawHttpResponseReader(Callbacks callbacks) : cb_(std::move(callbacks)) {}

  void feed(const QByteArray& bytes);
  // The connection closed (normally).
  void closed();
  // The connection failed with this text.
  void fail(const QString& text);
  // The cancel signal fired: fails with "已取消".
  void cancel();

  bool headDone() const { return headDone_; }
  bool finished() const { return finished_; }

 private:
  enum class Framing { none, length, chunked, untilClose };
  enum class ChunkState { sizeLine, data, lineEnd };
  void parseHead(const QByteArray& head);
  void feedBody(QByteArray bytes);
  void feedChunked(QByteArray bytes);
  void end();
  void error(const QString& text);

  Callbacks cb_;
  QByteArray buffer_;
  bool headDone_ = false;
  bool finished_ = false;
  Framing framing_ = Framing::none;
  std::uint64_t remaining_ = 0;
  ChunkState chunkState_ = ChunkState::sizeLine;
};

// A whole response, for callers that want the body at once.
struct RawHttpResponse {
  RawHttpHead head;
  QByteArray body;
};

}  // namespace vusk
