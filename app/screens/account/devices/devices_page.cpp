/*
 * Lays out the panel's sign-ins as rows of plain maps and passes the user's actions on to the
 * panel layer's flows object. Each change the flows report, and each fold or unfold of the old
 * sign-ins, leads to one rebuild, which reads the sessions, the online figures and the busy flags
 * afresh and swaps the entire list. No row is patched in place. The fold flag lives outside the
 * rows and so survives every swap.
 */
#include "screens/account/devices/devices_page.h"

#include <algorithm>

#include "foundation/user_messages.h"
#include "screens/account/devices/session_rules.h"

namespace vusk::screens::account {

int DeviceRowList::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent means that a row is asked for its children, and it has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant DeviceRowList::data(const QModelIndex& index, int role) const {
  // A valid index has a row of zero or more, so the upper end alone needs a test. With 3 rows, row
  // 3 gives an empty QVariant, as does any role but rowRole.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) || role != rowRole)
    return {};
  return rows_[static_cast<std::size_t>(index.row())];
}

QHash<int, QByteArray> DeviceRowList::roleNames() const { return {{rowRole, "row"}}; }

void DeviceRowList::reset(std::vector<QVariantMap> rows) {
  // The swap has to stay between these two calls: views drop their indexes and read everything
  // again, where a bare assignment would leave them pointing at rows that are gone.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// flows_ is declared first, so it exists before the failure view's retry can call it. The closing
// rebuild fills the rows and the failure view, so a view that binds right away finds a complete
// state.
DevicesScreenModel::DevicesScreenModel(state::Container& container, Clock& clock, QObject* parent)
    : QObject(parent),
      flows_(new panel_api::DevicesPageModel(container, this)),
      clock_(clock),
      failure_(this, &container, nullptr, [this] { return flows_->fetchDeviceSessions(true); }),
      rows_(new DeviceRowList(this)) {
  connect(flows_, &panel_api::DevicesPageModel::changed, this, &DevicesScreenModel::rebuild);
  rebuild();
}

// flows_ is a child object, deleted by the QObject base after this body, so it is still alive to
// be told that the page is gone.
DevicesScreenModel::~DevicesScreenModel() { flows_->setShown(false); }

QString DevicesScreenModel::title() const {
  return userMessage("mineLoginDevices", "Signed-in devices");
}

QString DevicesScreenModel::emptyText() const {
  return userMessage("mineLoginDevicesEmpty", "No signed-in devices");
}

QString DevicesScreenModel::onlineText() const {
  return userMessage("mineSessionOnline", "Online");
}

QString DevicesScreenModel::thisDeviceText() const {
  return userMessage("mineSessionCurrent", "This device");
}

QString DevicesScreenModel::oldSignInText() const {
  return userMessage("mineSessionSameDeviceOld", "Old sign-in from this device");
}

QString DevicesScreenModel::kickText() const { return userMessage("mineSessionKick", "Sign out"); }

QString DevicesScreenModel::content() const {
  // Sessions already held win over a failure: when a later reload fails, the list stays up, and
  // "failed" appears only with nothing to show.
  if (!flows_->hasSessions()) {
    if (flows_->failed()) return QStringLiteral("failed");
    return QStringLiteral("loading");
  }
  return flows_->sessions().empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

void DevicesScreenModel::start() { flows_->reload(false); }

void DevicesScreenModel::refresh() {
  // The sign-out of the other devices reloads by itself when it ends.
  if (flows_->signingOutOthers()) return;
  flows_->reload(true);
}

void DevicesScreenModel::kick(const QString& sessionId) { flows_->kick(sessionId); }

void DevicesScreenModel::signOutOthers() { flows_->signOutOthers(); }

void DevicesScreenModel::toggleStale() {
  staleExpanded_ = !staleExpanded_;
  // The header's "expanded" field and the old rows themselves are made in rebuild, which also
  // sends the notification for staleExpanded.
  rebuild();
}

void DevicesScreenModel::setMounted(bool mounted) { flows_->setShown(mounted); }

namespace {

QVariantMap sessionRow(const panel_api::DevicesPageModel& flows, const DeviceSession& s, bool v2,
                       const QDateTime& now) {
  // While the other devices are being signed out every row counts as busy, so no single sign-out
  // is offered beside it.
  const bool busy = flows.rowBusy(s.id) || flows.signingOutOthers();
  QString trailing;
  // The order decides: this device reads "current" even while busy, and a busy row hides its
  // sign-out. isCurrent may be unset, which equals neither true nor false, so an unidentified
  // session that carries this install's id still ends as "kick", not "oldSameDevice".
  if (s.isCurrent == true)
    trailing = QStringLiteral("current");
  else if (busy)
    trailing = QStringLiteral("busy");
  else if (s.isCurrent == false && panel_api::carriesInstallId(s, flows.installId()))
    trailing = QStringLiteral("oldSameDevice");
  else
    trailing = QStringLiteral("kick");
  const QStringList details = sessionDetailLines(s);
  return {{"kind", QStringLiteral("session")}, {"id", QString::fromStdString(s.id)},
          {"title", sessionRowTitle(s, v2)},   {"details", details.join(u'\n')},
          {"detailCount", details.size()},     {"online", isSessionOnline(s, now)},
          {"thisDevice", s.isCurrent == true}, {"trailing", trailing}};
}

}  // namespace

void DevicesScreenModel::rebuild() {
  const QString shown = content();
  // Told on every rebuild, with false too, so the failure view also learns when a failure is over.
  failure_.update(
      shown == QStringLiteral("failed"),
      userMessage("mineLoginDevicesLoadFailed", "Failed to load devices"),
      userMessage("errConnFailed", "Can't reach the server, please check your network and retry"));
  // Stays empty for "loading", "failed" and "empty", so the reset below also clears rows left from
  // an earlier list.
  std::vector<QVariantMap> rows;
  const auto& sessions = flows_->sessions();
  if (shown == QStringLiteral("list")) {
    const bool v2 = isV2boardFamilyPanel();
    // One reading serves the whole rebuild, so the online marks and the split into recent and old
    // agree on the time.
    const QDateTime now = clock_.now();
    if (const auto& online = flows_->onlineDevices()) {
      // A missing limit, or one of 0 or less, means no limit: the count stands alone and atLimit
      // stays false. With 3 online and a limit of 3 the text is "3 / 3" and atLimit is true.
      const bool limited = online->deviceLimit && *online->deviceLimit > 0;
      rows.push_back(
          {{"kind", QStringLiteral("online")},
           {"title", userMessage("mineOnlineDevicesTitle", "Online devices")},
           {"count", limited ? userMessage("mineOnlineDevicesCountLimit", "{1} / {2}",
                                           online->onlineCount, *online->deviceLimit)
                             : userMessage("mineOnlineDevicesCount", "{1}", online->onlineCount)},
           {"atLimit", limited && online->onlineCount >= *online->deviceLimit},
           {"note", userMessage("mineOnlineDevicesNote",
                                "Devices currently connected to nodes, updated about every 5 "
                                "minutes. Devices on the same network count as one.")}});
    }
    if (hasUnidentifiedSessions(sessions))
      rows.push_back({{"kind", QStringLiteral("warning")},
                      {"text", userMessage("mineSessionUnknownCurrentWarning",
                                           "The panel doesn't report device details, so this "
                                           "device can't be identified. If you sign out this "
                                           "device, you'll be logged out.")}});
    if (v2)
      rows.push_back({{"kind", QStringLiteral("note")},
                      {"text", userMessage("mineSessionKickDelayNote",
                                           "Due to a panel limitation, a signed-out device may "
                                           "keep working for up to about 1 hour.")}});
    // Sessions with isCurrent unset do not count as others, so a panel that identifies no session
    // gets no row for signing out the rest.
    const bool anyOther = std::any_of(sessions.begin(), sessions.end(),
                                      [](const DeviceSession& s) { return s.isCurrent == false; });
    if (anyOther)
      rows.push_back({{"kind", QStringLiteral("kickOthers")},
                      {"text", userMessage("mineKickOthers", "Sign out all other devices")},
                      {"enabled", flows_->canSignOutOthers() && !flows_->signingOutOthers()},
                      {"busy", flows_->signingOutOthers()}});
    const SplitSessions split = splitStaleSessions(sessions, now);
    for (const DeviceSession& s : split.recent) rows.push_back(sessionRow(*flows_, s, v2, now));
    if (!split.stale.empty()) {
      // The header shows the number of old sign-ins folded or not; the rows themselves follow only
      // when unfolded.
      rows.push_back({{"kind", QStringLiteral("staleHeader")},
                      {"text", userMessage("mineSessionsStale", "Sign-ins older than 30 days ({1})",
                                           static_cast<int>(split.stale.size()))},
                      {"expanded", staleExpanded_}});
      if (staleExpanded_)
        for (const DeviceSession& s : split.stale) rows.push_back(sessionRow(*flows_, s, v2, now));
    }
  }
  // The rows are swapped before the signal, so a listener that reads content and rows together
  // finds them matching.
  rows_->reset(std::move(rows));
  emit changed();
}

}  // namespace vusk::screens::account
