#pragma once

// Regular expressions written in the ECMAScript dialect, run on QRegularExpression (PCRE2) with
// the ECMAScript meaning kept: "." and the multi-line "^"/"$" know the four line ends (LF, CR,
// U+2028, U+2029), without the multi-line mark "^"/"$" are the ends of the text only, and "\s" is
// ECMAScript's white space. "\d", "\w" and "\b" are ASCII in both.
//
// A match that PCRE2 gives up on (its match or depth limit) is not "no match": the helpers throw
// RegexGaveUp, and the caller treats its input as failed.

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <functional>

namespace vusk::content {

struct RegexGaveUp {};

// The PCRE2 form of an ECMAScript pattern.
QString ecmaToPcre(const QString& pattern, bool multiline);
QRegularExpression ecmaRegex(const QString& pattern, bool multiline = false,
                             bool caseInsensitive = false);

// Every non-overlapping match, left to right, replaced by what `replacement` makes of it.
QString replaceEvery(const QString& text, const QRegularExpression& re,
                     const std::function<QString(const QRegularExpressionMatch&)>& replacement);
// The first match at or after `offset` (hasMatch() false when there is none). The helpers take
// valid UTF-16 only: pass texts through withLoneSurrogatesReplaced first.
QRegularExpressionMatch firstMatch(const QString& text, const QRegularExpression& re,
                                   qsizetype offset = 0);

// ECMAScript's String.prototype.trim: white space and line ends off both ends.
QString ecmaTrim(QStringView text);
bool isEcmaSpace(char16_t c);

// The text with U+0000 removed and every lone surrogate replaced by U+FFFD: what the converters
// and the link hiding work on.
QString withoutNulAndLoneSurrogates(const QString& text);
// Every lone surrogate replaced by U+FFFD (U+0000 dropped too when `dropNul`).
QString withLoneSurrogatesReplaced(const QString& text, bool dropNul);

}  // namespace vusk::content
