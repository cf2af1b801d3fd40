#pragma once

// The one HTML sanitiser every HTML text from the panel passes before it is shown: the text is
// parsed as a fragment inside a `div` (HTML-standard tree building), elements that run code, load
// other documents or take input are dropped with their content, comments go, only a short list
// of attributes stays, links and sources keep only the http, https, mailto and tg schemes (or
// none), and styles that could run code are dropped. The tree is written back as HTML with every
// attribute value in double quotes.

#include <QString>

namespace vusk::content {

// The sanitised fragment; an empty text comes back unchanged. Pure, thread-safe.
QString sanitizeHtml(const QString& html);

// The normalised form of an attribute value that the URL and style checks look at: character
// references decoded (up to three passes, so a reference spelled with "&amp;" is caught too),
// every character U+0000..U+0020 and U+007F deleted, then lower-cased. The attribute itself keeps
// its written value. A reference to U+0000 or to a surrogate decodes to U+FFFD; one above U+10FFFF
// stays as written.
QString cleanAttributeValue(const QString& value);

}  // namespace vusk::content
