/*
 * Keeps at most one Qt translator installed and swaps it as the client's language changes: the
 * constructor subscribes to the change signal, then applies the current language at once.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include "l10n/app_locale.h"
#include "l10n/message_lookup.h"

namespace vusk::runner {

QtTranslations::QtTranslations(QString folder)
    : folder_(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                               : std::move(folder)) {
  connect(&LanguageChange::instance(), &LanguageChange::changed, this, &QtTranslations::follow);
  follow();
}

QtTranslations::~QtTranslations() {
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
}

void QtTranslations::follow() {
  const QString language = defaultLocale();
  // With no translator in place this never returns early, so after English or a failed load each
  // call tries again.
  if (translator_ && language == installed_) return;
  auto next = std::make_unique<QTranslator>();
  // "qtbase_zh_CN.qm", else "qtbase_zh.qm": Qt's widgets and dialogs.
  const bool loaded =
      !language.startsWith(QStringLiteral("en")) &&
      next->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder_);
  // The old translator goes even when nothing was loaded; otherwise a switch from zh_CN to English
  // would keep the Chinese words.
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
  translator_.reset();
  installed_.clear();
  if (!loaded) return;
  translator_ = std::move(next);
  QCoreApplication::installTranslator(translator_.get());
  installed_ = language;
}

}  // namespace vusk::runner
