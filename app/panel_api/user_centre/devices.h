#pragma once

// The signed-in devices page: the account's sessions with this device's own marked, the online
// count and limit, signing out one device and signing out every other device (five panel calls
// at a time, optionally with a subscription reset that cuts off their nodes too).

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "models/panel_facades.h"

namespace vusk::panel_api {

// The install id in a user agent's trailing "(...; id=<8 hex>; ...)" tag; none without one.
std::optional<QString> parseDocTitleTag(const std::optional<std::string>& userAgent);
// When no session is marked and some unmarked session's user agent carries `installId`, the
// most recently used of those (last use, else creation) becomes current and comes first and
// every other unmarked session is marked not current; otherwise the list is returned as it is.
std::vector<DeviceSession> markCurrentDeviceSession(std::vector<DeviceSession> sessions,
                                                    const QString& installId);
// One session marked current, every session saying whether it is, and another one besides.
bool allowsSignOutOthers(const std::vector<DeviceSession>& sessions);
// The sessions the sign-out of other devices reaches: marked not current and not carrying this
// install id, in list order.
std::vector<DeviceSession> signOutTargets(const std::vector<DeviceSession>& sessions,
                                          const QString& installId);

// The dialog kind of the sign-out of other devices: "confirm" properties plus "checkbox" (its
// label); the view answers a map {"confirmed": bool, "checked": bool}.
inline constexpr const char* kKickOthersDialogKind = "confirmWithOption";
// At most this many sign-outs are out at once.
inline constexpr int kSignOutGroupSize = 5;

class DevicesPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool signingOutOthers READ signingOutOthers NOTIFY changed)
  Q_PROPERTY(bool canSignOutOthers READ canSignOutOthers NOTIFY changed)
  Q_PROPERTY(QString installId READ installId NOTIFY changed)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
 public:
  explicit DevicesPageModel(state::Container& container, QObject* parent = nullptr);

  const std::vector<DeviceSession>& sessions() const { return sessions_; }
  bool hasSessions() const { return hasSessions_; }
  const std::optional<panel::OnlineDevices>& onlineDevices() const { return online_; }
  QString installId() const { return installId_; }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  bool signingOutOthers() const { return signingOutOthers_; }
  bool canSignOutOthers() const { return allowsSignOutOthers(sessions_); }
  bool rowBusy(const std::string& sessionId) const { return busyRows_.count(sessionId) > 0; }
  bool shown() const { return shown_; }
  void setShown(bool shown);

  // The view's entry points; each runs its operation to its end on its own.
  Q_INVOKABLE void reload(bool toastOnFailure = true);
  Q_INVOKABLE void kick(const QString& sessionId);
  Q_INVOKABLE void signOutOthers();

  // The page load; `toastOnFailure`: a failed reload of a shown list says so. Never fails.
  QCoro::Task<void> fetchDeviceSessions(bool toastOnFailure = true);
  // Pull-to-refresh: a reload unless the sign-out of other devices runs.
  QCoro::Task<void> pullToRefresh();
  // One session's sign-out after confirmation; nothing for this device's session or while the
  // other devices are being signed out. Never fails.
  QCoro::Task<void> kickDeviceAction(QString sessionId);
  // Every other device's sign-out after confirmation; a failure of a step that is not a
  // sign-out call is passed on after the busy flag is cleared.
  QCoro::Task<void> signOutOtherDevicesAction();

 signals:
  void changed();
  void shownChanged();

 private:
  bool mounted() const { return shown_ && container_; }

  QPointer<state::Container> container_;
  std::vector<DeviceSession> sessions_;
  bool hasSessions_ = false;
  std::optional<panel::OnlineDevices> online_;
  QString installId_;
  bool loading_ = false;
  bool failed_ = false;
  bool signingOutOthers_ = false;
  std::set<std::string> busyRows_;
  bool shown_ = true;
};

}  // namespace vusk::panel_api
