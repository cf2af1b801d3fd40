#pragma once

// Whether support chat is offered, which chat service answers, and how it opens: the in-app
// panel when the web-view runtime is present, the system browser otherwise. Every call reads
// the remote configuration afresh. Log lines give the lengths of the SaleSmartly address and
// the Crisp id, never the values.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "panel_api/account/login_hooks.h"
#include "screens/support/chat/support_chat_page.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::board {
class BoardConfig;
}
namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::screens::support {

// The chat settings of the remote configuration ("" when missing or not loaded yet).
struct SupportChatSettings {
  QString chatwootBaseUrl, chatwootWebsiteToken, salesmartlyScriptUrl, crispWebsiteId,
      crispProxyUrl;
  QStringList order;  // trimmed, lower-cased, without empty entries
  static SupportChatSettings of(const board::BoardConfig* config);
};

QStringList supportChannelOrder(const SupportChatSettings& s);  // the default when empty
std::optional<QString> chooseSupportChannel(const SupportChatSettings& s);
bool isCustomerServiceAvailable(const SupportChatSettings& s);

// The address a chat service is opened in outside the app or warmed up at.
QString crispEmbedUrl(const SupportChatSettings& s);

// The host of the chat address the client uses: Chatwoot's base address, SaleSmartly's script
// or Crisp's embed address, by the channel choice; empty when no channel is complete.
QString supportChatHost(const SupportChatSettings& s);

// How the chosen chat is shown.
class SupportChatOpeners {
 public:
  virtual ~SupportChatOpeners() = default;
  virtual void showSupportChatPanel(SupportChatPage page) = 0;
  virtual void openExternal(QString url) = 0;
  virtual void openSalesmartlyInBrowser(QString scriptUrl) = 0;
};

// The log line, the channel, and the opener for it; nothing opens without a complete channel.
void openCustomerService(const SupportChatSettings& s, bool webViewInstalled,
                         SupportChatOpeners& openers);

// Serves the SaleSmartly browser page on 127.0.0.1 (Host checked as for the in-app pages) and
// asks `launch` to open it; the server closes 30 s later on `clock`. A failure opens
// `fallbackSite` instead. Answers the port served, or none.
std::optional<quint16> openSalesmartlyInBrowser(const QString& scriptUrl, Clock& clock,
                                                const std::function<bool(QString)>& launch,
                                                const QString& fallbackSite);

// The address the warm-up sends its HEAD to, or none when no channel is complete.
std::optional<QString> prewarmAddress(const SupportChatSettings& s, const QString& salesmartlySite);

// The support chat of the app: the entries of the home screen, the failure view and the
// sign-in page, the warm-up after a sign-in, and the panel on the root navigator.
class CustomerServiceDesk final : public QObject,
                                  public ui::SupportChat,
                                  public panel_api::SupportChatPrewarm,
                                  private SupportChatOpeners {
  Q_OBJECT
 public:
  struct Parts {
    Clock* clock = nullptr;
    const board::BoardConfig* config = nullptr;
    // The configuration read at each call, when set (it may be loaded later than the desk).
    std::function<const board::BoardConfig*()> board;
    std::function<std::optional<ChatUserInfo>()> userInfo;
    // Certificates the platform refused that the panel and the warm-up still accept (the
    // chat's host only); none trusts nothing extra.
    std::function<bool(const QList<QSslCertificate>&, const QString&)> trustExtra;
    // SaleSmartly's public website (the browser fall-back and the warm-up host).
    QString salesmartlySite = QStringLiteral("https://www.salesmartly.com");
    // Whether the web-view runtime is there; isWebView2Installed by default.
    std::function<bool()> webViewInstalled;
    // Opens an address in the system's browser; the link policy's door by default.
    std::function<bool(QString)> launch;
  };
  explicit CustomerServiceDesk(Parts parts, QObject* parent = nullptr);
  ~CustomerServiceDesk() override;

  bool isCustomerServiceAvailable() const override;
  void openSupportChat() override { openCustomerService(); }
  void openCustomerService();
  void prewarmSupportChat() override;
  QCoro::Task<std::optional<int>> prewarm();

  // The panel shown now, or null.
  SupportChatPageModel* openPanel() const { return open_; }

 private:
  void showSupportChatPanel(SupportChatPage page) override;
  void openExternal(QString url) override;
  void openSalesmartlyInBrowser(QString scriptUrl) override;

  const board::BoardConfig* config() const { return parts_.board ? parts_.board() : parts_.config; }

  Parts parts_;
  QPointer<SupportChatPageModel> open_;
};

inline constexpr const char* kSupportChatDialogKind = "supportChatPanel";
QUrl supportChatPanelView();
// Gives `navigator` the support chat panel's view.
void installSupportChatPanel(ui::RootNavigatorState& navigator);

}  // namespace vusk::screens::support
