#pragma once

#include <QNetworkReply>
#include <QString>
#include <exception>
#include <optional>

namespace vusk {

// The type names by which the client's own errors show in their text forms. Code that turns a
// failure into an exception text starts it with one of these, so the user-text rules below can
// tell what kind of failure it was.
namespace errortype {
inline constexpr const char* kHttpClient = "HttpClientError";  // "HttpClientError [kind]: ..."
inline constexpr const char* kSocket = "SocketError";
inline constexpr const char* kTlsHandshake = "TlsHandshakeError";
inline constexpr const char* kTls = "TlsError";
inline constexpr const char* kHttp = "HttpError";
inline constexpr const char* kClient = "ClientError";
inline constexpr const char* kTimeout = "TimeoutError";
inline constexpr const char* kFormat = "FormatError";
inline constexpr const char* kPlatform = "PlatformError";
inline constexpr const char* kRequestOptions = "RequestOptions";
}  // namespace errortype

enum class SocketErrKind { refused, timeout, reset, unreachable, dns };

// The message of a caught exception ("unknown error" for none or for one that is no
// std::exception), for log lines and failure records.
QString exceptionText(std::exception_ptr error);

// Whether `error` holds an exception of type E (or one derived from it); false for none.
template <class E>
bool exceptionHolds(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
  }
  return false;
}

// The user's text for an error (its text form) or an exception object.
QString errorTextForUser(const QString& errorText);
QString errorTextForUser(const std::exception& error);
// The app-wide wrapper: never fails; falls back to the cleaned text, or "Network error" when
// that still looks technical.
QString friendlyErrorText(const QString& errorText);

std::optional<QString> networkErrorMessage(const QString& text);
// The same, straight from Qt's network error kind (none for NoError and kinds with no message).
std::optional<QString> networkErrorMessage(QNetworkReply::NetworkError kind);
// The text form of a Qt network failure, in the client's own error wording.
QString transportErrorText(QNetworkReply::NetworkError kind, const QString& detail,
                           std::optional<int> osErrno = std::nullopt);

bool looksTechnical(const QString& text);
QString errorClassLabel(const QString& text);
// True when the text names the TLS handshake error, has no "certificate" in any case, and reads
// as a handshake the network cut off ("connection reset", "unexpected eof" and the like): an
// aborted handshake rather than a certificate problem.
bool isCertificateFailureText(const QString& text);
std::optional<QString> panelErrorMessage(const QString& text);
QString stripBoardExceptionPrefix(const QString& text);
QString stripErrorCodeSuffix(const QString& text);
std::optional<int> extractErrno(const QString& text);
// Windows socket error numbers and POSIX errno values.
std::optional<SocketErrKind> socketErrorKind(std::optional<int> number);
// True for the core's configuration error classes.
bool isCoreConfigErrorClass(const std::optional<QString>& errorClass);

}  // namespace vusk
