#include "helper_client/raw_http.h"

namespace vusk {

QByteArray HttpResponse::header(const QByteArray& lowerName, const QByteArray& separator) const {
  auto it = headers.find(lowerName);
  if (it == headers.end()) return {};
  return it->second.join(separator);
}

QString HttpError::kindName(Kind kind) {
  switch (kind) {
    case Kind::connection:
      return QStringLiteral("connectionError");
    case Kind::connectionTimeout:
      return QStringLiteral("connectionTimeout");
    case Kind::receiveTimeout:
      return QStringLiteral("receiveTimeout");
    case Kind::cancelled:
      return QStringLiteral("cancel");
    case Kind::badResponse:
      return QStringLiteral("badResponse");
  }
  return QStringLiteral("unknown");
}

namespace {

bool holdsLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

HttpError bad(const QString& why) { return HttpError(HttpError::Kind::badResponse, why); }

}  // namespace

QByteArray writeRawHttpRequest(const HttpRequest& request) {
  const QByteArray method = request.method.toUpper();
  QByteArray out = method + ' ' + (request.target.isEmpty() ? QByteArray("/") : request.target) +
                   " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n";
  for (const auto& [name, value] : request.headers) {
    const QByteArray lower = name.toLower();
    if (lower == "host" || lower == "connection" || lower == "content-length" ||
        lower == "transfer-encoding")
      continue;
    if (name.isEmpty() || holdsLineBreak(name) || holdsLineBreak(value)) continue;
    out += name + ": " + value + "\r\n";
  }
  if (!request.body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH")
    out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
  out += "\r\n";
  out += request.body;
  return out;
}

HttpResponse readRawHttpResponse(const QByteArray& bytes) {
  const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    if (bytes.size() > kMaxHttpHeadBytes) throw bad(QStringLiteral("reply head over 64 KiB"));
    throw bad(bytes.isEmpty() ? QStringLiteral("connection closed before the reply")
                              : QStringLiteral("connection closed inside the reply head"));
  }
  if (headEnd > kMaxHttpHeadBytes) throw bad(QStringLiteral("reply head over 64 KiB"));
  const QList<QByteArray> lines = bytes.left(headEnd).split('\n');
  HttpResponse reply;
  {
    const QByteArray statusLine = lines.front().trimmed();
    if (!statusLine.startsWith("HTTP/1.")) throw bad(QStringLiteral("not an HTTP reply"));
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    reply.status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
    if (!ok || parts[1].size() != 3 || reply.status < 100)
      throw bad(QStringLiteral("bad status line"));
    const qsizetype textStart = statusLine.indexOf(' ', statusLine.indexOf(' ') + 1);
    if (textStart > 0) reply.statusText = statusLine.mid(textStart + 1);
  }
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) throw bad(QStringLiteral("bad header line"));
    reply.headers[line.left(colon).trimmed().toLower()].append(line.mid(colon + 1).trimmed());
  }
  QByteArray rest = bytes.mid(headEnd + 4);
  if (reply.header("transfer-encoding").toLower().contains("chunked")) {
    QByteArray body;
    qsizetype pos = 0;
    for (;;) {
      const qsizetype eol = rest.indexOf("\r\n", pos);
      if (eol < 0) throw bad(QStringLiteral("chunked body cut short"));
      QByteArray sizeText = rest.mid(pos, eol - pos);
      if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0) sizeText.truncate(semi);
      bool ok = false;
      const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
      if (!ok || size < 0) throw bad(QStringLiteral("bad chunk size"));
      pos = eol + 2;
      if (size == 0) break;
      if (rest.size() - pos < size + 2) throw bad(QStringLiteral("chunked body cut short"));
      body += rest.mid(pos, size);
      pos += size + 2;
    }
    reply.body = body;
  } else if (auto it = reply.headers.find("content-length"); it != reply.headers.end()) {
    bool ok = false;
    const qlonglong length = it->second.front().toLongLong(&ok);
    if (!ok || length < 0) throw bad(QStringLiteral("bad Content-Length"));
    if (rest.size() < length) throw bad(QStringLiteral("body shorter than its Content-Length"));
    reply.body = rest.left(length);
  } else {
    reply.body = rest;
  }
  return reply;
}

}  // namespace vusk
