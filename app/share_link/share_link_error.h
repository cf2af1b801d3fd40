#pragma once

#include <QString>

#include <exception>
#include <string>

#include "l10n/app_locale.h"
#include "l10n/app_messages.h"

namespace vusk {

// The error keys a ShareLinkError can carry.
namespace share_link_field {
inline constexpr char kPort[] = "port";
inline constexpr char kTcpHeader[] = "tcpHeader";
inline constexpr char kVlessKcp[] = "vlessKcp";
inline constexpr char kKcpHeader[] = "kcpHeader";
inline constexpr char kVmessXhttp[] = "vmessXhttp";
inline constexpr char kXhttpMode[] = "xhttpMode";
inline constexpr char kTransport[] = "transport";
inline constexpr char kTrojanTransport[] = "trojanTransport";
}  // namespace share_link_field

// A link the core would refuse or silently misread: names the offending field and value.
// Thrown by the scheme parsers; parseShareLinkChecked turns it into a result.
class ShareLinkError : public std::exception {
 public:
  ShareLinkError(QString message, QString field, QString detail);

  // Fixed developer text of the cause.
  QString message;
  // One of the share_link_field keys.
  QString field;
  // The offending value; empty when the cause has none.
  QString detail;

  const char* what() const noexcept override { return what_.c_str(); }
  QString toString() const;

  friend bool operator==(const ShareLinkError& a, const ShareLinkError& b) {
    return a.message == b.message && a.field == b.field && a.detail == b.detail;
  }

 private:
  std::string what_;
};

// Builds the error for `field` with its developer message; `detail` fills the message's
// placeholder. The message is empty for a key outside share_link_field.
ShareLinkError newShareLinkError(const QString& field, const QString& detail = {});

// Every field that a ShareLinkError raised by the parsers can carry.
bool isShareLinkErrorField(const QString& field);

// The user text for `error` in the catalogue's current language: the catalogue text of its field
// with the detail in its placeholder; for a field outside share_link_field, the error's developer
// message.
QString shareLinkErrorText(const ShareLinkError& error,
                           const AppMessages& messages = sharedAppMessages());

}  // namespace vusk
