// Arbitrary text through what panel content passes before it is shown. The first byte picks the
// subject:
//   0: the sanitiser. Its output, parsed again inside a div, holds no removed element, no
//      comment, no attribute outside the allowed ones, no href/src whose cleaned value has a
//      scheme other than http, https, mailto and tg, and no style with a code marker; and
//      sanitising the output again changes nothing (a difference may be mutation XSS).
//   1: both markdown converters. The same checks on what they made; the fragment form is one
//      "<p>" … "</p>", the page form starts with its head and holds one style element.
//   2: the hiding of subscription links. An address and token made from the input are written
//      into the rest of it plain, "&amp;"-escaped, percent- and Base64-encoded and inside links;
//      none of their forms survives.

#include <gumbo.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "panel_content/html_sanitizer.h"
#include "panel_content/markdown.h"
#include "panel_content/subscription_links.h"

namespace {

using namespace vusk::content;

[[noreturn]] void fail(const char* what, const QString& detail) {
  std::fprintf(stderr, "panel_content_fuzzer: %s\n%s\n", what, detail.toUtf8().constData());
  std::abort();
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> list) {
  for (std::string_view n : list)
    if (n == name) return true;
  return false;
}

std::string nameOf(const GumboElement& e) {
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  std::string name;
  const GumboStringPiece& t = e.original_tag;
  for (size_t i = 1; t.data && i < t.length; ++i) {
    const char c = t.data[i];
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>') break;
    name += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  return name;
}

QString schemeOf(const QString& cleaned) {
  if (cleaned.isEmpty() || cleaned[0] < u'a' || cleaned[0] > u'z') return {};
  for (qsizetype i = 1; i < cleaned.size(); ++i) {
    const QChar c = cleaned[i];
    if (c == u':') return cleaned.left(i);
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'.' ||
          c == u'-'))
      return {};
  }
  return {};
}

// The rules, checked on the tree under `root` (not on `root` itself).
void checkTree(const GumboNode* root, const QString& html, const QString& input) {
  std::vector<const GumboNode*> stack{root};
  bool first = true;
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type == GUMBO_NODE_COMMENT) fail("a comment survived", input + "\n--\n" + html);
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
    const GumboElement& e = node->v.element;
    if (!first) {
      const std::string name = nameOf(e);
      if (isOneOf(name, {"script",   "iframe", "object",   "embed",    "link",   "meta",
                         "base",     "svg",    "form",     "input",    "button", "textarea",
                         "select",   "option", "noscript", "template", "math",   "frame",
                         "frameset", "applet", "portal",   "style"}))
        fail(("a removed element survived: " + name).c_str(), input + "\n--\n" + html);
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        const std::string_view n = a->name;
        if (!isOneOf(n, {"href", "src", "alt", "title", "width", "height", "style", "class",
                         "align", "colspan", "rowspan", "border", "cellpadding", "cellspacing",
                         "start", "type", "dir", "lang"}))
          fail(("an attribute outside the list: " + std::string(n)).c_str(),
               input + "\n--\n" + html);
        const QString cleaned = cleanAttributeValue(QString::fromUtf8(a->value));
        if (n == "href" || n == "src") {
          const QString scheme = schemeOf(cleaned);
          if (!scheme.isEmpty() && scheme != u"http" && scheme != u"https" && scheme != u"mailto" &&
              scheme != u"tg")
            fail("a refused scheme survived", input + "\n--\n" + html);
        }
        if (n == "style" &&
            (cleaned.contains(u"javascript:") || cleaned.contains(u"expression(") ||
             cleaned.contains(u"@import") || cleaned.contains(u"url(data:text/html")))
          fail("a code marker in a style survived", input + "\n--\n" + html);
      }
    }
    first = false;
    for (unsigned i = 0; i < e.children.length; ++i)
      stack.push_back(static_cast<const GumboNode*>(e.children.data[i]));
  }
}

// The rules, checked on a fresh parse of `html` inside a div.
void checkParsedAgain(const QString& html, const QString& input) {
  const QByteArray utf8 = html.toUtf8();
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_DIV;
  options.max_errors = 0;
  GumboOutput* out = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
  checkTree(out->root, html, input);
  gumbo_destroy_output(&options, out);
}

const GumboNode* childElement(const GumboNode* parent, GumboTag tag) {
  const GumboVector& children = parent->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* c = static_cast<const GumboNode*>(children.data[i]);
    if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == tag) return c;
  }
  return nullptr;
}

// A page, parsed as the web view parses it: a head with its viewport meta and one style
// element, nothing else anywhere that the rules remove, and the body under the rules.
void checkPage(const QString& page, const QString& input) {
  const QByteArray utf8 = page.toUtf8();
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* out = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
  const GumboNode* head = childElement(out->root, GUMBO_TAG_HEAD);
  const GumboNode* body = childElement(out->root, GUMBO_TAG_BODY);
  if (!head || !body || head->v.element.children.length != 4 ||  // meta, LF, style, LF
      !childElement(head, GUMBO_TAG_META) || !childElement(head, GUMBO_TAG_STYLE))
    fail("the page's head is not its own", input + "\n--\n" + page);
  checkTree(body, page, input);
  gumbo_destroy_output(&options, out);
}

void checkSanitised(const QString& sanitised, const QString& input) {
  checkParsedAgain(sanitised, input);
  const QString twice = sanitizeHtml(sanitised);
  if (twice != sanitised)
    fail("sanitising twice differs", input + "\n--\n" + sanitised + "\n--\n" + twice);
}

void fuzzSanitiser(const QString& input) { checkSanitised(sanitizeHtml(input), input); }

void fuzzConverters(const QString& input) {
  const QString fragment = markdownToStyledHtml(input);
  if (!fragment.startsWith(u"<p>") || !fragment.endsWith(u"</p>"))
    fail("the fragment is not one paragraph", input + "\n--\n" + fragment);
  checkParsedAgain(fragment, input);
  checkSanitised(fragment.mid(3, fragment.size() - 7), input);

  for (const bool dark : {false, true}) {
    const QString page = markdownToHtmlPage(input, dark);
    static const QString kHead = QStringLiteral(
        "<!DOCTYPE html><html><head>\n<meta name=\"viewport\" content=\"width=device-width, "
        "initial-scale=1.0\">\n<style>\n");
    if (!page.startsWith(kHead)) fail("the page does not start with its head", input);
    checkPage(page, input);
    const qsizetype start = page.indexOf(QStringLiteral("</style></head><body>"));
    if (start < 0 || !page.endsWith(QStringLiteral("\n</body></html>")))
      fail("the page's body is not where it belongs", input + "\n--\n" + page);
    const qsizetype from = start + 21;
    checkSanitised(page.mid(from, page.size() - 15 - from), input);
  }
}

QString fromAlphabet(const QByteArray& bytes, const char* alphabet) {
  const size_t n = std::strlen(alphabet);
  QString out;
  for (const char b : bytes) out += QLatin1Char(alphabet[static_cast<unsigned char>(b) % n]);
  return out;
}

void fuzzHiding(const QByteArray& data) {
  if (data.size() < 2) return;
  const auto shape = static_cast<unsigned char>(data[0]);
  const int tokenLength = 8 + static_cast<unsigned char>(data[1]) % 17;
  const QByteArray tokenBytes = data.mid(2, tokenLength).leftJustified(tokenLength, 'k');
  const QString token =
      fromAlphabet(tokenBytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
  QString url;
  switch (shape % 3) {
    case 0:
      url = QStringLiteral("https://panel.example.com/api/v1/client/subscribe?token=") + token;
      break;
    case 1:
      url = QStringLiteral("https://sub.example.net/s/") + token;
      break;
    default:
      url = QStringLiteral("http://10.0.0.1:8080/link?flag=clash&token=") + token +
            QStringLiteral("&x=a b");
  }
  QString amp = url;
  amp.replace(u'&', QStringLiteral("&amp;"));
  const QString component = QString::fromLatin1(QUrl::toPercentEncoding(url, "!~*'()"));
  QString query = QString::fromLatin1(QUrl::toPercentEncoding(url, " "));
  query.replace(u' ', u'+');
  const QString base64 = QString::fromLatin1(url.toUtf8().toBase64());
  const QString base64Url = QString::fromLatin1(
      url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  const QStringList forms = {url,   amp,    component, component.toLower(),
                             query, base64, base64Url, token};

  // The rest of the input, cut into pieces with one form after each.
  const QByteArray rest = data.mid(2 + tokenLength);
  QString content;
  for (qsizetype i = 0; i < rest.size(); i += 16) {
    const QByteArray piece = rest.mid(i, 16);
    content += QString::fromUtf8(piece.left(15));
    const int pick = piece.isEmpty() ? 0 : static_cast<unsigned char>(piece.back()) % 11;
    if (pick < forms.size()) {
      content += forms[pick];
    } else if (pick == 8) {
      content += "[Import](" + url + ")";
    } else if (pick == 9) {
      content += "<a href='" + amp + "'>Copy</a>";
    } else {
      content += "![qr](" + component + " \"code\")";
    }
  }
  const QString replacement = QStringLiteral("\u2022\u2022\u2022");
  const QString out = replaceSubscriptionLinks(content, replacement, url, token);
  for (const QString& form : forms)
    if (out.contains(form)) fail("a secret survived", content + "\n--\n" + out + "\n--\n" + form);
  for (const QString& secret : subscriptionSecrets(url, token))
    if (out.contains(secret)) fail("a secret survived", content + "\n--\n" + out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  switch (data[0] % 3) {
    case 0:
      fuzzSanitiser(QString::fromUtf8(bytes));
      break;
    case 1:
      fuzzConverters(QString::fromUtf8(bytes));
      break;
    default:
      fuzzHiding(bytes);
  }
  return 0;
}
