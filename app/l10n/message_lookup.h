#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vusk {

class MessageCatalogue;

// The process-wide message lookup that every getter goes through. It holds the default locale
// name, whether a catalogue has been initialised yet, and the composite lookup: a map from
// locale name to catalogue plus a one-entry cache of the previous lookup's locale.
// Everything runs on the UI thread; nothing here is locked.

// Answers in the default locale: the catalogue entry's text for `key` (or, when `key` is empty,
// for `defaultText` used as the key) filled with `args`; `defaultText` when no catalogue has been
// initialised, the default locale has no catalogue, or the catalogue lacks the key.
QString lookupMessage(const QString& defaultText, const QString& key = {},
                      const QStringList& args = {});

// A lookup without a key: the name is the key and, without a catalogue, the text shown.
QString lookupByName(const QString& name);

// The default locale name; "en_US" is taken and stored when none has been set.
QString defaultLocale();
void setDefaultLocale(const QString& name);

// The facility's canonical form of a locale name: names shorter than five characters are kept;
// otherwise a "-" or "_" as third or fourth character becomes "_" and a rest shorter than four
// characters is upper-cased ("en-us" gives "en_US").
QString canonicalLocaleName(const QString& name);

// Tries the name, its canonical form, the canonical form without a script part ("zh_Hans_CN"
// gives "zh_CN") and the lower-cased language alone ("en_US" gives "en"), in this order; returns
// the first that passes `test`, or nullopt. An empty name stands for the default locale.
std::optional<QString> verifyLocale(const QString& name,
                                    const std::function<bool(const QString&)>& test);

// Whether the composite lookup has been installed (by the first successful initialisation).
bool isLookupInitialised();
void installCompositeLookup();

// Adds a locale to the composite lookup. A name already held changes nothing; otherwise the
// finder is asked with the canonical form of the name and, when it finds a catalogue, the map
// holds it under the name and under the canonical form.
void addCompositeLocale(const QString& name,
                        const std::function<const MessageCatalogue*(const QString&)>& finder);

namespace detail {
// The names the composite map holds, sorted; empty while the lookup is uninitialised.
QStringList compositeLocaleNames();
// Puts the lookup back to its state at process start (tests only; catalogues stay built).
void resetMessageLookupForTesting();
}  // namespace detail

}  // namespace vusk
