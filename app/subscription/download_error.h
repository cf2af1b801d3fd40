#pragma once

// The error kinds of the subscription download layer. The routes decide by kind and by message,
// so every failure of a download is one DownloadError whose kind says what broke.

#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "foundation/clock.h"

namespace vusk {

enum class DownloadErrorKind {
  timeout,   // a limit ran out; carries the limit
  http,      // a refused status ("HTTP 502") or an HTTP protocol failure
  socket,    // connection, name resolution, proxy failures; optionally the OS error text
  tls,       // TLS handshake or certificate verification
  general,   // cancelled, and the callers' own failures
  format,    // address or number parsing, strict UTF-8 decoding
  tooLarge,  // the body passed the size cap; final (no other route or URL is tried for it)
};

class DownloadError : public std::exception {
 public:
  DownloadError(DownloadErrorKind kind, QString message, std::optional<Millis> duration = {},
                QString osMessage = {});

  static DownloadError timeout(QString message, Millis limit) {
    return {DownloadErrorKind::timeout, std::move(message), limit};
  }
  static DownloadError http(QString message) {
    return {DownloadErrorKind::http, std::move(message)};
  }
  static DownloadError httpStatus(int status) {
    return http(QStringLiteral("HTTP ") + QString::number(status));
  }
  static DownloadError socket(QString message, QString osMessage = {}) {
    return {DownloadErrorKind::socket, std::move(message), std::nullopt, std::move(osMessage)};
  }
  static DownloadError tls(QString message) { return {DownloadErrorKind::tls, std::move(message)}; }
  static DownloadError general(QString message) {
    return {DownloadErrorKind::general, std::move(message)};
  }
  static DownloadError format(QString message) {
    return {DownloadErrorKind::format, std::move(message)};
  }
  static DownloadError tooLarge(QString message) {
    return {DownloadErrorKind::tooLarge, std::move(message)};
  }
  // "任务已取消"
  static DownloadError cancelled();

  DownloadErrorKind kind() const { return kind_; }
  const QString& message() const { return message_; }
  const std::optional<Millis>& duration() const { return duration_; }
  const QString& osMessage() const { return osMessage_; }

  // The kind's name as log lines show it: "TimeoutException", "HttpException",
  // "SocketException", "HandshakeException", "Exception", "FormatException",
  // "SizeLimitException".
  QString typeName() const;
  // The text form: the kind's name with the message ("SocketException: ...", a general error
  // "Exception: ..."); a socket error adds its OS error, a timeout its limit.
  QString text() const;
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  DownloadErrorKind kind_;
  QString message_;
  std::optional<Millis> duration_;
  QString osMessage_;
  std::string what_;
};

// The text form of any failure: a DownloadError's text(), else "Exception: " + what().
QString downloadErrorText(const std::exception& error);
// The same for a caught failure; "Exception: unknown error" for none or a non-standard one.
QString downloadErrorText(std::exception_ptr error);
QString downloadErrorTypeName(const std::exception& error);

// A time-out, socket or HTTP failure as the one general error whose prefix names it
// ("下载超时: ", "网络连接失败: ", "HTTP请求失败: " and the message), which the connect road
// and the import's messages recognise as a network failure; none for any other kind.
std::optional<DownloadError> prefixedNetworkFailure(const DownloadError& error);

// --- predicates ---
// The message matches "^HTTP \d{3}$".
bool isHttpStatusError(const std::exception& error);
// An HTTP error whose message matches "^HTTP 4\d\d$".
bool isHttpClientError(const std::exception& error);
// Socket, timeout, TLS, and HTTP errors that are not client errors.
bool isRetryableDownloadError(const std::exception& error);
// A connection cut short: an HTTP protocol failure, a TLS handshake ended by a closed or reset
// connection, a socket reset / broken pipe / abort.
bool isConnectionCutError(const std::exception& error);
// Socket, timeout, TLS, or a text naming one of them.
bool isNetworkClassError(const std::exception& error);

}  // namespace vusk
