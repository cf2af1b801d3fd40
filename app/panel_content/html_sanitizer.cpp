#include "panel_content/html_sanitizer.h"

#include <gumbo.h>

#include <QByteArray>
#include <QStringView>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vusk::content {

namespace {

// --- the parser's memory ---------------------------------------------------------------------
// Every block the parser takes is linked into one list and the whole list is freed at the end.
// Freeing the tree the parser's own way walks it recursively, which a text of a few hundred
// thousand nested elements would take past the stack; the list is freed in a loop instead.
struct alignas(alignof(std::max_align_t)) BlockHeader {
  BlockHeader* prev;
  BlockHeader* next;
};

class ParserMemory {
 public:
  ParserMemory() { head_.prev = head_.next = &head_; }
  ~ParserMemory() {
    BlockHeader* b = head_.next;
    while (b != &head_) {
      BlockHeader* next = b->next;
      std::free(b);
      b = next;
    }
  }
  ParserMemory(const ParserMemory&) = delete;
  ParserMemory& operator=(const ParserMemory&) = delete;

  static void* allocate(void* self, size_t size) {
    auto* memory = static_cast<ParserMemory*>(self);
    auto* b = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!b) std::abort();  // the parser has no road for a failed allocation
    b->prev = &memory->head_;
    b->next = memory->head_.next;
    memory->head_.next->prev = b;
    memory->head_.next = b;
    return b + 1;
  }
  static void release(void*, void* ptr) {
    if (!ptr) return;
    BlockHeader* b = static_cast<BlockHeader*>(ptr) - 1;
    b->prev->next = b->next;
    b->next->prev = b->prev;
    std::free(b);
  }

 private:
  BlockHeader head_;
};

// --- the rules -------------------------------------------------------------------------------

bool isRemovedElement(std::string_view name) {
  static constexpr std::string_view kRemoved[] = {
      "script", "iframe", "object",   "embed",    "link",   "meta",   "base",     "svg",
      "form",   "input",  "button",   "textarea", "select", "option", "noscript", "template",
      "math",   "frame",  "frameset", "applet",   "portal", "style"};
  for (std::string_view r : kRemoved)
    if (r == name) return true;
  return false;
}

bool isAllowedAttribute(std::string_view name) {
  static constexpr std::string_view kAllowed[] = {
      "href",        "src",         "alt",   "title",   "width",   "height",
      "style",       "class",       "align", "colspan", "rowspan", "border",
      "cellpadding", "cellspacing", "start", "type",    "dir",     "lang"};
  for (std::string_view a : kAllowed)
    if (a == name) return true;
  return false;
}

// The scheme of a cleaned value: "^([a-z][a-z0-9+.\-]*):"; empty when it has none.
QStringView schemeOf(QStringView cleaned) {
  if (cleaned.isEmpty() || cleaned[0] < u'a' || cleaned[0] > u'z') return {};
  for (qsizetype i = 1; i < cleaned.size(); ++i) {
    const char16_t c = cleaned[i].unicode();
    if (c == u':') return cleaned.left(i);
    const bool schemeChar =
        (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'.' || c == u'-';
    if (!schemeChar) return {};
  }
  return {};
}

bool keepsUrl(const char* value) {
  const QString cleaned = cleanAttributeValue(QString::fromUtf8(value));
  if (cleaned.isEmpty()) return true;
  const QStringView scheme = schemeOf(cleaned);
  return scheme.isEmpty() || scheme == u"http" || scheme == u"https" || scheme == u"mailto" ||
         scheme == u"tg";
}

bool keepsStyle(const char* value) {
  const QString cleaned = cleanAttributeValue(QString::fromUtf8(value));
  return !cleaned.contains(u"javascript:") && !cleaned.contains(u"expression(") &&
         !cleaned.contains(u"@import") && !cleaned.contains(u"url(data:text/html");
}

bool keepsAttribute(const GumboAttribute& a) {
  const std::string_view name = a.name;
  if (!isAllowedAttribute(name)) return false;
  if (name == "href" || name == "src") return keepsUrl(a.value);
  if (name == "style") return keepsStyle(a.value);
  return true;
}

// The element's local name, lower-cased. The parser names the elements it knows; for any other
// the name is read from the start tag as written, the way the tokenizer reads it (up to a blank,
// "/" or ">"; ASCII lower-cased; U+0000 becomes U+FFFD).
std::string elementName(const GumboElement& e) {
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  std::string name;
  const GumboStringPiece& t = e.original_tag;
  if (!t.data || t.length < 2 || t.data[0] != '<') return name;
  for (size_t i = 1; i < t.length; ++i) {
    const char c = t.data[i];
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>') break;
    if (c == '\0') {
      name += "\xEF\xBF\xBD";
    } else {
      name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return name;
}

bool isVoidElement(std::string_view name) {
  static constexpr std::string_view kVoid[] = {
      "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr",
      "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};
  for (std::string_view v : kVoid)
    if (v == name) return true;
  return false;
}

// Elements whose text is written as it stands (the parser reads it without references).
bool isRawTextElement(std::string_view name) {
  return name == "style" || name == "script" || name == "xmp" || name == "iframe" ||
         name == "noembed" || name == "noframes" || name == "plaintext";
}

void appendEscaped(std::string& out, const char* text, bool attributeMode) {
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"' && attributeMode) {
      out += "&quot;";
    } else if (static_cast<unsigned char>(c) == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0) {
      out += "&nbsp;";
      ++p;
    } else {
      out += c;
    }
  }
}

const GumboVector& childrenOf(const GumboNode* node) {
  return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

// Writes the kept children of `root` in the standard's fragment serialisation, dropping the
// removed elements (with their content), comments and refused attributes on the way. The walk
// keeps its own stack: the depth of the tree is the input's to choose.
std::string serialiseKept(const GumboNode* root, bool textOnly) {
  struct Frame {
    const GumboNode* element;
    std::string name;
    unsigned next;
  };
  std::string out;
  std::vector<Frame> stack;
  stack.push_back({root, std::string(), 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    const GumboVector& children = childrenOf(top.element);
    if (top.next >= children.length) {
      if (stack.size() > 1 && !textOnly) out += "</" + top.name + ">";
      stack.pop_back();
      continue;
    }
    const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
    switch (child->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        std::string name = elementName(child->v.element);
        if (name.empty() || isRemovedElement(name)) break;
        if (textOnly) {
          stack.push_back({child, std::move(name), 0});
          break;
        }
        out += '<';
        out += name;
        const GumboVector& attributes = child->v.element.attributes;
        for (unsigned i = 0; i < attributes.length; ++i) {
          const auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
          if (!keepsAttribute(*a)) continue;
          out += ' ';
          out += a->name;
          out += "=\"";
          appendEscaped(out, a->value, true);
          out += '"';
        }
        out += '>';
        if (isVoidElement(name)) break;
        // The parser drops one newline right after these start tags; write it back so that a
        // text that starts with a newline keeps it when read again.
        const GumboVector& grand = child->v.element.children;
        if ((name == "pre" || name == "listing") && grand.length > 0) {
          const auto* first = static_cast<const GumboNode*>(grand.data[0]);
          if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) &&
              first->v.text.text[0] == '\n')
            out += '\n';
        }
        stack.push_back({child, std::move(name), 0});
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        if (stack.size() > 1 && isRawTextElement(top.name) && !textOnly) {
          out += child->v.text.text;
        } else {
          appendEscaped(out, child->v.text.text, false);
        }
        break;
      case GUMBO_NODE_COMMENT:
      case GUMBO_NODE_DOCUMENT:
        break;
    }
  }
  return out;
}

// One decoding pass of "&#x([0-9a-fA-F]+);?|&#(\d+);?|&(\w+);", each match replaced by what it
// stands for, or by itself when it stands for nothing known.
QString decodeReferencesOnce(const QString& s) {
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  // The value of `c` as a digit in base 10 or 16; -1 when it is none.
  auto digitValue = [](char16_t c, int base) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  auto isWord = [&](char16_t c) {
    return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
  };
  auto appendCode = [](QString& out, char32_t code) {
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    const char32_t one[] = {code};
    out += QString::fromUcs4(one, 1);
  };

  QString out;
  out.reserve(s.size());
  const qsizetype n = s.size();
  // The numeric reference starting at `from` whose digits begin at `start`: its character
  // appended, or its own text when it is past the last code point; the index after it.
  auto appendNumeric = [&](qsizetype from, qsizetype start, int base) {
    qsizetype j = start;
    char32_t code = 0;
    bool tooBig = false;
    for (; j < n && digitValue(s[j].unicode(), base) >= 0; ++j) {
      code = code * char32_t(base) + char32_t(digitValue(s[j].unicode(), base));
      if (code > 0x10FFFF) {
        tooBig = true;
        code = 0x110000;
      }
    }
    if (j < n && s[j] == u';') ++j;
    if (tooBig) {
      out += QStringView(s).mid(from, j - from);
    } else {
      appendCode(out, code);
    }
    return j;
  };
  qsizetype i = 0;
  while (i < n) {
    if (s[i] != u'&') {
      out += s[i++];
      continue;
    }
    const bool numeric = i + 2 < n && s[i + 1] == u'#';
    if (numeric && s[i + 2] == u'x' && i + 3 < n && digitValue(s[i + 3].unicode(), 16) >= 0) {
      i = appendNumeric(i, i + 3, 16);
      continue;
    }
    if (numeric && isDigit(s[i + 2].unicode())) {
      i = appendNumeric(i, i + 2, 10);
      continue;
    }
    qsizetype j = i + 1;
    while (j < n && isWord(s[j].unicode())) ++j;
    if (j > i + 1 && j < n && s[j] == u';') {
      const QString name = s.mid(i + 1, j - i - 1).toLower();
      static const struct {
        const char16_t* name;
        const char16_t* text;
      } kNamed[] = {{u"colon", u":"}, {u"tab", u"\t"}, {u"newline", u"\n"}, {u"lpar", u"("},
                    {u"rpar", u")"},  {u"amp", u"&"},  {u"quot", u"\""},    {u"apos", u"'"},
                    {u"sol", u"/"},   {u"nbsp", u" "}};
      bool known = false;
      for (const auto& entry : kNamed) {
        if (name == QStringView(entry.name)) {
          out += QStringView(entry.text);
          known = true;
          break;
        }
      }
      if (!known) out += QStringView(s).mid(i, j + 1 - i);
      i = j + 1;
      continue;
    }
    out += s[i++];
  }
  return out;
}

}  // namespace

QString cleanAttributeValue(const QString& value) {
  QString text = value;
  for (int pass = 0; pass < 3; ++pass) {
    QString next = decodeReferencesOnce(text);
    if (next == text) break;
    text = std::move(next);
  }
  QString kept;
  kept.reserve(text.size());
  for (QChar c : text)
    if (c.unicode() > 0x20 && c.unicode() != 0x7F) kept += c;
  return kept.toLower();
}

namespace {

// One parse, filter and write. `textOnly`: the kept text alone, escaped.
std::string sanitiseOnce(const std::string& utf8, bool textOnly) {
  ParserMemory memory;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &ParserMemory::allocate;
  options.deallocator = &ParserMemory::release;
  options.userdata = &memory;
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  options.max_errors = 0;  // the errors are never read
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  // The fragment's nodes are the children of the root element the parser made for it; the
  // parse tree's blocks go with `memory`.
  return serialiseKept(output->root, textOnly);
}

}  // namespace

QString sanitizeHtml(const QString& html) {
  if (html.isEmpty()) return html;
  // Some trees the parser builds from broken markup (an "a" inside an "a" by way of a table,
  // say) cannot be written so that they read back the same: the written text then parses into
  // another tree. The result is read back until it stays the same, so that what the renderer
  // parses is what was checked; a text that keeps changing is shown as its text alone.
  std::string current = sanitiseOnce(html.toStdString(), false);
  for (int round = 0; round < 4; ++round) {
    std::string next = sanitiseOnce(current, false);
    if (next == current) return QString::fromStdString(current);
    current = std::move(next);
  }
  return QString::fromStdString(sanitiseOnce(current, true));
}

}  // namespace vusk::content
