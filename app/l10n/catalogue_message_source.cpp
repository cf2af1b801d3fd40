#include "l10n/catalogue_message_source.h"

#include "l10n/message_lookup.h"
#include "l10n/message_table.h"

namespace vusk {

QString CatalogueMessageSource::text(const QString& key, const QString& englishDefault,
                                     const QStringList& args) const {
  const int index = detail::messageKeyIndex(key);
  if (index >= 0) return detail::messageAt(index, args);
  // A key the table lacks (the catalogue test keeps code from naming one): the caller's text.
  return args.isEmpty() ? englishDefault : renderMessageTemplate(englishDefault, args);
}

bool CatalogueMessageSource::isChineseUi() const {
  return defaultLocale().startsWith(QLatin1String("zh"));
}

void installCatalogueMessageSource() {
  setUserMessageSource(std::make_shared<const CatalogueMessageSource>());
}

}  // namespace vusk
