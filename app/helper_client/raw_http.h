#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vusk {

// HTTP/1.1 framing for byte-stream transports (named pipes): one request, one reply, the
// server closes the connection after the reply.

struct HttpRequest {
  QByteArray method = "GET";
  QByteArray target = "/";  // path and query
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
};

struct HttpResponse {
  int status = 0;
  QByteArray statusText;
  // Lower-case names, every value in order of arrival.
  std::map<QByteArray, QList<QByteArray>> headers;
  QByteArray body;

  // The values of one header joined with `separator` (empty when absent).
  QByteArray header(const QByteArray& lowerName, const QByteArray& separator = ",") const;
  bool operator==(const HttpResponse&) const = default;
};

// The HTTP layer's failures.
class HttpError : public std::runtime_error {
 public:
  enum class Kind { connection, connectionTimeout, receiveTimeout, cancelled, badResponse };
  HttpError(Kind kind, const QString& message)
      : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}
  Kind kind() const { return kind_; }
  const QString& message() const { return message_; }
  static QString kindName(Kind kind);

 private:
  Kind kind_;
  QString message_;
};

// The request bytes: request line with the method in capitals, "Host: localhost",
// "Connection: close", the caller's headers except host, connection, content-length and
// transfer-encoding and except any whose name or value holds CR or LF, then Content-Length
// when the body is not empty or the method is POST, PUT or PATCH, an empty line and the body.
QByteArray writeRawHttpRequest(const HttpRequest& request);

// Parses a complete reply (the bytes up to the close). Throws HttpError (badResponse) for a
// reply that is not HTTP/1.x, a head over 64 KiB or without its end, a body shorter than its
// Content-Length or a broken chunked body.
HttpResponse readRawHttpResponse(const QByteArray& bytes);
inline constexpr int kMaxHttpHeadBytes = 64 * 1024;

}  // namespace vusk
