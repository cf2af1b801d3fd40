#pragma once

// The app's own links, handed over by the operating system or by a second instance: only an
// "install-config" link is acted on, and only its "url" parameter reaches the callback.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "shell/app/application_state.h"

namespace vusk::shell {

using AppLinkCallback = std::function<void(const QString& url)>;

// The link plug-in: a stream of incoming link texts.
class AppLinkSource {
 public:
  virtual ~AppLinkSource() = default;
  // Every incoming link goes to `sink` while the returned handle lives.
  virtual std::shared_ptr<void> subscribe(std::function<void(const QString& link)> sink) = 0;
};

// The in-process plug-in: the runner's hand-over and the start-up arguments deliver() their
// links here. Links that arrive while nobody listens wait, in order, for the first listener.
class AppLinkChannel : public AppLinkSource {
 public:
  std::shared_ptr<void> subscribe(std::function<void(const QString& link)> sink) override;
  void deliver(const QString& link);
  int listeners() const;
  const QStringList& waiting() const { return waiting_; }

 private:
  struct Sink {
    std::function<void(const QString&)> fn;
  };
  std::vector<std::weak_ptr<Sink>> sinks_;
  QStringList waiting_;
};

// The arguments that are links of `scheme` ("<scheme>:..." in any letter case), in order.
QStringList appLinksInArguments(const QStringList& arguments, const QString& scheme);

// A link handed over by another instance, from any thread: it reaches the process's channel on
// the UI thread's next turn, never inside the caller.
void postAppLink(const QString& link);

// The start-up arguments' links of the client's own scheme, handed to the process's channel.
void deliverStartupAppLinks(const QStringList& arguments);

// One per process: the plug-in and the current subscription (none at first).
class AppLinkService : public AppLinkListener {
 public:
  explicit AppLinkService(AppLinkSource& source) : source_(source) {}
  // The start step's entry: listenAppLinks on this service.
  void listenAppLinks(std::function<void(const QString& url)> handler) override;
  void cancelAppLinks() override;
  bool listening() const { return subscription_ != nullptr; }
  AppLinkSource& source() { return source_; }

 private:
  friend void listenAppLinks(AppLinkService& service, AppLinkCallback callback);
  friend void cancelAppLinks(AppLinkService& service);
  AppLinkSource& source_;
  std::shared_ptr<void> subscription_;
};

// The process's channel and its service over it, made on first use and never replaced.
AppLinkChannel& appLinkChannel();
AppLinkService& appLinkService();

// "initAppLinksListen", the previous subscription cancelled, then every link to onAppLink.
void listenAppLinks(AppLinkService& service, AppLinkCallback callback);
// Cancels and forgets the current subscription.
void cancelAppLinks(AppLinkService& service);
// "onAppLink: " and the redacted link, then handleAppLink.
void onAppLink(const QUrl& link, const AppLinkCallback& callback);
// "install-config" with a non-empty "url": the callback gets it; another host is logged
// ("onAppLink: ignored unknown host=<host>") and dropped. Scheme and path are not looked at.
void handleAppLink(const QUrl& link, const AppLinkCallback& callback);

}  // namespace vusk::shell
