#pragma once

// The support chat page: one outside chat service in the app's web view, docked as a panel.
// One web view lives for the whole process in ChatWebViewHolder, so reopening the chat for the
// same service and user shows the running conversation at once; another service, other
// settings or another user (the chat identity) dispose of it and close its page server. The
// first load has 20 s on the injected clock; navigations stay inside the chat service and
// other links go to the system's opener.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/clock.h"
#include "screens/support/chat/chat_navigation.h"
#include "screens/support/chat/chat_scripts.h"

#include <QQuickItem>

namespace vusk::board {
class BoardConfig;
}

namespace vusk::screens::support {

class LocalChatServer;

inline constexpr Millis kChatLoadWatchdog{20000};

// Exactly one group is set by the channel choice.
struct SupportChatPage {
  std::optional<QString> salesmartlyScriptUrl;
  std::optional<QString> crispWebsiteId;
  std::optional<QString> chatwootBaseUrl;
  std::optional<QString> chatwootWebsiteToken;
};

// The five texts joined by "|" ("null" for an absent one), the user's e-mail last.
QString chatIdentityOf(const SupportChatPage& page, const std::optional<ChatUserInfo>& info);

// Process-wide: created at first use, never freed before the process ends.
class ChatWebViewHolder : public QObject {
  Q_OBJECT
 public:
  static ChatWebViewHolder& instance();

  int keepAlive() const { return keepAlive_; }
  LocalChatServer* server() const { return server_; }
  const std::optional<QUrl>& request() const { return request_; }
  const std::optional<QString>& chatIdentity() const { return identity_; }
  QObject* controller() const { return controller_; }
  QQuickItem* view() const { return view_; }
  int serversStarted() const { return serversStarted_; }

  // A new keep-alive handle: the live web view goes away with the old one.
  void disposeKeepAlive();
  void closeServer();
  void setServer(LocalChatServer* server);
  void setRequest(std::optional<QUrl> r) { request_ = std::move(r); }
  void setChatIdentity(std::optional<QString> id) { identity_ = std::move(id); }
  void setController(QObject* c) { controller_ = c; }
  void setView(QQuickItem* view, int keepAlive);
  int viewKeepAlive() const { return viewKeepAlive_; }
  // The address last given to the live view.
  const QUrl& viewRequest() const { return viewRequest_; }
  void setViewRequest(QUrl url) { viewRequest_ = std::move(url); }

  // Tests: back to the first use (view, server and identity gone).
  void resetForTest();

 private:
  ChatWebViewHolder() = default;
  int keepAlive_ = 1;
  int viewKeepAlive_ = 0;
  int serversStarted_ = 0;
  LocalChatServer* server_ = nullptr;
  std::optional<QUrl> request_;
  std::optional<QString> identity_;
  QPointer<QObject> controller_;
  QPointer<QQuickItem> view_;
  QUrl viewRequest_;
};

// Runs a script in the web view behind `controller` (its runJavaScript).
bool evaluateChatScript(QObject* controller, const QString& script);

class SupportChatPageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("opened by the support chat")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
  Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(QUrl pageRequest READ pageRequestUrl NOTIFY changed)
  Q_PROPERTY(bool hasPage READ hasPage NOTIFY changed)
  Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT)
  Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)

 public:
  struct Deps {
    Clock* clock = nullptr;
    const board::BoardConfig* config = nullptr;
    std::function<std::optional<ChatUserInfo>()> userInfo;
    // Hands a link to the system's opener (the link policy's door).
    std::function<void(QString)> openExternal;
    // Whether a certificate chain the engine could not verify is one of the extra roots
    // (the stand-in chat services of tests and ./run.sh); none trusts nothing extra.
    std::function<bool(const QList<QSslCertificate>&, const QString& host)> trustExtra;
    ChatWebViewHolder* holder = nullptr;  // the process-wide one when null
  };

  SupportChatPageModel(SupportChatPage page, Deps deps, QObject* parent = nullptr);
  ~SupportChatPageModel() override;

  // The page's start: the log line, the chat prepared or reused, the watchdog.
  void start();

  QString title() const;
  bool isLoading() const { return isLoading_; }
  bool hasError() const { return hasError_; }
  QString errorText() const { return errorText_; }
  // The error view's text: "WebView failed to load" and the reason below it.
  QString errorMessage() const;
  const std::optional<QUrl>& pageRequest() const { return pageRequest_; }
  QUrl pageRequestUrl() const { return pageRequest_.value_or(QUrl()); }
  bool hasPage() const { return pageRequest_.has_value(); }
  const std::optional<QString>& injectScript() const { return injectScript_; }
  QString retryLabel() const;
  QString closeLabel() const;
  ChatWebViewHolder& holder() const { return *holder_; }

  Q_INVOKABLE void retry();
  Q_INVOKABLE void close() { emit closeRequested(); }
  // The web view's callbacks.
  Q_INVOKABLE void webViewCreated(QObject* controller);
  Q_INVOKABLE void loadStopped(QObject* controller, const QUrl& url);
  Q_INVOKABLE void loadFailed(bool mainFrame, const QString& description);
  // 0 allow, 1 opened outside (cancel), 2 blocked (cancel).
  Q_INVOKABLE int navigationRequested(const QUrl& target, bool isMainFrame);
  Q_INVOKABLE void certificateError(const QVariant& error);
  // Puts the kept web view into `host` (created in host's engine when there is none).
  Q_INVOKABLE void attachView(QQuickItem* host);

 signals:
  void changed();
  void closeRequested();

 private:
  void openOrReuse();
  void startWatchdog();
  void cancelWatchdog();
  void fail(const QString& text);
  void syncView();

  SupportChatPage page_;
  Deps deps_;
  ChatWebViewHolder* holder_;
  bool isLoading_ = true;
  bool hasError_ = false;
  QString errorText_;
  std::optional<QUrl> pageRequest_;
  std::optional<QString> injectScript_;
  Clock::TimerId watchdog_ = 0;
  QPointer<QQuickItem> host_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::support
