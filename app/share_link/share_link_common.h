#pragma once

// Pieces shared by the scheme parsers. A piece that finds a link unreadable throws
// ShareLinkUnreadable (the line is skipped without a record); one that finds a value the core
// would refuse throws ShareLinkError.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "share_link/share_link_error.h"

namespace vusk::share_link {

// A core proxy entry: a map in the core's kebab-case keys, keys in the order they were written.
using ProxyEntry = nlohmann::ordered_json;

// A link that cannot be read at all; never shown to the user.
class ShareLinkUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void skipLink(const char* why);

// Trimming removes Unicode white space (QChar::isSpace).
QString trimText(QStringView text);

// An integer text is an optional sign and ASCII digits in base 10, leading zeros allowed. Hex
// prefixes, inner blanks and fractions are not integers, nor is a value that does not fit in a
// signed 64-bit integer.
std::optional<std::int64_t> parseIntegerText(QStringView text);

// The text after the first "://", cut at the first "#".
QString shareLinkBody(const QString& link);

// The fragment (after the first "#"), percent-decoded loosely and trimmed; `fallback` when the
// link has none or it is blank.
QString shareLinkName(const QString& link, const QString& fallback);

// Query parameters: a later key replaces an earlier one; keys are compared exactly.
class ShareLinkQuery {
 public:
  bool contains(const QString& key) const { return values_.contains(key); }
  // The value, or the empty text when the key is absent.
  QString value(const QString& key) const { return values_.value(key); }
  void insert(const QString& key, const QString& value) { values_.insert(key, value); }
  qsizetype size() const { return values_.size(); }

 private:
  QHash<QString, QString> values_;
};

// Splits at "&", each piece at its first "="; key and value are percent-decoded as UTF-8 with "+"
// read as a space. A malformed escape makes the whole link unreadable (throws).
ShareLinkQuery parseQueryParameters(QStringView query);

// Position of the last "@" before the first "?" of `body`, else the last "@" of the whole body;
// none when the body has no "@".
std::optional<qsizetype> userInfoEnd(QStringView body);

struct HostPort {
  QString host;
  int port = 0;
  bool operator==(const HostPort&) const = default;
};

// "host:port" or "[v6]:port"; trailing "/" ignored. Throws ShareLinkUnreadable without a
// separator or with a port text that is not an integer; ShareLinkError for a port outside
// 1..65535.
HostPort splitHostPort(QStringView text);

// 1 <= port <= 65535, else throws the `port` error with the number as its detail.
int checkPort(std::int64_t port);

struct HostPortRange {
  QString host;
  QString ports;  // e.g. "443,8443-8500"
  bool operator==(const HostPortRange&) const = default;
};

// A hysteria2 port list ("host:443,8443-8500"); none when the port part is not a list.
std::optional<HostPortRange> splitPortRange(QStringView text);

// Checks every number of the list against 1..65535 (a number too long to read counts as 0) and
// returns the first one.
int firstPortOfRange(QStringView ports);

// Base64 of a trimmed text in either alphabet ("-" and "_" read as "+" and "/"), any of the
// closing "=" left out, the bytes read as UTF-8 (malformed sequences become U+FFFD). None when
// the text is not such Base64.
std::optional<QString> decodeLooseBase64(QStringView text);

// Percent-decoding as UTF-8 ("+" stays "+"; malformed UTF-8 becomes U+FFFD). None for a
// malformed escape ("%" not followed by two hex digits).
std::optional<QString> decodeUriComponentStrict(QStringView text, bool plusAsSpace = false);

// As decodeUriComponentStrict, but a malformed escape returns the text unchanged.
QString decodeUriComponentLoose(QStringView text);

// True exactly for "1", "true", "tls" and "reality".
bool isTruthyFlag(QStringView text);

struct ShareLinkAuthority {
  QString host;
  int port = 0;  // 1..65535
  std::optional<QString> username;
  std::optional<QString> password;
  bool operator==(const ShareLinkAuthority&) const = default;
};

// Credentials and address of a socks5 or http link.
ShareLinkAuthority parseShareLinkAuthority(const QString& link);

// Writes the transport keys (`network` and its options) for `network`, compared exactly. Throws
// ShareLinkError for a transport, header type or mode the core would refuse or misread.
void applyTransport(ProxyEntry& entry, const QString& network, const QString& host,
                    const QString& path, const QString& serviceName, bool isVless,
                    const QString& headerType = {}, const QString& xhttpMode = {});

// UTF-8 for the entry's texts.
inline std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace vusk::share_link
