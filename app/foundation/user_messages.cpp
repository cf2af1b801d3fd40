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

QString userMessage(const char* key, const char* englishDefault) {
  const QString fallback = QString::fromUtf8(englishDefault);
  if (const auto& s = sourceSlot()) return s->text(QString::fromLatin1(key), fallback);
  return fallback;
}

bool isChineseUi() {
  const auto& s = sourceSlot();
  return s && s->isChineseUi();
}

}  // namespace vusk
