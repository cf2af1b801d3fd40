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

// The tag a client writes at the very end of its user agent: "(<items>; id=<8 lowercase hex>)".
// `app` is the first item that is neither the id nor an OS name, `os` the first item that
// begins with an OS name (Android, iOS, macOS, Windows, Linux, Ubuntu, Debian, Fedora).
struct DeviceTag {
  QString id;
  std::optional<QString> app;
  std::optional<QString> os;
  bool operator==(const DeviceTag&) const = default;
};
std::optional<DeviceTag> parseDeviceTag(const QString& userAgent);
std::optional<DeviceTag> parseDeviceTag(const std::optional<std::string>& userAgent);
// Unless every session already says whether it is this device, or no undecided session carries
// `installId`: of the undecided sessions carrying it the most recently used (last use, else
// sign-in; the earlier one on a tie) becomes this device, every other undecided session another
// device, and the list comes back with this device first, each group in its order.
std::vector<DeviceSession> markCurrentDeviceSession(std::vector<DeviceSession> sessions,
                                                    const QString& installId);
// Some session is another device and every session says whether it is this one.
bool canSignOutOtherDevices(const std::vector<DeviceSession>& sessions);
// Some session does not say whether it is this device.
bool hasUnidentifiedSessions(const std::vector<DeviceSession>& sessions);
// The session's user agent carries `installId` in its tag.
bool carriesInstallId(const DeviceSession& session, const QString& installId);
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
  bool canSignOutOthers() const { return canSignOutOtherDevices(sessions_); }
  bool rowBusy(const std::string& sessionId) const { return busyRows_.count(sessionId) > 0; }
  bool shown() const { return shown_; }
  void setShown(bool shown);

  // The view's entry points; each runs its operation to its end on its own.
  Q_INVOKABLE void reload(bool toastOnFailure = true);
  Q_INVOKABLE void kick(const QString& sessionId);
  Q_INVOKABLE void signOutOthers();

  // The page load; `toastOnFailure`: a failed reload of a shown list says so. Never fails.
  QCoro::Task<void> fetchDeviceSessions(bool toastOnFailure = true);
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
