#pragma once

#include <QString>
#include <memory>

namespace vusk {

// The user texts that foundation shows (error texts, dialog labels) come from the message
// catalogue, which is built above foundation. Foundation names each text by its catalogue key
// and carries the English default; the catalogue plugs in through this interface at start-up.
// Until it does, every text is its English default and the interface is not Chinese.
class UserMessageSource {
 public:
  virtual ~UserMessageSource() = default;
  // The text of `key` in the current language, or `englishDefault` when the catalogue has none.
  virtual QString text(const QString& key, const QString& englishDefault) const = 0;
  // True when the current language is Chinese (its locale name starts with "zh").
  virtual bool isChineseUi() const = 0;
};

void setUserMessageSource(std::shared_ptr<const UserMessageSource> source);
QString userMessage(const char* key, const char* englishDefault);
bool isChineseUi();

}  // namespace vusk
