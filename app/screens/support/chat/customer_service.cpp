/*
 * Picks one support chat service from the remote settings and opens it, in the in-app panel or
 * through the system browser. The free functions work from a SupportChatSettings value:
 * chooseSupportChannel makes the choice, and the chat host, the warm-up address and the opening
 * follow it. CustomerServiceDesk builds that value anew for a call, passes itself in as the
 * openers, and keeps the shown panel in open_. The panel and the warm-up run as detached
 * coroutines, which hold copies or a QPointer instead of relying on the desk staying alive.
 */
#include "screens/support/chat/customer_service.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "panel/board_config.h"
#include "foundation/link_policy.h"
#include "screens/support/chat/local_chat_server.h"
#include "screens/support/chat/webview_runtime.h"
#include "ui_kit/controls/dialogs.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::support {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("customer_service_helper"));
  return l;
}

// Describes a setting for the log without its value: a 12-character text gives "有(12字符)", an empty
// one "空".
QString lengthOrEmpty(const QString& v) {
  return v.isEmpty() ? QStringLiteral("空")
                     : QStringLiteral("有(") + QString::number(v.size()) + QStringLiteral("字符)");
}

// Chatwoot needs both its address and its token; with only one of them it counts as not
// configured.
bool chatwootComplete(const SupportChatSettings& s) {
  return !s.chatwootBaseUrl.isEmpty() && !s.chatwootWebsiteToken.isEmpty();
}

}  // namespace

// A null config leaves each text and the order empty, so no channel is complete. The field named
// salesmartlyToken is used as the address of the script.
SupportChatSettings SupportChatSettings::of(const board::BoardConfig* config) {
  SupportChatSettings s;
  if (!config) return s;
  const board::BoardConfigFields& f = config->fields();
  s.chatwootBaseUrl = f.chatwootBaseUrl;
  s.chatwootWebsiteToken = f.chatwootWebsiteToken;
  s.salesmartlyScriptUrl = f.salesmartlyToken;
  s.crispWebsiteId = f.crispWebsiteId;
  s.crispProxyUrl = f.crispProxyUrl;
  s.order = f.customerServiceOrder;
  return s;
}

// A configured order replaces the default one instead of being merged with it, so a service
// missing from that order is not chosen.
QStringList supportChannelOrder(const SupportChatSettings& s) {
  if (!s.order.isEmpty()) return s.order;
  return {QStringLiteral("salesmartly"), QStringLiteral("crisp"), QStringLiteral("chatwoot")};
}

// Takes the first name in the order whose settings are complete and skips unknown names. With the
// order chatwoot, crisp, a Chatwoot address without a token and a Crisp id, the answer is crisp.
std::optional<QString> chooseSupportChannel(const SupportChatSettings& s) {
  for (const QString& name : supportChannelOrder(s)) {
    if (name == QLatin1String("chatwoot") && chatwootComplete(s)) return name;
    if (name == QLatin1String("salesmartly") && !s.salesmartlyScriptUrl.isEmpty()) return name;
    if (name == QLatin1String("crisp") && !s.crispWebsiteId.isEmpty()) return name;
  }
  return std::nullopt;
}

bool isCustomerServiceAvailable(const SupportChatSettings& s) {
  return !s.salesmartlyScriptUrl.isEmpty() || !s.crispWebsiteId.isEmpty() || chatwootComplete(s);
}

QString crispEmbedUrl(const SupportChatSettings& s) {
  return crispBaseUrlOf(s.crispProxyUrl) + QStringLiteral("/chat/embed/?website_id=") +
         s.crispWebsiteId;
}

QString supportChatHost(const SupportChatSettings& s) {
  const std::optional<QString> channel = chooseSupportChannel(s);
  if (!channel) return QString();
  QString address;
  if (*channel == QLatin1String("chatwoot"))
    address = s.chatwootBaseUrl;
  else if (*channel == QLatin1String("salesmartly"))
    address = s.salesmartlyScriptUrl;
  else
    address = crispEmbedUrl(s);
  // Trimming keeps stray blanks around a configured address out of the parse. An address without a
  // scheme is read as a path, so its host comes out empty.
  return QUrl(address.trimmed()).host();
}

void openCustomerService(const SupportChatSettings& s, bool webViewInstalled,
                         SupportChatOpeners& openers) {
  const QStringList order = supportChannelOrder(s);
  log().info(QStringLiteral("[客服] open() 调用，isAvailable=") +
             (isCustomerServiceAvailable(s) ? QStringLiteral("true") : QStringLiteral("false")) +
             QStringLiteral(", order=[") + order.join(QStringLiteral(", ")) +
             QStringLiteral("], chatwoot=") +
             (chatwootComplete(s) ? QStringLiteral("有") : QStringLiteral("空")) +
             QStringLiteral(", salesmartlyToken=") + lengthOrEmpty(s.salesmartlyScriptUrl) +
             QStringLiteral(", crispWebsiteId=") + lengthOrEmpty(s.crispWebsiteId) +
             QStringLiteral(", platform=windows"));
  const std::optional<QString> channel = chooseSupportChannel(s);
  if (!channel) {
    log().warn(QStringLiteral("[客服] 无可用客服渠道，三类配置均为空"));
    return;
  }
  if (*channel == QLatin1String("chatwoot")) {
    log().info(QStringLiteral("[客服] 使用 Chatwoot，base=") + s.chatwootBaseUrl +
               QStringLiteral(", token长度=") + QString::number(s.chatwootWebsiteToken.size()));
    if (webViewInstalled) {
      SupportChatPage page;
      page.chatwootBaseUrl = s.chatwootBaseUrl;
      page.chatwootWebsiteToken = s.chatwootWebsiteToken;
      openers.showSupportChatPanel(page);
    } else {
      // The browser gets only the base address; the website token is used by the panel alone.
      openers.openExternal(s.chatwootBaseUrl);
    }
  } else if (*channel == QLatin1String("salesmartly")) {
    log().info(QStringLiteral("[客服] 使用 Salesmartly，token长度=") +
               QString::number(s.salesmartlyScriptUrl.size()));
    log().info(QStringLiteral("[Salesmartly] 打开客服，scriptUrl长度=") +
               QString::number(s.salesmartlyScriptUrl.size()) + QStringLiteral(", isUrl=") +
               (s.salesmartlyScriptUrl.startsWith(QLatin1String("http")) ? QStringLiteral("true")
                                                                         : QStringLiteral("false")) +
               QStringLiteral(", platform=windows"));
    if (webViewInstalled) {
      SupportChatPage page;
      page.salesmartlyScriptUrl = s.salesmartlyScriptUrl;
      openers.showSupportChatPanel(page);
    } else {
      openers.openSalesmartlyInBrowser(s.salesmartlyScriptUrl);
    }
  } else {
    // chooseSupportChannel answers one of three names, so what remains here is Crisp.
    log().info(QStringLiteral("[客服] 使用 Crisp，websiteId长度=") +
               QString::number(s.crispWebsiteId.size()));
    if (webViewInstalled) {
      SupportChatPage page;
      page.crispWebsiteId = s.crispWebsiteId;
      openers.showSupportChatPanel(page);
    } else {
      openers.openExternal(crispEmbedUrl(s));
    }
  }
}

std::optional<quint16> openSalesmartlyInBrowser(const QString& scriptUrl, Clock& clock,
                                                const std::function<bool(QString)>& launch,
                                                const QString& fallbackSite) {
  // The server has no parent, so this function must see to its end: the timer below closes it
  // after a successful launch, and the failure path deletes it.
  auto* server = new LocalChatServer(salesmartlyBrowserPageHtml(scriptUrl));
  QString error;
  const std::optional<quint16> port = server->start(&error);
  // The order of the tests matters: the browser is asked only once a port is being served, and a
  // failed start goes straight to the fallback.
  if (port && launch && launch(QStringLiteral("http://localhost:") + QString::number(*port))) {
    QPointer<LocalChatServer> kept(server);
    clock.schedule(Millis(30000), [kept] {
      if (kept) {
        kept->closeNow();
        kept->deleteLater();
      }
    });
    return port;
  }
  // An empty error text means the server did start and the launch was missing or answered false.
  log().error(QStringLiteral("[SalesSmartly] 浏览器打开失败: ") +
              (error.isEmpty() ? QStringLiteral("launch failed") : error));
  delete server;
  if (launch) launch(fallbackSite);
  return std::nullopt;
}

std::optional<QString> prewarmAddress(const SupportChatSettings& s,
                                      const QString& salesmartlySite) {
  const std::optional<QString> channel = chooseSupportChannel(s);
  if (!channel) return std::nullopt;
  if (*channel == QLatin1String("chatwoot")) {
    QString base = s.chatwootBaseUrl;
    while (!base.isEmpty() && base.back().isSpace()) base.chop(1);
    return base + QStringLiteral("/packs/js/sdk.js");
  }
  if (*channel == QLatin1String("salesmartly")) {
    QString site = salesmartlySite;
    while (site.endsWith('/')) site.chop(1);
    return site + QStringLiteral("/robots.txt");
  }
  return crispEmbedUrl(s);
}

QUrl supportChatPanelView() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Support/qml/SupportChatPanel.qml"));
}

// Registers the view under the same kind that showSupportChatPanel puts into its dialog content;
// the two must stay equal for the dialog to find its view.
void installSupportChatPanel(ui::RootNavigatorState& navigator) {
  navigator.setDialogView(QString::fromLatin1(kSupportChatDialogKind), supportChatPanelView());
}

// Fills in the callbacks that were not supplied, so later code calls webViewInstalled and launch
// without testing them. The clock and userInfo get no default.
CustomerServiceDesk::CustomerServiceDesk(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
  if (!parts_.webViewInstalled) parts_.webViewInstalled = [] { return isWebView2Installed(); };
  if (!parts_.launch)
    parts_.launch = [](QString url) {
      // Captures nothing and takes the link by value, so the text lives in the coroutine's own
      // frame after this function has returned.
      auto open = [](QString link) -> QCoro::Task<void> {
        QCoro::Task<bool> opening = content::openExternalLink(std::move(link));
        co_await std::move(opening);
      };
      startDetached(open(std::move(url)));
      // Answers true as soon as the task is started, before its result is known. With this
      // default, the SaleSmartly fallback site is reached only when the local page could not be
      // served.
      return true;
    };
}

// Only asks the panel to close; deleting the model stays with the coroutine started in
// showSupportChatPanel.
CustomerServiceDesk::~CustomerServiceDesk() {
  if (open_) open_->close();
}

bool CustomerServiceDesk::isCustomerServiceAvailable() const {
  // The namespace is spelled out because the member of the same name hides the free function.
  return support::isCustomerServiceAvailable(SupportChatSettings::of(config()));
}

// Exceptions thrown while choosing or opening are logged here and do not reach the caller.
void CustomerServiceDesk::openCustomerService() {
  try {
    support::openCustomerService(SupportChatSettings::of(config()), parts_.webViewInstalled(),
                                 *this);
  } catch (const std::exception& e) {
    log().error(QStringLiteral("[客服] 打开失败: ") + QString::fromUtf8(e.what()));
  }
}

void CustomerServiceDesk::showSupportChatPanel(SupportChatPage page) {
  if (open_) return;  // one chat panel at a time
  SupportChatPageModel::Deps deps;
  deps.clock = parts_.clock;
  deps.config = config();
  deps.userInfo = parts_.userInfo;
  deps.trustExtra = parts_.trustExtra;
  // Copied so that the model's callback holds no pointer to the desk and still works if the desk
  // goes first.
  auto launch = parts_.launch;
  deps.openExternal = [launch](QString url) { launch(std::move(url)); };
  auto* model = new SupportChatPageModel(std::move(page), std::move(deps));
  open_ = model;
  model->start();
  DialogContent content{QString::fromLatin1(kSupportChatDialogKind),
                        {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}}};
  ui::AppDialogOptions options;
  options.barrierDismissible = true;
  // Black at alpha 0x42, which is 66 of 255 or about 26 percent.
  options.barrierColor = QColor(0, 0, 0, 0x42);
  QPointer<CustomerServiceDesk> self(this);
  // Waits for the dialog to end and then releases the model, which has no parent. The arguments
  // are passed by value because the coroutine outlives this call.
  auto run = [](QPointer<CustomerServiceDesk> self, DialogContent content,
                ui::AppDialogOptions options, SupportChatPageModel* model) -> QCoro::Task<void> {
    QCoro::Task<std::optional<QVariant>> shown = ui::showAppDialog(std::move(content), options);
    co_await std::move(shown);
    // The desk may be gone by now, and open_ is cleared only if it still points to this model;
    // until it is cleared, further requests for a panel are ignored.
    if (self && self->open_ == model) self->open_ = nullptr;
    model->deleteLater();
  };
  startDetached(run(self, std::move(content), options, model));
}

void CustomerServiceDesk::openExternal(QString url) { parts_.launch(std::move(url)); }

void CustomerServiceDesk::openSalesmartlyInBrowser(QString scriptUrl) {
  // The opener needs a clock to shut its local server down, so without one nothing is opened.
  if (!parts_.clock) return;
  support::openSalesmartlyInBrowser(scriptUrl, *parts_.clock, parts_.launch,
                                    parts_.salesmartlySite);
}

// Starts the warm-up and returns at once; the status is dropped and only the log shows the
// outcome.
void CustomerServiceDesk::prewarmSupportChat() {
  auto run = [](QPointer<CustomerServiceDesk> self) -> QCoro::Task<void> {
    if (!self) co_return;
    QCoro::Task<std::optional<int>> warming = self->prewarm();
    co_await std::move(warming);
  };
  startDetached(run(QPointer<CustomerServiceDesk>(this)));
}

// Sends one HEAD to the chosen service and answers the HTTP status, or none without a channel or a
// response. After the wait it touches only locals, not the desk's members.
QCoro::Task<std::optional<int>> CustomerServiceDesk::prewarm() {
  const SupportChatSettings s = SupportChatSettings::of(config());
  const std::optional<QString> channel = chooseSupportChannel(s);
  const std::optional<QString> address = prewarmAddress(s, parts_.salesmartlySite);
  if (!channel || !address) co_return std::nullopt;
  QNetworkAccessManager client;
  // The request goes out directly, past any proxy set for the application.
  client.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  QNetworkRequest request{QUrl(*address)};
  // Five seconds without progress abort the transfer, which also ends the wait below.
  request.setTransferTimeout(5000);
  QNetworkReply* reply = client.head(request);
  // The same trust as the chat's web view: the extra roots for the chat's host only.
  const auto trust = parts_.trustExtra;
  // The decision has to be made while the signal is being handled. If trust is unset or refuses,
  // the request fails and no status is answered.
  QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, trust] {
    const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
    if (trust && trust(chain, reply->url().host())) reply->ignoreSslErrors();
  });
  co_await qCoro(reply).waitForFinished();
  reply->readAll();
  std::optional<int> status;
  // An HTTP error still counts as a completed warm-up because the host replied: a 404 sets the
  // reply's error but yields the status 404. A timeout or a failed connection carries no status
  // and is logged as a failure.
  if (reply->error() == QNetworkReply::NoError ||
      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    log().info(QStringLiteral("[客服] 预热完成 (") + *channel + QStringLiteral("): ") +
               QString::number(*status));
  } else {
    log().warn(QStringLiteral("[客服] 预热失败（忽略）: ") + reply->errorString());
  }
  reply->deleteLater();
  co_return status;
}

}  // namespace vusk::screens::support
