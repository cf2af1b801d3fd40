#pragma once

// The small HTTP client each remote-configuration source is read with: one GET, the body text
// or nothing, never an error. The read goes direct first and, when the direct request fails or
// stays silent for 3 s, also through the built-in proxy; the first text wins. Servers are
// verified against the platform's roots; a certificate that does not verify is audited on the
// "oss" channel of the panel connection's audit and refused.

#include <QHostAddress>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"

namespace vusk::board {

struct SocksSettings {
  QHostAddress address;
  int port = 0;
  std::optional<QString> username;
  std::optional<QString> password;
};

// Set when a request ended by its time limit or a connection or protocol error.
using FailureMarker = std::shared_ptr<bool>;

class SimpleHttpClient {
 public:
  // Gives the built-in proxy URL to use now, or none.
  using ProxyUrlProvider = std::function<QCoro::Task<std::optional<QString>>()>;

  explicit SimpleHttpClient(Clock& clock, ProxyUrlProvider proxyUrl = {});

  QCoro::Task<std::optional<QString>> simpleHttpGet(QString url, Millis timeout,
                                                    std::optional<SocksSettings> socks = {},
                                                    FailureMarker marker = {});
  QCoro::Task<std::optional<QString>> fetchTextDirectOrViaProxy(QString url, Millis timeout);

  // Fixed waits of the proxied road.
  static constexpr Millis kDirectGrace{3000};
  static constexpr Millis kProxyUrlWait{2000};
  static constexpr Millis kProxyHostWait{2000};
  static constexpr Millis kProxiedTimeout{6000};
  static constexpr Millis kRefusedBodyWait{3000};

 private:
  Clock& clock_;
  ProxyUrlProvider proxyUrl_;
  Lifetime life_;
};

// The first text any of the tasks gives; none when all gave none or failed.
QCoro::Task<std::optional<QString>> firstNonNullResult(
    std::vector<QCoro::Task<std::optional<QString>>> tasks);

}  // namespace vusk::board
