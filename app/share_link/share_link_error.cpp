/*
 * Builds, recognises and words the errors for link values that the core would refuse. An error
 * carries a field key, the offending detail and a developer message; newShareLinkError derives the
 * message from the key, and shareLinkErrorText later picks the translated text from the same key.
 * The two chains and the list in isShareLinkErrorField therefore have to cover the same keys.
 */
#include "share_link/share_link_error.h"

namespace vusk {

namespace {

bool fieldIs(const QString& field, const char* key) { return field == QLatin1String(key); }

// Joins by concatenation, so a "%1" inside a link's value stays literal text. The fixed parts are
// UTF-8 because they hold Chinese.
QString quoted(const char* before, const QString& value, const char* after) {
  return QString::fromUtf8(before) + value + QString::fromUtf8(after);
}

}  // namespace

ShareLinkError::ShareLinkError(QString message_, QString field_, QString detail_)
    : message(std::move(message_)),
      field(std::move(field_)),
      detail(std::move(detail_)),
      what_(message.toStdString()) {}

QString ShareLinkError::toString() const {
  return QStringLiteral("ShareLinkError(") + field + QStringLiteral(", \"") + detail +
         QStringLiteral("\": ") + message + QLatin1Char(')');
}

// Returns the error without throwing it, so the throw stays with the caller. A field outside the
// known keys gets an empty message but keeps its field and detail.
ShareLinkError newShareLinkError(const QString& field, const QString& detail) {
  using namespace share_link_field;
  // The developer texts are fixed; they go to logs and tests, the user sees shareLinkErrorText.
  QString message;
  if (fieldIs(field, kPort)) {
    message = quoted("端口 ", detail, " 不对(应在 1~65535 之间)");
  } else if (fieldIs(field, kTcpHeader)) {
    message = quoted("tcp 伪装类型 \"", detail, "\" 内核不支持(只认 none / http)");
  } else if (fieldIs(field, kVlessKcp)) {
    // Fixed text: the key alone says what is wrong, so a detail would not appear in it.
    message = QString::fromUtf8("VLESS 不支持 mKCP(kcp)传输(内核只有 VMess 支持 mKCP)");
  } else if (fieldIs(field, kKcpHeader)) {
    message = quoted("mKCP 伪装类型 \"", detail, "\" 内核不支持");
  } else if (fieldIs(field, kVmessXhttp)) {
    message = QString::fromUtf8("VMess 不支持 xhttp 传输(内核只有 VLESS 支持)");
  } else if (fieldIs(field, kXhttpMode)) {
    message = quoted("xhttp 模式 \"", detail, "\" 内核不支持");
  } else if (fieldIs(field, kTransport)) {
    message = quoted("不支持的传输类型 \"", detail, "\"(内核会把它当成 tcp,永远连不上)");
  } else if (fieldIs(field, kTrojanTransport)) {
    message = quoted("Trojan 不支持传输类型 \"", detail,
                     "\"(内核只支持 tcp / ws / httpupgrade / grpc,会被当成 tcp,永远连不上)");
  }
  return ShareLinkError(message, field, detail);
}

bool isShareLinkErrorField(const QString& field) {
  using namespace share_link_field;
  // A new key has to be added here as well as to both chains, otherwise it is reported as unknown.
  for (const char* key : {kPort, kTcpHeader, kVlessKcp, kKcpHeader, kVmessXhttp, kXhttpMode,
                          kTransport, kTrojanTransport}) {
    if (fieldIs(field, key)) return true;
  }
  return false;
}

QString shareLinkErrorText(const ShareLinkError& error, const AppMessages& messages) {
  using namespace share_link_field;
  const QString& f = error.field;
  const QString& d = error.detail;
  if (fieldIs(f, kPort)) return messages.slPortOutOfRange(d);
  if (fieldIs(f, kTcpHeader)) return messages.slTcpHeaderUnsupported(d);
  if (fieldIs(f, kVlessKcp)) return messages.slVlessNoKcp();
  if (fieldIs(f, kKcpHeader)) return messages.slKcpHeaderUnsupported(d);
  if (fieldIs(f, kVmessXhttp)) return messages.slVmessNoXhttp();
  if (fieldIs(f, kXhttpMode)) return messages.slXhttpModeUnsupported(d);
  if (fieldIs(f, kTransport)) return messages.slTransportUnsupported(d);
  if (fieldIs(f, kTrojanTransport)) return messages.slTrojanTransportUnsupported(d);
  // An unknown field falls back to the developer message, so an error built directly with its own
  // message still shows something.
  return error.message;
}

}  // namespace vusk
