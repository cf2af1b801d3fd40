/*
 * Prepares the page of one chat service, shows it in a web view that outlives the page, and
 * reports loading and errors to QML through changed(). start() runs openOrReuse(), which keeps the
 * holder's running chat or stores a new address there. syncView() then creates or moves the view
 * once both an address and a host item exist, so openOrReuse() and attachView() may come in either
 * order. The view's callbacks stop the watchdog and settle the loading and error state. Successive
 * models share the view, its controller, the page server and the chat identity through the holder.
 */
#include "screens/support/chat/support_chat_page.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <stdexcept>

#include "foundation/logger.h"
#include "foundation/user_messages.h"
#include "foundation/web_engine.h"
#include "panel_api/account/friendly_error.h"
#include "screens/support/chat/local_chat_server.h"

namespace vusk::screens::support {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("windows_chat_page"));
  return l;
}

QString orNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
// Lets the log show whether a setting is present without writing its value.
QString presence(const std::optional<QString>& v) {
  return v ? QStringLiteral("有") : QStringLiteral("空");
}

QUrl chatWebViewComponent() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Support/qml/ChatWebView.qml"));
}

}  // namespace

// A Crisp id "abc" without a user gives "abc|null|null|null|": an absent setting reads "null", an
// absent user is an empty last part.
QString chatIdentityOf(const SupportChatPage& page, const std::optional<ChatUserInfo>& info) {
  return QStringList{orNull(page.crispWebsiteId), orNull(page.salesmartlyScriptUrl),
                     orNull(page.chatwootBaseUrl), orNull(page.chatwootWebsiteToken),
                     info ? info->identity : QString()}
      .join('|');
}

ChatWebViewHolder& ChatWebViewHolder::instance() {
  // Lives until the process ends, on purpose: the conversation outlives every page.
  static ChatWebViewHolder* holder = new ChatWebViewHolder();
  return *holder;
}

// The view leaves the scene at once but is deleted later, from the event loop. The higher
// keepAlive_ makes a view recorded under the old number fail the check in syncView(). Request,
// identity and page server are untouched, so a caller that changes the chat clears those itself.
void ChatWebViewHolder::disposeKeepAlive() {
  if (view_) {
    view_->setParentItem(nullptr);
    view_->deleteLater();
  }
  view_ = nullptr;
  viewRequest_ = QUrl();
  controller_ = nullptr;
  ++keepAlive_;
}

void ChatWebViewHolder::closeServer() {
  if (!server_) return;
  server_->closeNow();
  server_->deleteLater();
  server_ = nullptr;
}

// Takes ownership and closes the previous server first, so the holder has at most one. Passing
// null only closes, and is not counted in serversStarted_.
void ChatWebViewHolder::setServer(LocalChatServer* server) {
  closeServer();
  server_ = server;
  if (server_) {
    server_->setParent(this);
    ++serversStarted_;
  }
}

void ChatWebViewHolder::setView(QQuickItem* view, int keepAlive) {
  view_ = view;
  viewKeepAlive_ = keepAlive;
}

// Deletes at once instead of waiting for an event loop. keepAlive_ goes up rather than back to 1,
// so an old number is not used again.
void ChatWebViewHolder::resetForTest() {
  if (view_) {
    view_->setParentItem(nullptr);
    delete view_.data();
  }
  view_ = nullptr;
  viewRequest_ = QUrl();
  controller_ = nullptr;
  if (server_) delete server_;
  server_ = nullptr;
  request_.reset();
  identity_.reset();
  serversStarted_ = 0;
  ++keepAlive_;
}

// The result says whether the call could be made, not whether the script succeeded. A null
// controller, as after disposeKeepAlive(), gives false.
bool evaluateChatScript(QObject* controller, const QString& script) {
  if (!controller) return false;
  return QMetaObject::invokeMethod(controller, "runJavaScript", Q_ARG(QString, script));
}

SupportChatPageModel::SupportChatPageModel(SupportChatPage page, Deps deps, QObject* parent)
    : QObject(parent),
      page_(std::move(page)),
      deps_(std::move(deps)),
      holder_(deps_.holder ? deps_.holder : &ChatWebViewHolder::instance()) {}

SupportChatPageModel::~SupportChatPageModel() {
  *alive_ = false;
  cancelWatchdog();
  // The kept view stays with the holder; it no longer reports to this page.
  if (QQuickItem* view = holder_->view()) {
    // A newer page may already have taken the view over in syncView(). Its model property then
    // points there, and hiding the view here would blank that page.
    if (view->property("model").value<QObject*>() == this) {
      view->setProperty("model", QVariant::fromValue<QObject*>(nullptr));
      view->setParentItem(nullptr);
      view->setVisible(false);
    }
  }
}

QString SupportChatPageModel::title() const {
  return userMessage("onlineSupportTitle", "Online Support");
}
QString SupportChatPageModel::retryLabel() const { return userMessage("retry", "Retry"); }
QString SupportChatPageModel::closeLabel() const { return userMessage("close", "Close"); }
QString SupportChatPageModel::errorMessage() const {
  return userMessage("webviewLoadFailed", "WebView failed to load") + '\n' + errorText_;
}

void SupportChatPageModel::start() {
  log().info(QStringLiteral("[WindowsChat] initState: salesmartly=") +
             presence(page_.salesmartlyScriptUrl) + QStringLiteral(", crisp=") +
             presence(page_.crispWebsiteId) + QStringLiteral(", chatwoot=") +
             presence(page_.chatwootBaseUrl));
  // The watchdog starts even if openOrReuse() has already settled the state; its callback then
  // finds nothing loading, or an error already shown, and leaves both alone.
  openOrReuse();
  startWatchdog();
}

void SupportChatPageModel::openOrReuse() {
  try {
    const std::optional<ChatUserInfo> info =
        deps_.userInfo ? deps_.userInfo() : std::optional<ChatUserInfo>();
    const std::optional<OrderedTexts> login =
        page_.salesmartlyScriptUrl ? salesmartlyLoginInfo(info) : std::nullopt;
    const QString identity = chatIdentityOf(page_, info);
    ChatWebViewHolder& h = *holder_;
    // The identity alone is not enough. It is stored before the page server starts, so a failed
    // start leaves an identity without a request, and the next open has to prepare the page again.
    if (h.chatIdentity() == identity && h.request()) {
      log().info(QStringLiteral("[WindowsChat] 复用常驻 WebView(会话保活)"));
      if (QObject* c = h.controller()) {
        evaluateChatScript(c, salesmartlyReuseScript(login));
        // The running page will not necessarily load again, so the current user's data is sent to
        // it by script.
        const QString user = page_.crispWebsiteId    ? crispUserScript(info)
                             : page_.chatwootBaseUrl ? chatwootUserScript(info)
                                                     : QString();
        if (!user.isEmpty()) evaluateChatScript(c, user);
      }
      pageRequest_ = h.request();
      // A page that is already loaded may send no further loadStopped(), so loading ends here.
      isLoading_ = false;
      if (page_.crispWebsiteId) injectScript_ = crispOpenScript() + crispUserScript(info);
      emit changed();
      syncView();
      return;
    }
    if (h.chatIdentity()) h.disposeKeepAlive();
    h.closeServer();
    h.setChatIdentity(identity);
    h.setRequest(std::nullopt);
    // The new server has no parent until setServer() takes it, so a failed start deletes it by
    // hand. The exception goes to the catch below, which shows the error page; the socket's own
    // error text is only logged.
    auto serve = [&h](const QString& html, const char* failure) -> quint16 {
      auto* server = new LocalChatServer(html);
      QString error;
      const std::optional<quint16> port = server->start(&error);
      if (!port) {
        delete server;
        log().error(QStringLiteral("[WindowsChat] ") + QString::fromUtf8(failure) +
                    QStringLiteral(": ") + error);
        throw std::runtime_error(failure);
      }
      h.setServer(server);
      return *port;
    };
    if (page_.crispWebsiteId) {
      // Crisp is loaded from its own address and needs no page server. The user's data follows as
      // a script in loadStopped(), while the two other services get it inside the served HTML.
      const QUrl url(crispBaseUrl(deps_.config) + QStringLiteral("/chat/embed/?website_id=") +
                     *page_.crispWebsiteId);
      log().info(QStringLiteral("[WindowsChat] Crisp: 加载 embed URL"));
      h.setRequest(url);
      pageRequest_ = url;
      injectScript_ = crispOpenScript() + crispUserScript(info);
    } else if (page_.salesmartlyScriptUrl) {
      const quint16 port = serve(salesmartlyPageHtml(*page_.salesmartlyScriptUrl, login),
                                 "Salesmartly 本地 server 启动失败");
      const QString address = QStringLiteral("http://localhost:") + QString::number(port);
      log().info(QStringLiteral("[WindowsChat] Salesmartly: 加载 ") + address);
      h.setRequest(QUrl(address));
      pageRequest_ = h.request();
    } else if (page_.chatwootBaseUrl) {
      QString base = *page_.chatwootBaseUrl;
      while (!base.isEmpty() && base.back().isSpace()) base.chop(1);
      const quint16 port = serve(chatwootPageHtml(base, page_.chatwootWebsiteToken.value_or(""), info),
                                 "Chatwoot 本地 server 启动失败");
      const QString address = QStringLiteral("http://localhost:") + QString::number(port);
      log().info(QStringLiteral("[WindowsChat] Chatwoot: 加载 ") + address);
      h.setRequest(QUrl(address));
      pageRequest_ = h.request();
    }
    emit changed();
    syncView();
  } catch (const std::exception& e) {
    log().error(QStringLiteral("[WindowsChat] 初始化失败: ") + QString::fromUtf8(e.what()));
    if (!*alive_) return;
    cancelWatchdog();
    isLoading_ = false;
    hasError_ = true;
    errorText_ = panel_api::friendlyErrorText(e);
    emit changed();
  }
}

// Replaces a running timer, so this page has at most one. Without a clock there is no time limit.
void SupportChatPageModel::startWatchdog() {
  cancelWatchdog();
  if (!deps_.clock) return;
  std::weak_ptr<bool> alive = alive_;
  watchdog_ = deps_.clock->schedule(kChatLoadWatchdog, [this, alive] {
    // The flag is checked before a member is touched: the destructor sets it to false and then
    // releases it.
    if (alive.expired() || !*alive.lock()) return;
    // The timer has fired, so its id is dropped and cancelWatchdog() has nothing left to cancel.
    watchdog_ = 0;
    if (!isLoading_ || hasError_) return;
    log().warn(QStringLiteral("[WindowsChat] 加载 watchdog 触发 (20s 未完成), 切错误页"));
    isLoading_ = false;
    hasError_ = true;
    errorText_ = userMessage("webviewLoadTimeoutRetry",
                             "WebView loading timed out, check your network or retry.") +
                 '\n' +
                 userMessage("webview2ReinstallHint",
                             "If it keeps failing, reinstall the latest client (older installs "
                             "had a WebView2 write-permission issue)");
    emit changed();
  });
}

void SupportChatPageModel::cancelWatchdog() {
  if (watchdog_ && deps_.clock) deps_.clock->cancel(watchdog_);
  watchdog_ = 0;
}

// Clearing the identity keeps openOrReuse() out of its reuse branch, so the address is prepared
// again, with a new page server where the service uses one. The state is reset first because
// openOrReuse() may itself end in an error.
void SupportChatPageModel::retry() {
  holder_->setChatIdentity(std::nullopt);
  hasError_ = false;
  isLoading_ = true;
  pageRequest_.reset();
  errorText_.clear();
  emit changed();
  openOrReuse();
  startWatchdog();
}

// The controller is kept in the holder, not in this model, so a later page can run scripts in the
// same view.
void SupportChatPageModel::webViewCreated(QObject* controller) {
  log().info(QStringLiteral("[WindowsChat] WebView 已创建"));
  holder_->setController(controller);
}

void SupportChatPageModel::loadStopped(QObject* controller, const QUrl& url) {
  // Without the query: the Crisp page's address carries the website id.
  log().info(QStringLiteral("[WindowsChat] onLoadStop: ") +
             url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo));
  cancelWatchdog();
  // Later loads in the same view also arrive here. changed() is sent only when loading ends, but
  // the script is injected after each load because a new document has lost the earlier one's
  // effects.
  if (isLoading_) {
    isLoading_ = false;
    emit changed();
  }
  if (injectScript_ && !evaluateChatScript(controller, *injectScript_))
    log().warn(QStringLiteral("[WindowsChat] 注入 JS 失败: no controller"));
}

// A failed subframe is ignored, so one broken embed does not replace a working chat with the error
// page.
void SupportChatPageModel::loadFailed(bool mainFrame, const QString& description) {
  if (!mainFrame) return;
  log().warn(QStringLiteral("[WindowsChat] onReceivedError: ") + description);
  fail(userMessage("loadFailedCheckNetwork", "Loading failed, please check your network"));
}

// Sets loading, error and text before the single changed(), so QML reads them as one consistent
// state.
void SupportChatPageModel::fail(const QString& text) {
  cancelWatchdog();
  isLoading_ = false;
  hasError_ = true;
  errorText_ = text;
  emit changed();
}

// The policy compares against the host of the prepared address, not the place the view has since
// reached; for a locally served page that is "localhost". An empty target is passed as absent.
int SupportChatPageModel::navigationRequested(const QUrl& target, bool isMainFrame) {
  const std::optional<QString> pageHost =
      pageRequest_ ? std::optional<QString>(pageRequest_->host()) : std::nullopt;
  const WebViewNavAction action = decideChatNavigation(
      target.isEmpty() ? std::nullopt : std::optional<QUrl>(target), isMainFrame, pageHost);
  switch (action) {
    case WebViewNavAction::stay:
      return 0;
    case WebViewNavAction::openExternal:
      if (deps_.openExternal) deps_.openExternal(target.toString());
      return 1;
    case WebViewNavAction::block:
      // Only the scheme is logged, since the rest of an address can carry user or site data.
      log().warn(QStringLiteral("[WindowsChat] 拦截导航: ") + target.scheme() + ':');
      return 2;
  }
  return 2;
}

void SupportChatPageModel::certificateError(const QVariant& error) {
  web::WebEngine* engine = web::webEngine();
  std::optional<web::CertificateQuestion> q =
      engine ? engine->certificateQuestion(error) : std::nullopt;
  if (!q) return;
  // A failed check is overruled only if the engine permits it, a trustExtra hook exists and that
  // hook accepts the chain for this host. Otherwise the answer is no.
  if (q->overridable && deps_.trustExtra && deps_.trustExtra(q->chain, q->url.host())) {
    q->answer(true);
    return;
  }
  log().warn(QStringLiteral("[WindowsChat] 证书校验失败: ") + q->url.host());
  q->answer(false);
}

void SupportChatPageModel::attachView(QQuickItem* host) {
  host_ = host;
  syncView();
}

void SupportChatPageModel::syncView() {
  if (!host_ || !pageRequest_) return;
  ChatWebViewHolder& h = *holder_;
  QQmlEngine* engine = qmlEngine(host_);
  QQuickItem* view = h.view();
  // A view from an older keep-alive number or another QML engine is not reused. Only the view and
  // controller go; request and server stay, so the new view loads the same address.
  if (view && (h.viewKeepAlive() != h.keepAlive() || qmlEngine(view) != engine)) {
    h.disposeKeepAlive();
    view = nullptr;
  }
  if (!view) {
    if (!engine) return;
    // The engine's library loads before the first web view is made.
    if (!web::webEngine()) {
      fail(userMessage("loadFailedCheckNetwork", "Loading failed, please check your network"));
      return;
    }
    QQmlComponent component(engine, chatWebViewComponent());
    // Both properties are set before the component completes, so its handlers already find a model
    // and an address.
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue<QObject*>(this)},
         {QStringLiteral("startUrl"), *pageRequest_}},
        engine->rootContext());
    view = qobject_cast<QQuickItem*>(made);
    if (!view) {
      delete made;
      log().error(QStringLiteral("[WindowsChat] 初始化失败: ") + component.errorString());
      fail(userMessage("loadFailedCheckNetwork", "Loading failed, please check your network"));
      return;
    }
    // C++ ownership keeps the QML garbage collector away from the view, and the holder becomes its
    // QObject parent. The host is only the visual parent, set below, so the view can outlast it.
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    view->setParent(&h);
    h.setView(view, h.keepAlive());
    h.setViewRequest(*pageRequest_);
  } else {
    view->setProperty("model", QVariant::fromValue<QObject*>(this));
    // Only a newly prepared page is loaded: the live one keeps wherever the chat has gone.
    if (h.viewRequest() != *pageRequest_) {
      view->setProperty("url", *pageRequest_);
      h.setViewRequest(*pageRequest_);
    }
  }
  view->setParentItem(host_);
  view->setVisible(true);
}

}  // namespace vusk::screens::support
