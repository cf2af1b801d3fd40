#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <stdexcept>

namespace vusk {

// A failed controller request, in the kinds the route rule and the probe records tell apart.
class ControllerError : public std::runtime_error {
 public:
  enum class Kind {
    connectionTimeout,  // no connection within the connection limit
    receiveTimeout,     // connected, but the answer did not come in time
    badResponse,        // an answer with a status outside 200-299 (status, body)
    cancelled,          // the client was closed or the request cancelled
    connectionError,    // refused, reset, pipe missing, broken framing (message)
    unknown,            // any other failure of the HTTP layer
  };

  ControllerError(Kind kind, QString message, int status = 0, QByteArray body = {})
      : std::runtime_error(message.toStdString()),
        kind_(kind),
        message_(std::move(message)),
        status_(status),
        body_(std::move(body)) {}

  Kind kind() const { return kind_; }
  const QString& message() const { return message_; }
  int status() const { return status_; }
  const QByteArray& body() const { return body_; }
  // The kind's name, as the route records it ("connectionError", "receiveTimeout", ...).
  QString kindName() const;

 private:
  Kind kind_;
  QString message_;
  int status_;
  QByteArray body_;
};

// A time-out of an overall limit put around a whole operation.
class OverallTimeoutError : public std::runtime_error {
 public:
  OverallTimeoutError() : std::runtime_error("timed out") {}
};

// A socket or operating-system failure outside the HTTP layer.
class SocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The short kind text of a failed request: "connect_timeout", "receive_timeout", "http_<status>",
// "cancelled", "connection_refused", "connection_reset", "connection_error", "http_client_other",
// "socket_error", "other".
QString classifyControllerError(std::exception_ptr error);
QString classifyControllerError(const ControllerError& error);

}  // namespace vusk
