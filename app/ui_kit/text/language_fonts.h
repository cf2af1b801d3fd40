#pragma once

#include <QString>
#include <QStringList>

namespace vusk::ui {

// The families the texts of a language draw from, in order. Chinese and Japanese draw from the
// CJK face of their own glyph forms first, Latin, kana and Han alike, so that no word mixes
// faces (nor weights: the face has real medium and bold cuts); English and Russian keep the
// system's sans face (empty: no order of the kit's own).
QStringList languageFontFamilies(const QString& localeName);

// Makes the application's font draw from languageFontFamilies of the current language, now and
// after every language change. Called before the first view is built: a text takes its
// families as it is made.
void followLanguageFonts();

}  // namespace vusk::ui
