#include "ui_kit/text/language_fonts.h"

#include "ui_kit/text/cjk_weights.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>

#include "l10n/app_locale.h"
#include "l10n/message_lookup.h"

namespace vusk::ui {

QStringList languageFontFamilies(const QString& localeName) {
  const QString lang = localeName.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
  if (lang == QLatin1String("zh")) return {QStringLiteral("Noto Sans CJK SC")};
  if (lang == QLatin1String("ja")) return {QStringLiteral("Noto Sans CJK JP")};
  return {};
}

namespace {

void applyLanguageFonts() {
  // A process without a screen (the helper service, a console tool) draws no text.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  static const QFont system = QGuiApplication::font();
  QFont font = system;
  const QStringList families = languageFontFamilies(defaultLocale());
  if (!families.isEmpty()) font.setFamilies(families);
  QGuiApplication::setFont(font);
}

}  // namespace

void followLanguageFonts() {
  // Made as the application object started; named here so that every program drawing the kit's
  // texts carries it.
  applyCjkWeightRule();
  static const bool connected = [] {
    QObject::connect(&LanguageChange::instance(), &LanguageChange::changed, &applyLanguageFonts);
    return true;
  }();
  (void)connected;
  applyLanguageFonts();
}

}  // namespace vusk::ui
