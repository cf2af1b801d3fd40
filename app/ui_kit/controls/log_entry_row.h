#pragma once

// What the log line's row needs beside its QML: the level chip's label and its effect on the
// logs page's keyword filters. (The list's rows follow their model rows; they need no key.)

#include <QString>
#include <QStringList>

#include "models/app_state.h"

namespace vusk::ui {

// The chip's label: the level's member name.
QString logEntryLevelName(const Log& entry);
// The keyword filters after a tap on a level chip: the level added when it is not one already.
QStringList withLevelKeyword(QStringList keywords, const QString& level);

}  // namespace vusk::ui
