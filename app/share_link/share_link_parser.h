#pragma once

// Share links pasted by the user, one per line, into core proxy entries (maps in the core's
// kebab-case keys, keys in a fixed order, ports as integers). Pure and synchronous.
//
// Eight schemes: ss, vmess, vless, trojan, hysteria2 (hy2), tuic, socks5 (socks), http/https.
// A link the core would refuse or misread gives a ShareLinkError naming the field; a link that
// cannot be read at all is skipped without a record and never stops the other lines.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "share_link/share_link_error.h"

namespace vusk {

// What one line yields: an entry, an error (with its message), or nothing (skipped).
struct ShareLinkParseResult {
  std::optional<nlohmann::ordered_json> node;
  std::optional<QString> message;
  std::optional<ShareLinkError> error;

  bool skipped() const { return !node && !error; }
  bool operator==(const ShareLinkParseResult&) const = default;
};

// The entries of every line that produced one, in line order. Lines are split at runs of carriage
// returns and line feeds.
std::vector<nlohmann::ordered_json> parseShareLinks(const QString& text);

// The error of the first line that raised one, or none.
std::optional<ShareLinkError> firstShareLinkError(const QString& text);

// One line: trimmed (Unicode white space, and a leading U+FEFF byte-order mark), scheme before the
// first "://" compared case-insensitively. Never throws.
ShareLinkParseResult parseShareLinkChecked(const QString& line) noexcept;

// Dispatches on `scheme` (lower case): the entry, or none for a scheme outside the eight. Throws
// ShareLinkError for a refused value; any other failure is an ordinary exception
// (share_link::ShareLinkUnreadable for the known ones).
std::optional<nlohmann::ordered_json> parseShareLink(const QString& scheme, const QString& link);

}  // namespace vusk
