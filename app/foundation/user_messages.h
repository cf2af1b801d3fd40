#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/message_arg.h"

namespace vusk {

// The user texts that foundation and the modules above it show come from the message catalogue,
// which plugs in through this interface at start-up (installAppServices). Code names each text
// by its catalogue key and carries the English default; until a source is installed every text
// is its English default and the interface is not Chinese.
class UserMessageSource {
 public:
  virtual ~UserMessageSource() = default;
  // The text of `key` in the current language with `args` put where the template's "{1}" and
  // "{2}" stand; the catalogue's English text (else `englishDefault`, filled the same way) when
  // the current language has none.
  virtual QString text(const QString& key, const QString& englishDefault,
                       const QStringList& args) const = 0;
  // True when the current language is Chinese (its locale name starts with "zh").
  virtual bool isChineseUi() const = 0;
};

void setUserMessageSource(std::shared_ptr<const UserMessageSource> source);
bool hasUserMessageSource();

// Joins a template's literal pieces with the arguments put where "{1}" .. "{9}" stand (each may
// occur several times and in any order). A placeholder whose argument was not passed is left out.
QString renderMessageTemplate(QStringView templateText, const QStringList& args);

namespace detail {
QString userMessageText(const char* key, const char* englishDefault, const QStringList& args);
}  // namespace detail

// The text of catalogue key `key`; the arguments fill the template's "{1}", "{2}" in order.
// Pass keys as literals here or through a Msg: the catalogue test reads both forms.
template <typename... Args>
QString userMessage(const char* key, const char* englishDefault, const Args&... args) {
  return detail::userMessageText(key, englishDefault, QStringList{MessageArg(args).text()...});
}

// A catalogue key with its English default, for tables of texts and helpers that pass a text
// along before it is shown.
struct Msg {
  const char* key;
  const char* english;

  template <typename... Args>
  QString text(const Args&... args) const {
    return detail::userMessageText(key, english, QStringList{MessageArg(args).text()...});
  }
};

bool isChineseUi();

}  // namespace vusk
