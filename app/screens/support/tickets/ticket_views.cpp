/*
 * Turns ticket models into maps that QML can read, holds such maps in a list model, and loads the
 * pictures of messages. The map builders take their badges, ages and message pieces from the
 * ticket text functions. A picture goes from setSource through the image cache and a decode step
 * to a callback that sets the status and the image together. A counter shared between the loader
 * and its running loads decides whether a result still belongs to the current source.
 */
#include "screens/support/tickets/ticket_views.h"

#include "foundation/started_task.h"
#include "panel_content/notice_images.h"
#include "screens/support/tickets/ticket_texts.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::screens::support {

namespace {
content::NoticeImageCache* testCache = nullptr;

// Looked up at each load, so a cache set for tests takes effect from the next load on.
content::NoticeImageCache& imageCache() {
  return testCache ? *testCache : content::noticeImageCache();
}

QString fromStd(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

QVariantMap ticketRowData(const panel::TicketModel& ticket, const QDateTime& now) {
  const TicketBadge status = ticketStatusText(ticket.status, ticket.replyStatus);
  const TicketBadge priority = ticketPriorityText(ticket.level);
  return {{QStringLiteral("id"), static_cast<qint64>(ticket.id)},
          {QStringLiteral("subject"), fromStd(ticket.subject)},
          {QStringLiteral("statusText"), status.text},
          {QStringLiteral("statusColor"), status.colour},
          {QStringLiteral("priorityText"), priority.text},
          {QStringLiteral("priorityColor"), priority.colour},
          {QStringLiteral("ageText"), ticketAgeText(ticket.updatedAt, now)}};
}

QVariantMap ticketHeaderData(const panel::TicketDetailModel& ticket) {
  const TicketBadge status = ticketStatusText(ticket.status, ticket.replyStatus);
  return {{QStringLiteral("subject"), fromStd(ticket.subject)},
          {QStringLiteral("statusText"), status.text},
          {QStringLiteral("statusColor"), status.colour},
          {QStringLiteral("idText"), QStringLiteral("#%1").arg(ticket.id)},
          {QStringLiteral("dateText"), formatDateYmd(ticket.createdAt.toLocalTime().date())}};
}

QVariantMap ticketMessageData(const panel::TicketMessageModel& message, const QDateTime& now) {
  const QString text = fromStd(message.message);
  return {{QStringLiteral("isMe"), message.isMe},
          {QStringLiteral("parts"), ticketMessagePartsData(text)},
          {QStringLiteral("timeText"), ticketMessageTime(message.createdAt, now)}};
}

// ---- list -------------------------------------------------------------------------------

int TicketMapList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TicketMapList::data(const QModelIndex& index, int role) const {
  // The rows have a single role that returns the whole map; any other role gets an empty value.
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::UserRole + 1) return {};
  return rows_[static_cast<std::size_t>(index.row())];
}

QHash<int, QByteArray> TicketMapList::roleNames() const { return {{Qt::UserRole + 1, roleName_}}; }

void TicketMapList::reset(std::vector<QVariantMap> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  // Each map carries its own position. The numbers stay right because the rows are only ever
  // replaced as a whole, inside the model reset.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    rows_[i].insert(QStringLiteral("index"), static_cast<int>(i));
  endResetModel();
}

// ---- picture ----------------------------------------------------------------------------

TicketImageLoader::TicketImageLoader(QObject* parent) : QObject(parent) {}

// Raising the counter makes every load still waiting see a mismatch. The counter itself outlives
// the loader, since each load holds a share of it.
TicketImageLoader::~TicketImageLoader() { ++*generation_; }

void TicketImageLoader::setCacheForTests(content::NoticeImageCache* cache) { testCache = cache; }

double TicketImageLoader::aspect() const {
  // Covers the time before a picture is there and keeps the division below away from zero. A
  // picture 400 wide and 300 high gives 0.75.
  if (image_.isNull() || image_.width() == 0) return 0;
  return static_cast<double>(image_.height()) / image_.width();
}

namespace {
// The parameters are taken by value because the coroutine goes on after setSource has returned;
// references to the caller's variables would dangle after the wait.
QCoro::Task<void> loadPicture(QPointer<TicketImageLoader> self, std::shared_ptr<int> generation,
                              int run, QUrl url, std::function<void(std::optional<QImage>)> done) {
  QCoro::Task<std::optional<QByteArray>> loading = imageCache().image(url);
  const std::optional<QByteArray> bytes = co_await std::move(loading);
  // The loader may have been destroyed or given another source during the wait. In both cases the
  // result is dropped without calling done.
  if (!self || *generation != run) co_return;
  std::optional<QImage> image;
  // No bytes and bytes that do not decode both leave the image empty, which the callback reports
  // as "failed".
  if (bytes) {
    QImage decoded = QImage::fromData(*bytes);
    if (!decoded.isNull()) image = std::move(decoded);
  }
  done(std::move(image));
}
}  // namespace

void TicketImageLoader::setSource(const QUrl& url) {
  // Setting the same address again does nothing, so it does not restart a load, not even a failed
  // one.
  if (url == source_) return;
  source_ = url;
  // Each new source gets its own number. If a second source arrives while the first loads, the
  // counter is 2, and the first load, holding 1, is dropped.
  const int run = ++*generation_;
  status_ = QStringLiteral("loading");
  image_ = QImage();
  emit sourceChanged();
  // Status, image and aspect share this signal, so the views let go of the old picture before the
  // new one arrives.
  emit loaded();
  // Refused without asking the cache. The counter was raised before this, so an earlier load
  // cannot overwrite the "failed" state.
  if (!content::isCacheableImageUrl(url)) {
    status_ = QStringLiteral("failed");
    emit loaded();
    return;
  }
  QPointer<TicketImageLoader> self(this);
  // Status and image are both set before the signal, so a reader never sees "ready" with the old
  // image.
  startDetached(loadPicture(self, generation_, run, url, [self](std::optional<QImage> image) {
    if (!self) return;
    self->status_ = image ? QStringLiteral("ready") : QStringLiteral("failed");
    self->image_ = image.value_or(QImage());
    emit self->loaded();
  }));
}

}  // namespace vusk::screens::support
