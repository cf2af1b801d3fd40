/*
 * Answers message requests from one process-wide state: a default locale, a map from locale names
 * to catalogues and a cache of the last locale resolved. A getter's index leads to its key and
 * English text, then the default locale is resolved to a catalogue through a chain of fallback
 * names, and the catalogue's message is filled with the arguments. Each step that finds nothing
 * returns the default text. The lookup must be installed before locales are added, because
 * installing clears the map.
 */
#include "l10n/message_lookup.h"

#include <QHash>

#include <algorithm>

#include "l10n/message_catalogue.h"
#include "l10n/message_table.h"

namespace vusk {

namespace {

// The map and the cache hold plain pointers and own nothing; the catalogues must outlive them. The
// cached pointer may be null, so cacheValid alone tells whether there is a cached answer.
struct LookupState {
  std::optional<QString> defaultLocale;
  bool initialised = false;
  QHash<QString, const MessageCatalogue*> composite;
  bool cacheValid = false;
  QString cachedLocale;
  const MessageCatalogue* cachedCatalogue = nullptr;
};

LookupState& state() {
  static LookupState s;
  return s;
}

bool isSeparator(QChar c) { return c == u'-' || c == u'_'; }

qsizetype firstSeparator(const QString& name) {
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (isSeparator(name[i])) {
      return i;
    }
  }
  return -1;
}

// "zh_Hans_CN" -> "zh_CN": the part after the language has a separator at its fifth character.
std::optional<QString> withoutScript(const QString& name) {
  if (name.size() < 10) {
    return std::nullopt;
  }
  // For "zh_Hans_CN" the separator is at 2, the rest is "Hans_CN" and its character 4 is a
  // separator, so the region is "CN".
  const qsizetype sep = firstSeparator(name);
  if (sep <= 0) {
    return std::nullopt;
  }
  const QString rest = name.mid(sep + 1);
  if (rest.size() <= 5 || !isSeparator(rest[4])) {
    return std::nullopt;
  }
  QString region = rest.mid(5);
  // canonicalLocaleName leaves the case of a long rest alone, so "zh_hans_cn" arrives here with
  // "cn", which must become "CN" to match.
  if (region.size() < 4) {
    region = region.toUpper();
  }
  return name.left(sep) + u'_' + region;
}

std::optional<QString> languageAlone(const QString& name) {
  const qsizetype sep = firstSeparator(name);
  if (sep <= 0) {
    return std::nullopt;
  }
  return name.left(sep).toLower();
}

const MessageCatalogue* compositeFind(const QString& locale) {
  LookupState& s = state();
  // The requested locale is part of the cache test, so setDefaultLocale needs no invalidation of
  // its own.
  if (s.cacheValid && s.cachedLocale == locale) {
    return s.cachedCatalogue;
  }
  // When no form of the name is held, the name itself is used. The map then yields null, and that
  // miss is cached too.
  const QString verified = verifyLocale(locale, [&s](const QString& n) {
                             return s.composite.contains(n);
                           }).value_or(locale);
  const MessageCatalogue* catalogue = s.composite.value(verified, nullptr);
  s.cacheValid = true;
  s.cachedLocale = locale;
  s.cachedCatalogue = catalogue;
  return catalogue;
}

}  // namespace

QString defaultLocale() {
  LookupState& s = state();
  if (!s.defaultLocale) {
    s.defaultLocale = QStringLiteral("en_US");
  }
  return *s.defaultLocale;
}

void setDefaultLocale(const QString& name) { state().defaultLocale = name; }

QString canonicalLocaleName(const QString& name) {
  if (name.size() < 5) {
    return name;
  }
  qsizetype sep = -1;
  // The length check above makes characters 2 and 3 readable. "fil-ph" has its separator at 3 and
  // gives "fil_PH", while the rest of "zh-Hans-CN" is too long to be upper-cased.
  if (isSeparator(name[2])) {
    sep = 2;
  } else if (isSeparator(name[3])) {
    sep = 3;
  }
  if (sep < 0) {
    return name;
  }
  QString rest = name.mid(sep + 1);
  if (rest.size() < 4) {
    rest = rest.toUpper();
  }
  return name.left(sep) + u'_' + rest;
}

std::optional<QString> verifyLocale(const QString& name,
                                    const std::function<bool(const QString&)>& test) {
  const QString subject = name.isEmpty() ? defaultLocale() : name;
  if (test(subject)) {
    return subject;
  }
  const QString canonical = canonicalLocaleName(subject);
  if (test(canonical)) {
    return canonical;
  }
  // Both shortened forms start from the canonical name. With only "ja" accepted, "ja-JP" fails as
  // given and as "ja_JP", is too short to hold a script, and ends at "ja".
  if (const auto shortName = withoutScript(canonical); shortName && test(*shortName)) {
    return shortName;
  }
  if (const auto language = languageAlone(canonical); language && test(*language)) {
    return language;
  }
  return std::nullopt;
}

bool isLookupInitialised() { return state().initialised; }

void installCompositeLookup() {
  LookupState& s = state();
  // A repeated call must return here, or it would drop the locales already added.
  if (s.initialised) {
    return;
  }
  s.initialised = true;
  s.composite.clear();
  s.cacheValid = false;
}

void addCompositeLocale(const QString& name,
                        const std::function<const MessageCatalogue*(const QString&)>& finder) {
  LookupState& s = state();
  if (s.composite.contains(name)) {
    return;
  }
  const QString canonical = canonicalLocaleName(name);
  const MessageCatalogue* catalogue = finder(canonical);
  // A failed finder leaves the map as it was, so the same name can be tried again later.
  if (catalogue == nullptr) {
    return;
  }
  s.composite.insert(name, catalogue);
  s.composite.insert(canonical, catalogue);
  // A locale looked up before its catalogue was added was cached as having none.
  s.cacheValid = false;
}

QString lookupMessage(const QString& defaultText, const QString& key, const QStringList& args) {
  // Reading the locale first stores "en_US" when none was set, even if the lookup is not
  // initialised yet.
  const QString locale = defaultLocale();
  if (!state().initialised) {
    return defaultText;
  }
  const MessageCatalogue* catalogue = compositeFind(locale);
  if (catalogue == nullptr) {
    return defaultText;
  }
  const QString& name = key.isEmpty() ? defaultText : key;
  const CatalogueMessage* message = catalogue->find(name);
  if (message == nullptr) {
    return defaultText;
  }
  return message->apply(args);
}

QString lookupByName(const QString& name) { return lookupMessage(name); }

namespace detail {

int messageKeyIndex(QStringView key) {
  // The map's keys borrow the characters of the key table through toQString, so that table must
  // live as long as this static map.
  static const QHash<QString, int> index = [] {
    QHash<QString, int> map;
    const auto keys = messageKeys();
    map.reserve(static_cast<qsizetype>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      map.insert(toQString(keys[i].key), static_cast<int>(i));
    }
    return map;
  }();
  return index.value(key.toString(), -1);
}

// The index is used unchecked and must lie within messageKeys(); the -1 of messageKeyIndex must
// not be passed on.
QString messageAt(int index, const QStringList& args) {
  const MessageKeyInfo& info = messageKeys()[static_cast<std::size_t>(index)];
  // The English text is rendered before the lookup because lookupMessage returns its default as it
  // stands, without filling in arguments.
  const QString english =
      info.arity == 0
          ? toQString(info.english)
          : renderMessageTemplate(
                QStringView(info.english.data(), static_cast<qsizetype>(info.english.size())),
                args);
  return lookupMessage(english, toQString(info.key), args);
}

QStringList compositeLocaleNames() {
  // A hash has no stable key order, so sorting makes the result comparable.
  QStringList names = state().composite.keys();
  std::sort(names.begin(), names.end());
  return names;
}

void resetMessageLookupForTesting() { state() = LookupState{}; }

}  // namespace detail

}  // namespace vusk
