#pragma once

// The knowledge base's small markdown dialect (raw HTML allowed) turned into HTML: one ordered
// list of pattern rewrites, two kinds of markup. Raw HTML in the text and the whole result pass
// the HTML sanitiser. Pure text functions: they never fail, fetch or log.
//
// What the converters settle beyond the rewrites themselves:
// - U+0000 is removed from the input first (it delimits the converters' own placeholders, so no
//   text can forge one), and a lone surrogate becomes U+FFFD;
// - HTML written inside a fenced code block shows there as its escaped source;
// - an input on which a pattern gives up (the engine's match limit) is shown as escaped plain
//   text, sanitised like any other result, rather than taken as having nothing to rewrite.

#include <QString>

namespace vusk::content {

// An HTML fragment, "<p>" … "</p>", with an inline style on every element it made: for the
// in-app HTML renderer.
QString markdownToStyledHtml(const QString& markdown);

// A whole page ("<!DOCTYPE html>", one style sheet in the light or dark colours): for the article
// web view.
QString markdownToHtmlPage(const QString& markdown, bool dark);

}  // namespace vusk::content
