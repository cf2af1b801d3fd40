#include "foundation/colour_text.h"

namespace vusk {

namespace {
int hexDigit(char16_t u) {
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::int64_t> parseHexColor(const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith(u'#')) t.remove(0, 1);
  if (t.size() != 6) return std::nullopt;
  // Digit by digit: a number parser would also take a sign, a "0x" prefix or blanks.
  std::int64_t rgb = 0;
  for (QChar c : t) {
    const int d = hexDigit(c.unicode());
    if (d < 0) return std::nullopt;
    rgb = rgb * 16 + d;
  }
  return static_cast<std::int64_t>(0xFF000000LL | rgb);
}

QString colorToHex6(std::int64_t argb) {
  return QStringLiteral("%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace vusk
