#pragma once

#include <QStringList>

namespace vusk::ui {

// The Chinese and Japanese faces the kit's texts draw from (Noto Sans CJK SC and JP) have a
// medium (500) and a bold (700) cut but no semibold: a 600 asked for lies as near the one as the
// other, and Qt then takes whichever cut fontconfig listed first, most often the medium, which
// beside the regular reads as no emphasis where a Latin semibold draws bold. The client lists the
// medium cut a little under 500 in its own process's font configuration (fontconfig's 95, Qt's
// 475), so that a 500 still draws the medium cut and a 600 draws the bold one. Nothing outside
// the process sees the change: the machine's configuration and caches stay as they are.
//
// Made once per process, as the application object starts, before the first font is looked up;
// a machine without those medium cuts keeps its configuration. Returns the font files whose
// faces it lists again (empty where it changed nothing).
QStringList applyCjkWeightRule();

}  // namespace vusk::ui
