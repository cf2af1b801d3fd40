#include "share_link/share_link_parser.h"

#include <QStringView>

#include "share_link/share_link_common.h"
#include "share_link/share_link_schemes.h"

namespace vusk {

namespace {

// The lines between runs of carriage returns and line feeds; empty lines are left out.
std::vector<QStringView> splitLines(const QString& text) {
  std::vector<QStringView> lines;
  const QStringView all(text);
  qsizetype start = 0;
  for (qsizetype i = 0; i <= all.size(); ++i) {
    if (i == all.size() || all.at(i) == QLatin1Char('\r') || all.at(i) == QLatin1Char('\n')) {
      if (i > start) lines.push_back(all.mid(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

// Trims Unicode white space; a byte-order mark that an editor or a file put before the pasted
// text is dropped too. It is dropped at the start of any line, so that joining two texts with a
// line break gives the lines of both.
//
// A lone surrogate (text that came from broken UTF-16) becomes U+FFFD, as malformed UTF-8 does,
// rather than the "?" a plain conversion to UTF-8 would give.
QString trimLine(QStringView line) {
  QString trimmed = share_link::trimText(line);
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    const QChar c = trimmed.at(i);
    if (c.isHighSurrogate() && i + 1 < trimmed.size() && trimmed.at(i + 1).isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      trimmed[i] = QChar::ReplacementCharacter;
    }
  }
  if (trimmed.startsWith(QChar(0xFEFF)))
    trimmed = share_link::trimText(QStringView(trimmed).mid(1));
  return trimmed;
}

}  // namespace

std::vector<nlohmann::ordered_json> parseShareLinks(const QString& text) {
  std::vector<nlohmann::ordered_json> entries;
  for (QStringView piece : splitLines(text)) {
    const QString line = share_link::trimText(piece);
    if (line.isEmpty()) continue;
    ShareLinkParseResult result = parseShareLinkChecked(line);
    if (result.node) entries.push_back(std::move(*result.node));
  }
  return entries;
}

std::optional<ShareLinkError> firstShareLinkError(const QString& text) {
  for (QStringView piece : splitLines(text)) {
    ShareLinkParseResult result = parseShareLinkChecked(piece.toString());
    if (result.error) return std::move(result.error);
  }
  return std::nullopt;
}

ShareLinkParseResult parseShareLinkChecked(const QString& rawLine) noexcept {
  try {
    const QString line = trimLine(rawLine);
    const qsizetype separator = line.indexOf(QLatin1String("://"));
    if (line.isEmpty() || separator < 0) return {};
    const QString scheme = line.left(separator).toLower();
    auto entry = parseShareLink(scheme, line);
    if (!entry) return {};
    ShareLinkParseResult result;
    result.node = std::move(entry);
    return result;
  } catch (const ShareLinkError& error) {
    try {
      ShareLinkParseResult result;
      result.message = error.message;
      result.error = error;
      return result;
    } catch (...) {
      return {};
    }
  } catch (...) {
    // Unreadable links (and any other failure) are skipped without a record.
    return {};
  }
}

std::optional<nlohmann::ordered_json> parseShareLink(const QString& scheme, const QString& link) {
  using namespace share_link;
  if (scheme == QLatin1String("ss")) return parseSsLink(link);
  if (scheme == QLatin1String("vmess")) return parseVmessLink(link);
  if (scheme == QLatin1String("vless")) return parseVlessLink(link);
  if (scheme == QLatin1String("trojan")) return parseTrojanLink(link);
  if (scheme == QLatin1String("hysteria2") || scheme == QLatin1String("hy2")) {
    return parseHysteria2Link(link);
  }
  if (scheme == QLatin1String("tuic")) return parseTuicLink(link);
  if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks")) {
    return parseSocksLink(link);
  }
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    return parseHttpLink(link, scheme == QLatin1String("https"));
  }
  return std::nullopt;
}

}  // namespace vusk
