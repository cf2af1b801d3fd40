#include "subscription/download_error.h"

#include <QRegularExpression>

namespace vusk {
namespace {

QString limitText(Millis limit) {
  const auto ms = limit.count();
  if (ms % 1000 == 0) return QString::number(ms / 1000) + u's';
  return QString::number(ms) + QStringLiteral("ms");
}

const DownloadError* asDownloadError(const std::exception& error) {
  return dynamic_cast<const DownloadError*>(&error);
}

bool messageIsHttpStatus(const QString& message) {
  static const QRegularExpression re(QStringLiteral("^HTTP \\d{3}$"));
  return re.match(message).hasMatch();
}

bool messageIsHttpClientStatus(const QString& message) {
  static const QRegularExpression re(QStringLiteral("^HTTP 4\\d\\d$"));
  return re.match(message).hasMatch();
}

}  // namespace

DownloadError::DownloadError(DownloadErrorKind kind, QString message,
                             std::optional<Millis> duration, QString osMessage)
    : kind_(kind),
      message_(std::move(message)),
      duration_(duration),
      osMessage_(std::move(osMessage)) {
  what_ = text().toStdString();
}

DownloadError DownloadError::cancelled() { return general(QStringLiteral("任务已取消")); }

QString DownloadError::typeName() const {
  switch (kind_) {
    case DownloadErrorKind::timeout:
      return QStringLiteral("TimeoutException");
    case DownloadErrorKind::http:
      return QStringLiteral("HttpException");
    case DownloadErrorKind::socket:
      return QStringLiteral("SocketException");
    case DownloadErrorKind::tls:
      return QStringLiteral("HandshakeException");
    case DownloadErrorKind::general:
      return QStringLiteral("Exception");
    case DownloadErrorKind::format:
      return QStringLiteral("FormatException");
    case DownloadErrorKind::tooLarge:
      return QStringLiteral("SizeLimitException");
  }
  return QStringLiteral("Exception");
}

QString DownloadError::text() const {
  QString out = typeName() + QStringLiteral(": ") + message_;
  if (kind_ == DownloadErrorKind::timeout && duration_)
    out += QStringLiteral(" (") + limitText(*duration_) + u')';
  if (kind_ == DownloadErrorKind::socket && !osMessage_.isEmpty())
    out += QStringLiteral(" (OS Error: ") + osMessage_ + u')';
  return out;
}

std::optional<DownloadError> prefixedNetworkFailure(const DownloadError& error) {
  switch (error.kind()) {
    case DownloadErrorKind::timeout:
      return DownloadError::general(QStringLiteral("下载超时: ") + error.message());
    case DownloadErrorKind::socket:
      return DownloadError::general(QStringLiteral("网络连接失败: ") + error.message());
    case DownloadErrorKind::http:
      return DownloadError::general(QStringLiteral("HTTP请求失败: ") + error.message());
    default:
      return std::nullopt;
  }
}

QString downloadErrorText(const std::exception& error) {
  if (const auto* d = asDownloadError(error)) return d->text();
  return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
}

QString downloadErrorText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return downloadErrorText(e);
  } catch (...) {
  }
  return QStringLiteral("Exception: unknown error");
}

QString downloadErrorTypeName(const std::exception& error) {
  if (const auto* d = asDownloadError(error)) return d->typeName();
  return QStringLiteral("Exception");
}

bool isHttpStatusError(const std::exception& error) {
  const auto* d = asDownloadError(error);
  return messageIsHttpStatus(d ? d->message() : QString::fromUtf8(error.what()));
}

bool isHttpClientError(const std::exception& error) {
  const auto* d = asDownloadError(error);
  return d && d->kind() == DownloadErrorKind::http && messageIsHttpClientStatus(d->message());
}

bool isRetryableDownloadError(const std::exception& error) {
  const auto* d = asDownloadError(error);
  if (!d) return false;
  switch (d->kind()) {
    case DownloadErrorKind::socket:
    case DownloadErrorKind::timeout:
    case DownloadErrorKind::tls:
      return true;
    case DownloadErrorKind::http:
      return !messageIsHttpClientStatus(d->message());
    default:
      return false;
  }
}

bool isConnectionCutError(const std::exception& error) {
  const auto* d = asDownloadError(error);
  if (!d) return false;
  switch (d->kind()) {
    case DownloadErrorKind::http:
      return !isHttpStatusError(*d);
    case DownloadErrorKind::tls: {
      const QString m = d->message().toLower();
      for (const char* w :
           {"connection terminated", "connection closed", "connection reset", "unexpected eof"})
        if (m.contains(QLatin1String(w))) return true;
      return false;
    }
    case DownloadErrorKind::socket: {
      const QString m = (d->message() + u' ' + d->osMessage()).toLower();
      for (const char* w : {"reset", "read failed", "broken pipe", "connection abort",
                            "software caused connection abort"})
        if (m.contains(QLatin1String(w))) return true;
      return false;
    }
    default:
      return false;
  }
}

bool isNetworkClassError(const std::exception& error) {
  if (const auto* d = asDownloadError(error)) {
    if (d->kind() == DownloadErrorKind::socket || d->kind() == DownloadErrorKind::timeout ||
        d->kind() == DownloadErrorKind::tls)
      return true;
  }
  const QString t = downloadErrorText(error);
  for (const char* w : {"SocketException", "TimeoutException", "HandshakeException"})
    if (t.contains(QLatin1String(w))) return true;
  return t.contains(QStringLiteral("网络连接失败")) || t.contains(QStringLiteral("下载超时"));
}

}  // namespace vusk
