#include "helper_client/helper_http.h"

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

}  // namespace vusk
