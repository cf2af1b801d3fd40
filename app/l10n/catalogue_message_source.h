#pragma once

#include <memory>

#include "foundation/user_messages.h"

namespace vusk {

// The user texts of every module below the catalogue, answered from the catalogue of the
// lookup's default locale: the key's template filled with the arguments, else the catalogue's
// English text, else the caller's English default.
class CatalogueMessageSource final : public UserMessageSource {
 public:
  QString text(const QString& key, const QString& englishDefault,
               const QStringList& args) const override;
  bool isChineseUi() const override;
};

// Installs a CatalogueMessageSource as the process's UserMessageSource.
void installCatalogueMessageSource();

}  // namespace vusk
