#pragma once

// What the sign-in road asks of parts that come later in the build order (the network
// diagnostics, the support chat, the application shell). Each is a small interface that its
// owner implements and the composition root hands in; nothing here has a do-nothing default.

#include <QString>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "models/enums.h"

namespace vusk::panel_api {

// What the connectivity probe found: its verdict and its one-line summary.
struct ConnectivityReport {
  NetVerdict verdict = NetVerdict::serverUnreachable;
  QString summary;  // "internet=ok panel_dns=fake-ip panel=fail os_proxy=off"
  bool operator==(const ConnectivityReport&) const = default;
};

// The connectivity probe of the network diagnostics: why the panel cannot be reached. A probe
// that cannot decide fails.
class ConnectivityProbe {
 public:
  virtual ~ConnectivityProbe() = default;
  virtual QCoro::Task<NetVerdict> probeConnectivity() = 0;
  // The whole report; a probe without a summary gives its verdict with an empty one.
  virtual QCoro::Task<ConnectivityReport> connectivityReport() {
    const NetVerdict verdict = co_await probeConnectivity();
    co_return ConnectivityReport{verdict, QString()};
  }
};

// The support chat's warm-up after a sign-in, so that the chat opens at once later. Started
// without waiting; its failures are its own.
class SupportChatPrewarm {
 public:
  virtual ~SupportChatPrewarm() = default;
  virtual void prewarmSupportChat() = 0;
};

// Tells the application shell that the panel answered an authenticated request, so that the
// parts waiting for a working panel connection may start.
class PanelReadyNotice {
 public:
  virtual ~PanelReadyNotice() = default;
  virtual void panelSdkReadyHttp() = 0;
};

// The sign-in itself, as the account layer runs it: with a password, or with the token of a mail
// link (the password then empty). True when the user is signed in.
class LoginFlowEntry {
 public:
  virtual ~LoginFlowEntry() = default;
  virtual QCoro::Task<bool> loginFlow(QString email, QString password,
                                      std::optional<QString> mailToken) = 0;
};

}  // namespace vusk::panel_api
