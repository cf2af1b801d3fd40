/*
 * Turns the compiled-in, tab-separated message table into one catalogue per language and hands out
 * pointers to the finished catalogues. A request goes from the locale name to a fixed slot, whose
 * once-flag lets the first caller parse the table while later callers get the stored object. Texts
 * are unescaped and cut into pieces while the catalogue is built, so answering a message only has
 * to join them. The slots are function statics that own the catalogues, so callers must not delete
 * what they get.
 */
#include "l10n/message_catalogue.h"

#include <QFile>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "l10n/message_table.h"

// The message table is compiled in as a Qt resource of this static library; naming it here
// makes sure the linker keeps it in every program that builds a catalogue.
static void initMessageTableResource() { Q_INIT_RESOURCE(l10n_messages); }

namespace vusk {

namespace {

constexpr auto kTablePath = ":/vusk/l10n/messages.tsv";
constexpr int kFirstTextColumn = 3;  // key, args, kinds, then one column per language

// A backslash followed by n or t becomes a newline or a tab. Before any other character it is
// dropped and the character kept, so a doubled backslash yields one. A single backslash at the end
// of the cell has nothing to escape and stays.
QString unescapeCell(QStringView cell) {
  QString out;
  out.reserve(cell.size());
  for (qsizetype i = 0; i < cell.size(); ++i) {
    const QChar c = cell[i];
    if (c == u'\\' && i + 1 < cell.size()) {
      const QChar n = cell[++i];
      if (n == u'n') {
        out += u'\n';
      } else if (n == u't') {
        out += u'\t';
      } else {
        out += n;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Reads the language's column of the compiled-in table. The build checked the table (keys,
// argument counts, placeholders, no empty text), so a row that still does not fit is skipped:
// its getter then shows the English default instead of a broken text.
std::unique_ptr<MessageCatalogue> buildCatalogue(const QString& localeName) {
  initMessageTableResource();
  QFile file(QString::fromLatin1(kTablePath));
  QList<std::pair<QString, CatalogueMessage>> entries;
  // A table that cannot be opened gives an empty catalogue, not null. The locale then still counts
  // as supported, and each key falls back to its default text.
  if (!file.open(QIODevice::ReadOnly)) {
    return std::make_unique<MessageCatalogue>(localeName, std::move(entries));
  }
  const QString content = QString::fromUtf8(file.readAll());
  // The lines, and later the cells, are views into content, so content has to stay alive and
  // unchanged until the last row is read.
  const QList<QStringView> lines = QStringView(content).split(u'\n', Qt::SkipEmptyParts);
  if (lines.isEmpty()) {
    return std::make_unique<MessageCatalogue>(localeName, std::move(entries));
  }
  const QList<QStringView> header = lines.front().split(u'\t');
  qsizetype column = -1;
  // Starting behind the three fixed columns keeps their header names from being taken for a
  // locale.
  for (qsizetype i = kFirstTextColumn; i < header.size(); ++i) {
    if (header[i] == localeName) {
      column = i;
    }
  }
  if (column < 0) {
    return std::make_unique<MessageCatalogue>(localeName, std::move(entries));
  }
  entries.reserve(lines.size() - 1);
  for (qsizetype row = 1; row < lines.size(); ++row) {
    const QList<QStringView> cells = lines[row].split(u'\t');
    // Splitting keeps empty cells, so a complete row has exactly as many cells as the header. This
    // check also keeps the indexes 0, 1 and column in range below.
    if (cells.size() != header.size()) {
      continue;
    }
    bool ok = false;
    const int arity = cells[1].toInt(&ok);
    if (!ok) {
      continue;
    }
    entries.append({cells[0].toString(), CatalogueMessage(unescapeCell(cells[column]), arity)});
  }
  return std::make_unique<MessageCatalogue>(localeName, std::move(entries));
}

// The once-flag guards the catalogue pointer. The counter is atomic because catalogueBuildCount
// reads it without going through the flag.
struct CatalogueSlot {
  std::once_flag once;
  std::unique_ptr<MessageCatalogue> catalogue;
  std::atomic<int> builds{0};
};

const std::array<QString, 4>& loaderNames() {
  static const std::array<QString, 4> names{QStringLiteral("en"), QStringLiteral("ja"),
                                            QStringLiteral("ru"), QStringLiteral("zh_CN")};
  return names;
}

// The slot index is the position in loaderNames(), so "ru" at index 2 gets slot 2. A new language
// needs both arrays enlarged together.
CatalogueSlot* slotFor(const QString& name) {
  static std::array<CatalogueSlot, 4> catalogueSlots;
  const auto& names = loaderNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      return &catalogueSlots[i];
    }
  }
  return nullptr;
}

}  // namespace

CatalogueMessage::CatalogueMessage(const QString& templateText, int arity)
    : text_(templateText), arity_(arity) {
  // A text without arguments is not scanned, so something like "{1}" in it is shown literally and
  // pieces_ stays empty.
  if (arity_ == 0) {
    return;
  }
  QString literal;
  for (qsizetype i = 0; i < text_.size(); ++i) {
    const QChar c = text_[i];
    // Only a brace, one digit from 1 to 9 and a closing brace form a placeholder; "{10}" and "{x}"
    // stay literal. "{2} of {1}" becomes argument 1, the literal " of " and argument 0.
    if (c == u'{' && i + 2 < text_.size() && text_[i + 2] == u'}' && text_[i + 1] >= u'1' &&
        text_[i + 1] <= u'9') {
      if (!literal.isEmpty()) {
        pieces_.append({literal, -1});
        literal.clear();
      }
      pieces_.append({QString(), text_[i + 1].unicode() - u'1'});
      i += 2;
    } else {
      literal += c;
    }
  }
  if (!literal.isEmpty()) {
    pieces_.append({literal, -1});
  }
}

QString CatalogueMessage::apply(const QStringList& args) const {
  if (arity_ == 0) {
    return text_;
  }
  QString out;
  for (const Piece& piece : pieces_) {
    // An argument the caller did not pass adds nothing: "{1}/{2}" with the single argument "a"
    // gives "a/".
    if (piece.argument < 0) {
      out += piece.literal;
    } else if (piece.argument < args.size()) {
      out += args[piece.argument];
    }
  }
  return out;
}

MessageCatalogue::MessageCatalogue(QString localeName,
                                   QList<std::pair<QString, CatalogueMessage>> entries)
    : localeName_(std::move(localeName)) {
  keys_.reserve(entries.size());
  messages_.reserve(entries.size());
  for (auto& [key, message] : entries) {
    // The first entry for a key wins. Skipping the repeat before either container is touched keeps
    // keys_ and messages_ the same size.
    if (messages_.contains(key)) {
      continue;
    }
    keys_.append(key);
    messages_.insert(key, std::move(message));
  }
}

const CatalogueMessage* MessageCatalogue::find(const QString& key) const {
  const auto it = messages_.constFind(key);
  // The pointer refers to the value inside the hash and stays valid because nothing is inserted
  // after the constructor.
  return it == messages_.constEnd() ? nullptr : &it.value();
}

const MessageCatalogue* catalogueForLocale(const QString& name) {
  CatalogueSlot* slot = slotFor(name);
  if (slot == nullptr) {
    return nullptr;
  }
  // If building throws, the flag stays unset and the next request tries again. The counter is
  // raised only after the catalogue is stored, so a failed attempt is not counted.
  std::call_once(slot->once, [slot, &name] {
    slot->catalogue = buildCatalogue(name);
    slot->builds.fetch_add(1);
  });
  return slot->catalogue.get();
}

bool isLocaleSupported(const QString& name) {
  // The question is answered by really building the catalogue, so the first call for a language
  // pays for parsing. An exception from that work counts as unsupported.
  try {
    return catalogueForLocale(name) != nullptr;
  } catch (...) {
    return false;
  }
}

const QStringList& catalogueLoaderNames() {
  static const QStringList names = [] {
    QStringList list;
    for (const QString& name : loaderNames()) {
      list.append(name);
    }
    return list;
  }();
  return names;
}

bool catalogueExists(const QString& name) { return catalogueLoaderNames().contains(name); }

bool runCatalogueLoader(const QString& name) { return catalogueExists(name); }

QString catalogueLocaleName(const MessageCatalogue& catalogue) { return catalogue.localeName(); }

namespace detail {
int catalogueBuildCount(const QString& localeName) {
  CatalogueSlot* slot = slotFor(localeName);
  return slot == nullptr ? 0 : slot->builds.load();
}
}  // namespace detail

}  // namespace vusk
