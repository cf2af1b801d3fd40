#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <utility>

#include "net/controller_error.h"
#include "net/raw_http.h"

namespace vusk {

// The helper protocol's view of one HTTP/1.1 exchange over its pipe: byte-valued names and
// values, as the helper speaks them. The framing itself is the shared one in net/raw_http.h;
// these types only adapt it. Failures are the shared ControllerError (connectionError,
// receiveTimeout, cancelled).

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

// The request bytes of the shared writer ("Host: localhost", "Connection: close", reserved
// and broken headers dropped, Content-Length for a body or POST/PUT/PATCH). Names and values
// go out byte for byte.
QByteArray writeRawHttpRequest(const HttpRequest& request);

// The helper's view of a reply the shared reader read.
HttpResponse toHttpResponse(const RawHttpResponse& reply);

}  // namespace vusk
