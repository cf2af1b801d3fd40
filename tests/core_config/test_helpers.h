#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_config/config_value.h"
#include "core_config/yaml_reader.h"

namespace vusk::test {

// A value written as YAML (flow or block), for compact case tables.
inline ConfigValue Y(const std::string& yaml) { return parseYamlText(yaml); }

// Collects the log lines of a builder step.
struct LogLines {
  std::vector<std::string> lines;
  LineLog sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

}  // namespace vusk::test
