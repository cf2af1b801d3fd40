#include "testbed/common/stand_in_main.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

namespace vusk::testbed {

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

StandInOptions& StandInOptions::add(std::string flag, Setter set) {
  options_.emplace_back(std::move(flag), std::move(set));
  return *this;
}

StandInOptions& StandInOptions::text(std::string flag, std::string& target) {
  // The setter keeps a reference, so the target must still exist when parse() runs.
  return add(std::move(flag), [&target](const std::string& v) { target = v; });
}

StandInOptions& StandInOptions::number(std::string flag, int& target) {
  // std::stoi throws on "abc" or on a number too large for int, and parse() reports that as a bad
  // value.
  return add(std::move(flag), [&target](const std::string& v) { target = std::stoi(v); });
}

StandInOptions& StandInOptions::append(std::string flag, std::vector<std::string>& target) {
  return add(std::move(flag), [&target](const std::string& v) { target.push_back(v); });
}

int StandInOptions::parse(int argc, char** argv) const {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const Setter* set = nullptr;
    // The search runs to the end, so of two entries with the same flag the later one wins.
    for (const auto& [flag, setter] : options_)
      if (flag == a) set = &setter;
    if (set == nullptr) {
      std::cerr << "unknown option " << a << "\n";
      return 2;
    }
    if (i + 1 >= argc) {
      std::cerr << "missing value for " << a << "\n";
      return 2;
    }
    try {
      (*set)(argv[++i]);
    } catch (const std::exception&) {
      std::cerr << "bad value for " << a << "\n";
      return 2;
    }
  }
  return 0;
}

void writeReadyFile(const std::string& path, const ReadyLines& lines) {
  if (path.empty()) return;
  const std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream before the rename; otherwise lines still in its buffer
    // could be missing from the finished file.
    std::ofstream out(tmp, std::ios::trunc);
    for (const auto& [key, value] : lines) out << key << "=" << value << "\n";
  }
  std::rename(tmp.c_str(), path.c_str());
}

// The handlers are set only here, so an earlier SIGINT or SIGTERM has its usual effect.
void waitForStopSignal() {
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!g_stop) pause();
}

int runStandIn(const char* program, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

std::vector<std::string> splitNonEmpty(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}

}  // namespace vusk::testbed
