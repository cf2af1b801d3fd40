#pragma once

#include <QNetworkReply>

namespace vusk {

// The errors of the platform HTTP client that show the way to the host failing: refused,
// closed, no such host, timed out, aborted, a failed TLS handshake, the network dropping, or the
// proxy failing. Another route (a proxy, a later attempt) may get through where these failed, so
// callers fall back or retry on them. Everything else (redirect refusals, the platform refusing
// background requests, content and protocol errors) would meet the same answer on any route.
bool isConnectionFailure(QNetworkReply::NetworkError e);

}  // namespace vusk
