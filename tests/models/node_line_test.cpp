/*
 * Pins the text form of a node line, arrow included, and shows that another host breaks equality.
 */
#include "models/node_line.h"

#include <gtest/gtest.h>

namespace vusk {
namespace {

TEST(NodeLine, TextFormAndEquality) {
  const NodeLine hk{"HK", "hk.example.com"};
  EXPECT_EQ(toString(hk), "NodeLine(HK → hk.example.com)");
  EXPECT_EQ(hk, (NodeLine{"HK", "hk.example.com"}));
  EXPECT_NE(hk, (NodeLine{"HK", "hk2.example.com"}));
}

}  // namespace
}  // namespace vusk
