#pragma once

// What the support chat puts into its web view: the signed-in user's data for the chat
// services, the scripts that hand it over (Chatwoot, SaleSmartly, Crisp), the two local pages
// that load the Chatwoot and SaleSmartly widgets, and the browser page for SaleSmartly. Every
// value written into an inline script is escaped so that no configuration or user text can end
// the script element or the string it stands in.

#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "models/domain_entities.h"

namespace vusk::board {
class BoardConfig;
}

namespace vusk::screens::support {

using OrderedTexts = std::vector<std::pair<QString, QString>>;

struct ChatUserInfo {
  QString identity;  // the e-mail: user id, name and e-mail towards every service
  std::optional<QString> plan;
  std::optional<QString> expiry;     // "2025/3/7"
  std::optional<QString> balance;    // "¥12.5"
  std::optional<QString> remaining;  // "12.3GB (45.6%)"
  bool operator==(const ChatUserInfo&) const = default;
};

// What the user data is read from (the account state's user and subscription, the current
// profile's traffic where it knows better).
struct ChatUserSources {
  std::optional<DomainUser> user;
  std::optional<DomainSubscription> subscription;
  std::optional<QString> accountEmail;
  // Traffic of the current profile's subscription information, when there is one.
  std::optional<std::pair<std::int64_t, std::int64_t>> profileTraffic;  // used, total
};

std::optional<QString> firstNonEmptyText(const std::vector<std::optional<QString>>& texts);
// 12 -> "12", 12.5 -> "12.5", 0.05 -> "0.05".
QString formatBalanceAmount(double amount);
// total − used clamped to 0..total, formatted as the plan amounts are ("12.3 GB").
QString remainingTrafficText(std::int64_t used, std::int64_t total);

std::optional<ChatUserInfo> buildChatUserInfo(const ChatUserSources& sources);
OrderedTexts chatUserAttributes(const ChatUserInfo& info);
std::optional<OrderedTexts> salesmartlyLoginInfo(const std::optional<ChatUserInfo>& info);

// Escapes. jsonText: a quoted JSON string that is also safe inside an inline script ("</",
// line and paragraph separators escaped). quotedStringEscape: the value for a quoted JS string
// literal (backslash, both quotes, "</", CR, LF, U+2028, U+2029). htmlEscape: text or an
// attribute value in HTML.
QString jsonText(const QString& s);
QString jsonMap(const OrderedTexts& map);
QString quotedStringEscape(const QString& s);
QString htmlEscape(const QString& s);

QString chatwootUserScript(const std::optional<ChatUserInfo>& info);
QString crispUserScript(const std::optional<ChatUserInfo>& info);
QString salesmartlyReuseScript(const std::optional<OrderedTexts>& login);
QString crispOpenScript();

// The local pages (served by LocalChatServer) and the browser page.
QString chatwootPageHtml(const QString& baseUrl, const QString& websiteToken,
                         const std::optional<ChatUserInfo>& info);
QString salesmartlyPageHtml(const QString& scriptUrl, const std::optional<OrderedTexts>& login);
QString salesmartlyBrowserPageHtml(const QString& scriptUrl);

// Crisp's chat host: the configured mirror trimmed, without one trailing "/", else the
// service's own address. A null config reads as nothing configured.
QString crispBaseUrl(const board::BoardConfig* config);
QString crispBaseUrlOf(const QString& proxyUrl);

}  // namespace vusk::screens::support
