#include "helper_client/helper_http.h"

#include <optional>

namespace vusk {

QByteArray HttpResponse::header(const QByteArray& lowerName, const QByteArray& separator) const {
  auto it = headers.find(lowerName);
  if (it == headers.end()) return {};
  return it->second.join(separator);
}

QByteArray writeRawHttpRequest(const HttpRequest& request) {
  // Latin-1 maps every byte to one character and back, so the bytes pass through unchanged
  // (and the shared writer's Latin-1 check cannot fire).
  RawHeaders headers;
  for (const auto& [name, value] : request.headers)
    headers.append({QString::fromLatin1(name), QString::fromLatin1(value)});
  return writeRawHttpRequest(headers, QString::fromLatin1(request.method),
                             QString::fromLatin1(request.target), request.body);
}

HttpResponse toHttpResponse(const RawHttpResponse& reply) {
  HttpResponse out;
  out.status = reply.head.status;
  out.statusText = reply.head.reason.toLatin1();
  for (const auto& [name, values] : reply.head.headers) {
    QList<QByteArray>& into = out.headers[name.toLatin1()];
    for (const QString& v : values) into.append(v.toLatin1());
  }
  out.body = reply.body;
  return out;
}

HttpResponse readRawHttpResponse(const QByteArray& bytes) {
  RawHttpResponse reply;
  bool ended = false;
  std::optional<QString> error;
  RawHttpResponseReader reader({
      .onHead = [&reply](const RawHttpHead& h) { reply.head = h; },
      .onBody = [&reply](const QByteArray& b) { reply.body += b; },
      .onEnd = [&ended] { ended = true; },
      .onError = [&error](const QString& text) { error = text; },
  });
  reader.feed(bytes);
  reader.closed();
  if (error) throw ControllerError(ControllerError::Kind::connectionError, *error);
  if (!ended)
    throw ControllerError(ControllerError::Kind::connectionError, QStringLiteral("不是 HTTP 响应"));
  return toHttpResponse(reply);
}

}  // namespace vusk
