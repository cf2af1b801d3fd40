#pragma once

// The nodes screens' QML module lives in a static library without a plug-in: its type
// registration is linked in only when something refers to it. Every program that loads the
// nodes screens' QML calls this once before it does (calling it again does nothing).
namespace vusk::screens::nodes {
void useNodesQmlTypes();
}
