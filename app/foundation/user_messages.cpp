/*
 * Looks up user texts through one installed message source and falls back to the built-in English
 * default when there is none. Installing a null source brings that fallback back.
 */
#include "foundation/user_messages.h"

namespace vusk {

namespace {
std::shared_ptr<const UserMessageSource>& sourceSlot() {
  static std::shared_ptr<const UserMessageSource> slot;
  return slot;
}
}  // namespace

void setUserMessageSource(std::shared_ptr<const UserMessageSource> source) {
  sourceSlot() = std::move(source);
}

bool hasUserMessageSource() { return sourceSlot() != nullptr; }

QString renderMessageTemplate(QStringView templateText, const QStringList& args) {
  QString out;
  out.reserve(templateText.size() + 16);
  for (qsizetype i = 0; i < templateText.size(); ++i) {
    const QChar c = templateText[i];
    // Only "{1}" to "{9}" are placeholders; "{0}" and "{10}" are copied literally. Inserted
    // arguments are not scanned again, so an argument containing "{2}" stays as it is.
    if (c == u'{' && i + 2 < templateText.size() && templateText[i + 2] == u'}' &&
        templateText[i + 1] >= u'1' && templateText[i + 1] <= u'9') {
      const int index = templateText[i + 1].unicode() - u'1';
      if (index < args.size()) out += args[index];
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

namespace detail {

QString userMessageText(const char* key, const char* englishDefault, const QStringList& args) {
  const QString fallback = QString::fromUtf8(englishDefault);
  if (const auto& s = sourceSlot()) return s->text(QString::fromLatin1(key), fallback, args);
  // Without arguments the default is returned unrendered, so a "{1}" in it stays visible.
  return args.isEmpty() ? fallback : renderMessageTemplate(fallback, args);
}

}  // namespace detail

bool isChineseUi() {
  const auto& s = sourceSlot();
  return s && s->isChineseUi();
}

}  // namespace vusk
