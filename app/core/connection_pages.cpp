/*
 * Reads the core's connections and memory use and brings them into the state of the two pages. The
 * pages are held weakly and the hooks by value, because a page may close while a request is
 * awaited; the refreshes lock the page again before they write to it. A reset ends in the same
 * refresh as an ordinary update, and closing a single connection changes the page first and sends
 * its request afterwards.
 */
#include "core/connection_pages.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/controller_client.h"
#include "core/core_streams.h"
#include "foundation/correlation.h"
#include "foundation/user_messages.h"
#include "state/app_holders.h"

namespace vusk {

QCoro::Task<QString> fetchConnectionsText(ControllerSource client) {
  ControllerClient* c = client ? client() : nullptr;
  QCoro::Task<QString> reading = callRunningClientOr(c, &ControllerClient::fetchConnections,
                                                     QString::fromLatin1(kEmptyConnectionsText));
  const QString text = co_await std::move(reading);
  co_return text;
}

QString memoryReportJson(CoreStreams* streams) {
  std::int64_t inUse = 0, limit = 0;
  if (streams) {
    // This call asks for a report and does not wait for it; the figures below come from the newest
    // one already received.
    streams->requestMemory();
    if (const auto& last = streams->lastMemory()) {
      // A key that is missing or not a number reads as 0.
      inUse = static_cast<std::int64_t>(last->value(QStringLiteral("inuse")).toDouble());
      limit = static_cast<std::int64_t>(last->value(QStringLiteral("oslimit")).toDouble());
    }
  }
  QJsonObject o;
  o.insert(QStringLiteral("inuse"), static_cast<qint64>(inUse));
  o.insert(QStringLiteral("oslimit"), static_cast<qint64>(limit));
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QCoro::Task<void> refreshConnectionsPage(std::weak_ptr<ConnectionsPageState> page,
                                         ConnectionsPageHooks hooks) {
  // Without a fetch hook this text is read as a valid empty list, so the page is emptied rather
  // than left as it was.
  QString text = QString::fromLatin1(kEmptyConnectionsText);
  std::optional<std::vector<Connection>> result;
  // A closed page asks for nothing: its hooks reach what went with it.
  if (page.expired()) co_return;
  try {
    if (hooks.fetchConnections) {
      QCoro::Task<QString> fetching = hooks.fetchConnections();
      text = co_await std::move(fetching);
    }
    result = readConnections(text);
  } catch (...) {
    // A thrown error ends up like unreadable text, as no result, and the check below then leaves
    // the page untouched.
    result.reset();
  }
  // Locking after the last await settles whether the page still exists and keeps it alive while
  // its state is changed.
  const std::shared_ptr<ConnectionsPageState> shown = page.lock();
  if (!shown || !result) co_return;
  const std::vector<Connection> ended =
      applyConnectionsRefresh(*shown, std::move(result), hooks.snapshot);
  if (!ended.empty() && hooks.recordEnded) hooks.recordEnded(ended);
}

void addEndedConnectionsToRequests(state::Container& container,
                                   const std::vector<Connection>& ended) {
  if (ended.empty()) return;
  updateRuntimeState(container, [&](const AppState& s) {
    AppState next = s;
    // The additions pile up in one copy, so a batch of ended connections leads to a single update.
    // added() hands back the new list, which has to be assigned.
    for (const auto& c : ended) next.requests = next.requests.added(c);
    return next;
  });
}

QCoro::Task<void> confirmResetConnections(std::weak_ptr<ConnectionsPageState> page,
                                          ConnectionsPageHooks hooks) {
  // Without a way to ask, nothing is closed: the reset needs an explicit yes.
  if (!hooks.confirm) co_return;
  const QString title = userMessage("tip", "Tip");
  const QString text = userMessage("resetTip", "Make sure to reset");
  QCoro::Task<std::optional<bool>> asking = hooks.confirm(title, text);
  // Only true goes on; false and a dismissed dialog (none) both stop here.
  const std::optional<bool> confirmed = co_await std::move(asking);
  // The page may have closed while the question or the close was open: then nothing follows.
  if (confirmed != true || page.expired()) co_return;
  if (hooks.closeAllConnections) {
    // Neither a false result nor an error stops the reset. The refresh that follows shows what the
    // core still lists.
    try {
      QCoro::Task<bool> closing = hooks.closeAllConnections();
      co_await std::move(closing);
    } catch (...) {
    }
  }
  if (page.expired()) co_return;
  co_await refreshConnectionsPage(std::move(page), std::move(hooks));
}

namespace {
// The request runs on its own; the frame frees itself when it ends.
CorrelatedTask<void> sendWithoutWaiting(std::function<QCoro::Task<bool>(QString)> close,
                                        QString id) {
  // Nobody awaits this run, so errors end here. The hook and the id are copies in the frame and
  // stay valid after the caller has returned.
  try {
    QCoro::Task<bool> closing = close(std::move(id));
    co_await std::move(closing);
  } catch (...) {
  }
}
}  // namespace

void closeConnectionFromPage(ConnectionsPageState& page, const std::string& id,
                             const std::function<QCoro::Task<bool>(QString id)>& close) {
  // Remembering the id keeps the row hidden when a refresh arrives before the core has dropped the
  // connection; applyConnectionsRefresh forgets it once the core no longer lists it.
  page.userClosed.insert(id);
  std::erase_if(page.shown, [&id](const Connection& c) { return c.id == id; });
  if (close) CorrelatedTask<void> sent = sendWithoutWaiting(close, QString::fromStdString(id));
}

QCoro::Task<void> refreshMemoryAndConnections(std::weak_ptr<ToolsPageState> page,
                                              ToolsPageHooks hooks) {
  // Both results are gathered in locals and written together at the end, so the page never shows a
  // half-finished refresh.
  std::int64_t memory = 0;
  std::vector<Connection> connections;
  try {
    if (hooks.memoryReport) {
      QCoro::Task<QString> reading = hooks.memoryReport();
      const QString report = co_await std::move(reading);
      memory = memoryInUseFromText(report);
    }
  } catch (...) {
    // A failed memory read counts as 0 and does not hold back the connection count.
    memory = 0;
  }
  // Spares the second request when the page closed during the first.
  if (page.expired()) co_return;
  try {
    if (hooks.fetchConnections) {
      QCoro::Task<QString> fetching = hooks.fetchConnections();
      const QString listed = co_await std::move(fetching);
      // Unreadable text counts as no connections here, unlike on the connections page, which keeps
      // its rows.
      connections = readConnectionsOrEmpty(listed);
    }
  } catch (...) {
    connections.clear();
  }
  const std::shared_ptr<ToolsPageState> shown = page.lock();
  if (!shown) co_return;
  shown->memoryInUse = memory;
  shown->connections = connections.size();
  const auto today =
      hooks.todayTraffic ? hooks.todayTraffic() : std::pair<std::int64_t, std::int64_t>{};
  shown->todayUpload = today.first;
  shown->todayDownload = today.second;
}

}  // namespace vusk
