#pragma once

// The signed-in devices page's view-model: over the panel layer's devices page (its load and
// its two sign-out flows) it lays out the body the view draws: the spinner, the failure view,
// the empty text, or the list of the online card, the notice rows, the "Sign out all other
// devices" row, the recent sessions and the folded group of old sign-ins.

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/user_centre/devices.h"
#include "screens/account/common/retrying_failure_view.h"

namespace vusk::screens::account {

// The list's rows, each a map with "kind": "online", "warning", "note", "kickOthers", "session"
// or "staleHeader", and the fields that kind draws.
class DeviceRowList : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { rowRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void reset(std::vector<QVariantMap> rows);
  const std::vector<QVariantMap>& rows() const { return rows_; }

 private:
  std::vector<QVariantMap> rows_;
};

class DevicesScreenModel : public QObject {
  Q_OBJECT
  // Panel data: shown again after a while, the page refreshes (RefreshOnVisibleBinding).
  Q_CLASSINFO("refreshWhenShownAgain", "refresh")
  Q_PROPERTY(QString title READ title CONSTANT)
  // "loading", "failed", "empty" or "list".
  Q_PROPERTY(QString content READ content NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
  Q_PROPERTY(QObject* failure READ failure NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  Q_PROPERTY(bool staleExpanded READ staleExpanded NOTIFY changed)
  // The rows' fixed texts.
  Q_PROPERTY(QString onlineText READ onlineText CONSTANT)
  Q_PROPERTY(QString thisDeviceText READ thisDeviceText CONSTANT)
  Q_PROPERTY(QString oldSignInText READ oldSignInText CONSTANT)
  Q_PROPERTY(QString kickText READ kickText CONSTANT)
 public:
  // `clock` gives "now" for the online and stale tests; the container holds the panel parts.
  DevicesScreenModel(state::Container& container, Clock& clock, QObject* parent = nullptr);
  ~DevicesScreenModel() override;

  QString title() const;
  QString content() const;
  QString emptyText() const;
  QObject* failure() const { return failure_.view(); }
  DeviceRowList* rows() const { return rows_; }
  bool staleExpanded() const { return staleExpanded_; }
  QString onlineText() const;
  QString thisDeviceText() const;
  QString oldSignInText() const;
  QString kickText() const;
  panel_api::DevicesPageModel& flows() { return *flows_; }

  // Opening loads once, quietly.
  Q_INVOKABLE void start();
  // Pull to refresh and the failure view's Retry: a load that says when it failed.
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void kick(const QString& sessionId);
  Q_INVOKABLE void signOutOthers();
  Q_INVOKABLE void toggleStale();

  // The view is shown; the flows touch the page only while it is.
  void setMounted(bool mounted);

 signals:
  void changed();

 private:
  void rebuild();

  panel_api::DevicesPageModel* flows_;
  Clock& clock_;
  RetryingFailureView failure_;
  DeviceRowList* rows_;
  bool staleExpanded_ = false;
};

}  // namespace vusk::screens::account
