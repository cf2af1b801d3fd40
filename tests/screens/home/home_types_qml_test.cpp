// Every test of this program loads the home screen's QML: one reference links the module's
// type registration in for all of them.
#include <gtest/gtest.h>

#include "screens/home/page/home_qml_types.h"

namespace {

class HomeTypesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { vusk::screens::home::useHomeQmlTypes(); }
};

[[maybe_unused]] ::testing::Environment* const kHomeTypes =
    ::testing::AddGlobalTestEnvironment(new HomeTypesEnvironment);

}  // namespace
