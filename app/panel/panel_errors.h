#pragma once

// The failures of the panel connection. what() is the failure's text form, which texts built
// from a failure embed; message() is the bare message.

#include <QString>
#include <stdexcept>
#include <string>

namespace vusk::board {

class BoardError : public std::runtime_error {
 public:
  BoardError(const QString& prefix, const QString& message)
      : std::runtime_error((prefix + message).toStdString()), message_(message) {}
  const QString& message() const { return message_; }
  QString text() const { return QString::fromUtf8(what()); }

 private:
  QString message_;
};

// A general error: "Exception: " + message.
struct PlainError : BoardError {
  explicit PlainError(const QString& m) : BoardError(QStringLiteral("Exception: "), m) {}
};
// Used before the process-wide instance exists: "Bad state: " + message.
struct StateError : BoardError {
  explicit StateError(const QString& m) : BoardError(QStringLiteral("Bad state: "), m) {}
};
// Network-side failures of the built-in proxy.
struct SocketError : BoardError {
  explicit SocketError(const QString& m) : BoardError(QStringLiteral("SocketError: "), m) {}
};
// A typed value of the wrong type in a document.
struct DocumentTypeError : BoardError {
  explicit DocumentTypeError(const QString& m) : BoardError(QStringLiteral("TypeError: "), m) {}
};
// A text that is not what its reader expects (bad JSON, bad Base64, bad UTF-8).
struct DocumentFormatError : BoardError {
  explicit DocumentFormatError(const QString& m)
      : BoardError(QStringLiteral("FormatException: "), m) {}
};
struct ConfigurationParseException : BoardError {
  explicit ConfigurationParseException(const QString& m)
      : BoardError(QStringLiteral("ConfigurationParseException: "), m) {}
};

// The text form of any caught failure.
inline QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace vusk::board
