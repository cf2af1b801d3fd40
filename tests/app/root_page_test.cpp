#include <gtest/gtest.h>

#include "app_entry.h"
#include "support/qml_load.h"

TEST(RootPage, LoadsWithoutQmlWarnings) { vusk::test::expectQmlLoadsClean(vusk::appRootUrl()); }
