#pragma once

// What the log line's row needs beside its QML: the row's identity key and the level chip's
// effect on the logs page's keyword filters.

#include <QString>
#include <QStringList>

#include "models/app_state.h"

namespace vusk::ui {

// The row's identity key: the entry's time text.
QString logEntryRowKey(const Log& entry);
// The chip's label: the level's member name.
QString logEntryLevelName(const Log& entry);
// The keyword filters after a tap on a level chip: the level added when it is not one already.
QStringList withLevelKeyword(QStringList keywords, const QString& level);

}  // namespace vusk::ui
