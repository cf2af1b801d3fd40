#pragma once

// What the ticket pieces show, as list models and one picture loader for QML: the rows of the
// ticket list, the messages of a conversation and the header of a ticket. They display only;
// the pages own the data and the actions.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "models/panel_support.h"

namespace vusk::content {
class NoticeImageCache;
}

namespace vusk::screens::support {

// One ticket of the list as its row shows it: id, subject, statusText, statusColor,
// priorityText, priorityColor, ageText and its index.
QVariantMap ticketRowData(const panel::TicketModel& ticket, const QDateTime& now);
// The detail page's header: subject, statusText, statusColor, idText ("#" + id), dateText.
QVariantMap ticketHeaderData(const panel::TicketDetailModel& ticket);
// One message: isMe, parts (ticketMessagePartsData), timeText.
QVariantMap ticketMessageData(const panel::TicketMessageModel& message, const QDateTime& now);

// A list of rows for a ListView, each one role of maps.
class TicketMapList : public QAbstractListModel {
  Q_OBJECT
 public:
  TicketMapList(QByteArray roleName, QObject* parent = nullptr)
      : QAbstractListModel(parent), roleName_(std::move(roleName)) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void reset(std::vector<QVariantMap> rows);
  const std::vector<QVariantMap>& rows() const { return rows_; }

 private:
  QByteArray roleName_;
  std::vector<QVariantMap> rows_;
};

// One picture of a message through the notice image cache: "loading", then "ready" with the
// image or "failed".
class TicketImageLoader : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(QString status READ status NOTIFY loaded)
  Q_PROPERTY(QImage image READ image NOTIFY loaded)
  // Height over width of the picture (0 until loaded).
  Q_PROPERTY(double aspect READ aspect NOTIFY loaded)
 public:
  explicit TicketImageLoader(QObject* parent = nullptr);
  ~TicketImageLoader() override;
  QUrl source() const { return source_; }
  void setSource(const QUrl& url);
  QString status() const { return status_; }
  QImage image() const { return image_; }
  double aspect() const;

  // None: the app's cache.
  static void setCacheForTests(content::NoticeImageCache* cache);

 signals:
  void sourceChanged();
  void loaded();

 private:
  QUrl source_;
  QString status_ = QStringLiteral("loading");
  QImage image_;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace vusk::screens::support
