/*
 * Turns ECMAScript patterns into PCRE2 ones and runs them over texts. ecmaRegex compiles what
 * ecmaToPcre writes, and replaceEvery walks a text through firstMatch, so a RegexGaveUp thrown
 * there ends the whole replacement. The two surrogate functions prepare the texts, because
 * matching skips the UTF-16 check.
 */
#include "panel_content/ecma_regex.h"

namespace vusk::content {

namespace {

const QLatin1StringView kLineEnds("\\n\\r\\x{2028}\\x{2029}");
// ECMAScript's white space and line ends, as members of a character class.
const QLatin1StringView kSpaceMembers(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}");
// Everything else.
const QLatin1StringView kNonSpaceMembers(
    "\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{21}-\\x{9F}\\x{A1}-\\x{167F}\\x{1681}-\\x{1FFF}"
    "\\x{200B}-\\x{2027}\\x{202A}-\\x{202E}\\x{2030}-\\x{205E}\\x{2060}-\\x{2FFF}"
    "\\x{3001}-\\x{FEFE}\\x{FF00}-\\x{10FFFF}");

}  // namespace

// Has to accept the same characters as kSpaceMembers, or ecmaTrim and a translated "\s" would
// disagree.
bool isEcmaSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

QString ecmaTrim(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isEcmaSpace(text[begin].unicode())) ++begin;
  while (end > begin && isEcmaSpace(text[end - 1].unicode())) --end;
  return text.mid(begin, end - begin).toString();
}

QString ecmaToPcre(const QString& pattern, bool multiline) {
  QString out;
  out.reserve(pattern.size() * 2);
  bool inClass = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'\\' && i + 1 < pattern.size()) {
      // Taking the escaped character together with its backslash keeps "\[", "\]" or "\." from
      // opening a class, closing one or being translated below.
      const QChar e = pattern[++i];
      if (e == u's') {
        // Inside a class the members go in without brackets of their own: "[\s,]" becomes one
        // class holding the white space and the comma.
        out += inClass ? QString(kSpaceMembers) : u'[' + QString(kSpaceMembers) + u']';
      } else if (e == u'S') {
        out += inClass ? QString(kNonSpaceMembers) : u'[' + QString(kNonSpaceMembers) + u']';
      } else {
        out += c;
        out += e;
      }
      continue;
    }
    if (inClass) {
      if (c == u']') inClass = false;
      out += c;
      continue;
    }
    if (c == u'[') {
      inClass = true;
      out += c;
      if (i + 1 < pattern.size() && pattern[i + 1] == u'^') out += pattern[++i];
    } else if (c == u'.') {
      out += "[^" + QString(kLineEnds) + u']';
    } else if (c == u'^') {
      // The double negative also holds where there is no neighbour: no character other than a line
      // end stands before this point. In "a\nb" that is true at 0 and 2, and the "$" form at 1 and
      // 3.
      out += multiline ? "(?<![^" + QString(kLineEnds) + "])" : QStringLiteral("\\A");
    } else if (c == u'$') {
      // PCRE2's own "$" would also match before a final newline; "\z" matches at the very end
      // only.
      out += multiline ? "(?![^" + QString(kLineEnds) + "])" : QStringLiteral("\\z");
    } else {
      out += c;
    }
  }
  return out;
}

QRegularExpression ecmaRegex(const QString& pattern, bool multiline, bool caseInsensitive) {
  QRegularExpression re(ecmaToPcre(pattern, multiline),
                        caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                        : QRegularExpression::NoPatternOption);
  // Checked in debug builds only. Elsewhere an invalid pattern shows up when firstMatch throws.
  Q_ASSERT(re.isValid());
  return re;
}

QRegularExpressionMatch firstMatch(const QString& text, const QRegularExpression& re,
                                   qsizetype offset) {
  // The subjects are valid UTF-16 (see withoutNulAndLoneSurrogates): checking the whole text
  // again on every call would make a walk over many matches quadratic.
  QRegularExpressionMatch m = re.match(text, offset, QRegularExpression::NormalMatch,
                                       QRegularExpression::DontCheckSubjectStringMatchOption);
  if (!m.isValid()) throw RegexGaveUp{};
  return m;
}

QString replaceEvery(const QString& text, const QRegularExpression& re,
                     const std::function<QString(const QRegularExpressionMatch&)>& replacement) {
  QString out;
  qsizetype copied = 0;
  qsizetype offset = 0;
  bool replaced = false;
  // The end itself is a valid offset, so an empty match there counts too: "x*" replaced by "-" in
  // "abc" gives "-a-b-c-".
  while (offset <= text.size()) {
    const QRegularExpressionMatch m = firstMatch(text, re, offset);
    if (!m.hasMatch()) break;
    replaced = true;
    out += QStringView(text).mid(copied, m.capturedStart() - copied);
    out += replacement(m);
    copied = m.capturedEnd();
    offset = copied;
    if (m.capturedLength() == 0) {
      // An empty match moves on by one character (a whole pair of surrogates).
      if (offset >= text.size()) break;
      // Stepping past an empty match keeps the loop from finding it forever. A pair is stepped
      // over whole, since an offset between its halves would break the unchecked matching.
      const qsizetype step = (text[offset].isHighSurrogate() && offset + 1 < text.size()) ? 2 : 1;
      out += QStringView(text).mid(offset, step);
      offset += step;
      copied = offset;
    }
  }
  if (!replaced) return text;
  out += QStringView(text).mid(copied);
  return out;
}

QString withLoneSurrogatesReplaced(const QString& text, bool dropNul) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (dropNul && c.unicode() == 0) continue;
    // Looks at the next character of the source, not of the output: two halves with a U+0000
    // between them become two U+FFFD and never join into a pair.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out += c;
      out += text[++i];
    } else if (c.isSurrogate()) {
      out += QChar(0xFFFD);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vusk::content

namespace vusk::content {
QString withoutNulAndLoneSurrogates(const QString& text) {
  return withLoneSurrogatesReplaced(text, true);
}
}  // namespace vusk::content
