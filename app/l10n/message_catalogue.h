#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include "foundation/user_messages.h"

namespace vusk {

// The message function of one catalogue entry: a fixed text, or a template of one or two
// arguments that may use each argument several times and in any order.
class CatalogueMessage {
 public:
  CatalogueMessage(const QString& templateText, int arity);

  int arity() const { return arity_; }
  bool isSimple() const { return arity_ == 0; }
  // The template as stored ("{1}" and "{2}" for the arguments); the text itself when simple.
  const QString& templateText() const { return text_; }
  // A simple message returns its one text object every time; a template joins its pieces.
  QString apply(const QStringList& args) const;

 private:
  struct Piece {
    QString literal;
    int argument = -1;  // 0-based argument index, or -1 for a literal piece
  };
  QString text_;
  int arity_ = 0;
  QList<Piece> pieces_;
};

// The texts of one language: a map from catalogue key (compared exactly) to message function,
// filled once when the catalogue is made and never changed afterwards.
class MessageCatalogue {
 public:
  MessageCatalogue(QString localeName, QList<std::pair<QString, CatalogueMessage>> entries);

  const QString& localeName() const { return localeName_; }
  // The entry's message function, or nullptr when the catalogue has no entry for the key.
  const CatalogueMessage* find(const QString& key) const;
  // Keys in the order of the message table.
  const QStringList& keys() const { return keys_; }
  qsizetype size() const { return keys_.size(); }

 private:
  QString localeName_;
  QStringList keys_;
  QHash<QString, CatalogueMessage> messages_;
};

// Exact comparison with "en", "ja", "ru", "zh_CN"; builds that language's catalogue on its first
// request and returns the same object for the rest of the process. Any other name: nullptr.
const MessageCatalogue* catalogueForLocale(const QString& name);

// True when catalogueForLocale gives a catalogue for the name; false otherwise.
bool isLocaleSupported(const QString& name);

// The locale names of the catalogue loaders, in table order: "en", "ja", "ru", "zh_CN".
const QStringList& catalogueLoaderNames();

// True exactly for a name of catalogueLoaderNames() (case and separator included).
bool catalogueExists(const QString& name);

// Runs the loader of a catalogue name. All catalogues are part of the program, so loading
// completes at once and does nothing more; returns false for a name without a loader.
bool runCatalogueLoader(const QString& name);

// The locale name a catalogue reports ("en", "ja", "ru" or "zh_CN").
QString catalogueLocaleName(const MessageCatalogue& catalogue);

namespace detail {
// How many times the catalogue of `localeName` has been built in this process (0 or 1).
int catalogueBuildCount(const QString& localeName);
}  // namespace detail

}  // namespace vusk
