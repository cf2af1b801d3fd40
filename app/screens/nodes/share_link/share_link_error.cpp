/*
 * Gives a refused share link two texts: a fixed developer message stored in the error, and a user
 * text picked from a table of callbacks when the error is shown. newShareLinkError chooses the
 * first by comparing the field with the share_link_field keys. shareLinkErrorText goes through the
 * same keys over the caller's table and falls back on the stored message. The keys are spelled out
 * again in isShareLinkErrorField, so a new one has to be added in all three places.
 */
#include "screens/nodes/share_link/share_link_error.h"

namespace vusk {

namespace {

// A whole-string, case-sensitive match; the Latin-1 view avoids building a QString for the key.
bool fieldIs(const QString& field, const char* key) { return field == QLatin1String(key); }

// The surrounding pieces hold Chinese text and so must be read as UTF-8; the value goes in as it
// is, with no escaping.
QString quoted(const char* before, const QString& value, const char* after) {
  return QString::fromUtf8(before) + value + QString::fromUtf8(after);
}

}  // namespace

// what_ is built from the member, since the parameter has already been moved from. Members are
// initialised in declaration order, so message must stay declared ahead of what_.
ShareLinkError::ShareLinkError(QString message_, QString field_, QString detail_)
    : message(std::move(message_)),
      field(std::move(field_)),
      detail(std::move(detail_)),
      what_(message.toStdString()) {}

QString ShareLinkError::toString() const {
  return QStringLiteral("ShareLinkError(") + field + QStringLiteral(", \"") + detail +
         QStringLiteral("\": ") + message + QLatin1Char(')');
}

// An unknown field still makes an error, with its field and detail kept but an empty message.
ShareLinkError newShareLinkError(const QString& field, const QString& detail) {
  using namespace share_link_field;
  // The developer texts are fixed; they go to logs and tests, the user sees shareLinkErrorText.
  QString message;
  if (fieldIs(field, kPort)) {
    message = quoted("端口 ", detail, " 不对(应在 1~65535 之间)");
  } else if (fieldIs(field, kTcpHeader)) {
    message = quoted("tcp 伪装类型 \"", detail, "\" 内核不支持(只认 none / http)");
  } else if (fieldIs(field, kVlessKcp)) {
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
  for (const char* key : {kPort, kTcpHeader, kVlessKcp, kKcpHeader, kVmessXhttp, kXhttpMode,
                          kTransport, kTrojanTransport}) {
    if (fieldIs(field, key)) return true;
  }
  return false;
}

// Built on first use and shared from then on. The entries are matched by position, so their order
// must follow the struct's members: two swapped entries of the same signature would compile and
// show the wrong text.
const ShareLinkErrorTexts& englishShareLinkErrorTexts() {
  static const ShareLinkErrorTexts texts{
      [](const QString& port) {
        return QStringLiteral("Port ") + port + QString::fromUtf8(" is invalid (must be 1–65535)");
      },
      [](const QString& header) {
        return QStringLiteral("TCP header type \"") + header +
               QStringLiteral("\" is not supported (only none / http)");
      },
      [] { return QStringLiteral("VLESS does not support mKCP transport (VMess only)"); },
      [](const QString& header) {
        return QStringLiteral("mKCP header type \"") + header +
               QStringLiteral("\" is not supported");
      },
      [] { return QStringLiteral("VMess does not support xhttp transport (VLESS only)"); },
      [](const QString& mode) {
        return QStringLiteral("xhttp mode \"") + mode + QStringLiteral("\" is not supported");
      },
      [](const QString& transport) {
        return QStringLiteral("Transport type \"") + transport +
               QStringLiteral("\" is not supported");
      },
      [](const QString& transport) {
        return QStringLiteral("Trojan does not support transport \"") + transport +
               QStringLiteral("\" (only tcp / ws / httpupgrade / grpc)");
      },
  };
  return texts;
}

// Testing an entry before calling it lets a table leave some out. With kPort and "70000" the
// English table gives "Port 70000 is invalid (must be 1–65535)"; with that entry empty, the later
// tests fail too and the stored Chinese message is returned.
QString shareLinkErrorText(const ShareLinkError& error, const ShareLinkErrorTexts& texts) {
  using namespace share_link_field;
  const QString& f = error.field;
  const QString& d = error.detail;
  if (fieldIs(f, kPort) && texts.slPortOutOfRange) return texts.slPortOutOfRange(d);
  if (fieldIs(f, kTcpHeader) && texts.slTcpHeaderUnsupported)
    return texts.slTcpHeaderUnsupported(d);
  if (fieldIs(f, kVlessKcp) && texts.slVlessNoKcp) return texts.slVlessNoKcp();
  if (fieldIs(f, kKcpHeader) && texts.slKcpHeaderUnsupported)
    return texts.slKcpHeaderUnsupported(d);
  if (fieldIs(f, kVmessXhttp) && texts.slVmessNoXhttp) return texts.slVmessNoXhttp();
  if (fieldIs(f, kXhttpMode) && texts.slXhttpModeUnsupported)
    return texts.slXhttpModeUnsupported(d);
  if (fieldIs(f, kTransport) && texts.slTransportUnsupported)
    return texts.slTransportUnsupported(d);
  if (fieldIs(f, kTrojanTransport) && texts.slTrojanTransportUnsupported) {
    return texts.slTrojanTransportUnsupported(d);
  }
  return error.message;
}

}  // namespace vusk
