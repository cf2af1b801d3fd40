#pragma once

// The interface language of a test: switched the way start-up switches it, and put back to
// the state of a fresh process afterwards (other tests in the process must not inherit it).

#include <QString>

#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "l10n/message_lookup.h"

namespace vusk::test {

// The app's texts in the locale `tag` (such as "ru" or "en_US"), as start-up loads them.
inline void useTestLanguage(const char* tag) {
  installCatalogueMessageSource();
  loadAppMessages(*parseLocaleTag(QString::fromLatin1(tag)));
}

// No message source, no current catalogue, nothing registered with the lookup.
inline void resetTestLanguage() {
  setUserMessageSource(nullptr);
  vusk::detail::resetCurrentAppMessagesForTesting();
  vusk::detail::resetMessageLookupForTesting();
}

}  // namespace vusk::test
