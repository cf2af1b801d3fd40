#include "service/windows/helper_main.h"

#include "service/windows/command_line.h"

namespace vusk::helper {

int helperMain(const HelperEntryEnv& env) {
  const auto name = serviceNameArg();
  if (env.startServiceDispatcher && env.startServiceDispatcher(name.value_or(std::string()))) {
    return 0;
  }
  if (!env.isElevated || !env.isElevated()) {
    if (env.err) *env.err << "helper: not started by SCM and not elevated, refusing to serve\n";
    return 0;
  }
  if (!env.runServer) return 1;
  if (auto error = env.runServer()) {
    if (env.err) *env.err << "helper: " << *error << "\n";
    return 1;
  }
  return 0;
}

std::optional<std::string> serverStartRefusal() {
  if (!serviceNameArg()) return std::string("拒绝启动:没有 --service-name");
  return std::nullopt;
}

}  // namespace vusk::helper
