// Which failures of the platform HTTP client count as the way to the host failing.
#include <gtest/gtest.h>

#include "net/network_errors.h"

namespace vusk {
namespace {

TEST(ConnectionFailure, TheWayToTheHostFailingAndNothingElse) {
  using E = QNetworkReply::NetworkError;
  const struct {
    E error;
    bool failure;
  } cases[] = {
      {E::ConnectionRefusedError, true},
      {E::RemoteHostClosedError, true},
      {E::HostNotFoundError, true},
      {E::TimeoutError, true},
      {E::OperationCanceledError, true},
      {E::SslHandshakeFailedError, true},
      {E::TemporaryNetworkFailureError, true},
      {E::NetworkSessionFailedError, true},
      {E::UnknownNetworkError, true},
      {E::ProxyConnectionRefusedError, true},
      {E::ProxyConnectionClosedError, true},
      {E::ProxyNotFoundError, true},
      {E::ProxyTimeoutError, true},
      {E::ProxyAuthenticationRequiredError, true},
      {E::UnknownProxyError, true},
      // The same on every route: a fallback cannot get through.
      {E::BackgroundRequestNotAllowedError, false},
      {E::TooManyRedirectsError, false},
      {E::InsecureRedirectError, false},
      {E::ContentNotFoundError, false},
      {E::ProtocolFailure, false},
      {E::NoError, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isConnectionFailure(c.error), c.failure) << int(c.error);
}

}  // namespace
}  // namespace vusk
