#pragma once

// The home screen's QML module lives in a static library without a plug-in: its type
// registration is linked in only when something refers to it. Every program that loads the
// home screen's QML calls this once before it does (calling it again does nothing).
namespace vusk::screens::home {
void useHomeQmlTypes();
}
