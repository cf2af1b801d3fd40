/*
 * Carries link texts from start-up arguments or another thread to the current subscriber, which
 * hands on the url of an install-config link. Links enter the channel through deliver(), which
 * passes them to the live sinks or, with none, queues them for the next subscribe(). A
 * subscription lasts as long as its handle, which AppLinkService holds. The channel takes no lock,
 * so other threads must come in through postAppLink.
 */
#include "shell/router/app_links.h"

#include <QCoreApplication>
#include <QUrlQuery>
#include <algorithm>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "shell/boot/window_setup.h"

namespace vusk::shell {

std::shared_ptr<void> AppLinkChannel::subscribe(std::function<void(const QString& link)> sink) {
  // The channel keeps only a weak pointer, so the returned handle is the sink's owner and dropping
  // it ends the subscription.
  auto handle = std::make_shared<Sink>(Sink{std::move(sink)});
  sinks_.push_back(handle);
  // The queue is emptied before the sink runs, so a subscribe() made from inside it cannot replay
  // the same links.
  const QStringList queued = std::exchange(waiting_, {});
  for (const QString& link : queued) handle->fn(link);
  return handle;
}

void AppLinkChannel::deliver(const QString& link) {
  // Expired sinks go first: one left in the list would make it look occupied, and the link would
  // be lost instead of queued.
  std::erase_if(sinks_, [](const std::weak_ptr<Sink>& s) { return s.expired(); });
  if (sinks_.empty()) {
    waiting_.append(link);
    return;
  }
  // A sink may cancel itself or subscribe another while it runs: work on a snapshot.
  std::vector<std::shared_ptr<Sink>> live;
  for (const auto& s : sinks_)
    if (auto l = s.lock()) live.push_back(std::move(l));
  // The snapshot owns the sinks, so one cancelled by an earlier sink in this loop still gets this
  // link.
  for (const auto& s : live) s->fn(link);
}

int AppLinkChannel::listeners() const {
  return static_cast<int>(std::count_if(sinks_.begin(), sinks_.end(),
                                        [](const std::weak_ptr<Sink>& s) { return !s.expired(); }));
}

QStringList appLinksInArguments(const QStringList& arguments, const QString& scheme) {
  QStringList links;
  if (scheme.isEmpty()) return links;
  // The colon belongs to the prefix, so scheme "ab" does not match "abc:x".
  const QString prefix = scheme + u':';
  for (const QString& a : arguments)
    if (a.startsWith(prefix, Qt::CaseInsensitive)) links << a;
  return links;
}

void postAppLink(const QString& link) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app, [link] { appLinkChannel().deliver(link); }, Qt::QueuedConnection);
}

void deliverStartupAppLinks(const QStringList& arguments) {
  for (const QString& link : appLinksInArguments(arguments, clientUrlScheme()))
    appLinkChannel().deliver(link);
}

void AppLinkService::listenAppLinks(std::function<void(const QString& url)> handler) {
  shell::listenAppLinks(*this, std::move(handler));
}

void AppLinkService::cancelAppLinks() { shell::cancelAppLinks(*this); }

AppLinkChannel& appLinkChannel() {
  static AppLinkChannel channel;
  return channel;
}

AppLinkService& appLinkService() {
  static AppLinkService service(appLinkChannel());
  return service;
}

void listenAppLinks(AppLinkService& service, AppLinkCallback callback) {
  appLog(QStringLiteral("initAppLinksListen"));
  // Cancelled before subscribing, because subscribe() may replay queued links at once and the old
  // callback must not see anything that happens meanwhile.
  cancelAppLinks(service);
  service.subscription_ = service.source_.subscribe(
      [callback = std::move(callback)](const QString& link) { onAppLink(QUrl(link), callback); });
}

void cancelAppLinks(AppLinkService& service) { service.subscription_.reset(); }

void onAppLink(const QUrl& link, const AppLinkCallback& callback) {
  appLog(QStringLiteral("onAppLink: ") + redactUrl(link.toString()));
  handleAppLink(link, callback);
}

void handleAppLink(const QUrl& link, const AppLinkCallback& callback) {
  const QString host = link.host();
  if (host == QStringLiteral("install-config")) {
    const QString url = QUrlQuery(link).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    if (!url.isEmpty() && callback) callback(url);
    return;
  }
  appLog(QStringLiteral("onAppLink: ignored unknown host=") + host);
}

}  // namespace vusk::shell
