#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <string_view>

namespace vusk::detail {

// One row of the generated key table: the key, its number of arguments and its English text
// (the getter's default), in the order of the message table.
struct MessageKeyInfo {
  std::u16string_view key;
  int arity;
  std::u16string_view english;
};

// All catalogue keys, generated from data/messages.tsv.
std::span<const MessageKeyInfo> messageKeys();

// Index of a key in messageKeys(), or -1.
int messageKeyIndex(QStringView key);

// What the getter of the key at `index` returns: the English default filled with `args`,
// passed to the lookup with the key and the arguments.
QString messageAt(int index, const QStringList& args);

inline QString toQString(std::u16string_view text) {
  return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                              static_cast<qsizetype>(text.size()));
}

}  // namespace vusk::detail
