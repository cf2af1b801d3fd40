/*
 * Pins down when a config has something to connect through: a named proxy that is not an API
 * fallback placeholder, or at least one proxy provider. requireRealNodes applies that test before
 * setup and, when it fails, logs one line and throws NoUsableNodesError.
 */
#include "core_config/real_nodes.h"

#include <gtest/gtest.h>

#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

TEST(RealNodes, Table) {
  struct Case {
    const char* config;
    bool real;
  };
  // A numeric name still counts as a name, while nameless or non-map entries do not. Wrongly
  // shaped input, such as a list at the top level, gives false instead of throwing.
  const Case cases[] = {
      {"{}", false},
      {"{proxies: []}", false},
      {"{proxies: {name: a}}", false},
      {"{proxies: [{name: __vusk_api_fallback__}, {name: __vusk_api_fallback_2__}]}", false},
      {"{proxies: [{name: __vusk_api_fallback__}, {name: HK 01}]}", true},
      {"{proxies: [{name: 5}]}", true},
      {"{proxies: [1, {type: ss}]}", false},
      {"{proxy-providers: {p: {type: file}}}", true},
      {"{proxy-providers: {}, proxies: [{name: __vusk_api_fallback__}]}", false},
      {"[1, 2]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasRealNodes(Y(c.config)), c.real) << c.config;
}

TEST(RealNodes, SetupRefusesWithOneLineAndTheNoNodesError) {
  test::LogLines log;
  SetupParams params;
  params.config = Y("{proxies: [{name: __vusk_api_fallback__}]}");
  try {
    requireRealNodes(params, log.sink());
    FAIL() << "no failure";
  } catch (const NoUsableNodesError& e) {
    // Setup knows nothing about the veltra state, so the error carries none and its text has no
    // parenthesised part.
    EXPECT_FALSE(e.state().has_value());
  }
  EXPECT_EQ(log.lines, (std::vector<std::string>{"[setup] 配置里没有真节点,放弃起核"}));
  params.config = Y("{proxies: [{name: HK}]}");
  log.lines.clear();
  EXPECT_NO_THROW(requireRealNodes(params, log.sink()));
  EXPECT_TRUE(log.lines.empty());
}

TEST(RealNodes, ErrorTextForm) {
  EXPECT_EQ(NoUsableNodesError().toString(), "ProfileHasNoNodes");
  EXPECT_EQ(NoUsableNodesError(VeltraNodesState::empty).toString(),
            "ProfileHasNoNodes(veltra: empty)");
  EXPECT_EQ(NoUsableNodesError(VeltraNodesState::unavailable).state(),
            VeltraNodesState::unavailable);
}

}  // namespace
}  // namespace vusk
