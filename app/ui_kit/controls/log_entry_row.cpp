/*
 * Turns a log entry's level into the chip's text and puts that text into a filter list without
 * duplicating or reordering its entries.
 */
#include "ui_kit/controls/log_entry_row.h"

#include "models/enum_traits.h"

namespace vusk::ui {

QString logEntryLevelName(const Log& entry) {
  const std::string_view name = enumName(entry.logLevel);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QStringList withLevelKeyword(QStringList keywords, const QString& level) {
  if (!keywords.contains(level)) keywords.push_back(level);
  return keywords;
}

}  // namespace vusk::ui
