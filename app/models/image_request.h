#pragma once

// Support of the image client: the bounded wait for an image's response head, the test that
// rejects an HTML page where a picture was expected, the copy of a request for a second attempt
// and the per-host proxy mark.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk {

inline constexpr std::chrono::milliseconds kImageRequestTimeout{8000};

class ImageRequestTimeout : public std::runtime_error {
 public:
  ImageRequestTimeout() : std::runtime_error("image request timed out") {}
  std::chrono::milliseconds duration() const { return kImageRequestTimeout; }
};

// Sends a GET through `network` and waits at most 8 s (on `clock`) for the response head. On
// time-out the request is left to finish on its own; its late body is discarded and its error
// ignored. The caller owns the returned reply.
QCoro::Task<QNetworkReply*> fetchImageWithTimeout(QNetworkAccessManager& network,
                                                  QNetworkRequest request, Clock& clock);

// A 200 answer whose content type contains "text/html" (any case); a missing header is empty.
bool isHtmlResponse(int status, const std::optional<QByteArray>& contentType);
bool isHtmlResponse(const QNetworkReply& reply);

// A request as the image client holds it before sending.
struct ImageRequestSpec {
  enum class Body { bytes, streamed, multipart };
  QByteArray method = "GET";
  QUrl url;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  Body bodyKind = Body::bytes;
  QByteArray body;
  bool followRedirects = false;
  int maxRedirects = 0;
};

// For a plain request: the same method, URL and headers, redirects followed (at most 5) and an
// empty body. Streamed or multipart requests cannot be copied: none.
std::optional<ImageRequestSpec> copyGetRequest(const ImageRequestSpec& request);
QNetworkRequest toNetworkRequest(const ImageRequestSpec& spec);

}  // namespace vusk
