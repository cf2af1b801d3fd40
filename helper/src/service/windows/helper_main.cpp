#include "service/windows/helper_main.h"

#include "service/hub/helper_log.h"
#include "service/windows/command_line.h"
#include "service/windows/registration.h"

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

std::string refuseStartup(const std::string& text) {
  const std::string refusal = "拒绝启动:" + text;
  appendHelperLog(refusal);
  return refusal;
}

std::optional<std::string> serverStartRefusal(const ServerStartSteps& steps) {
  const auto registration = loadClientRegistration();
  if (failed(registration)) return refuseStartup(failureText(registration));
  if (!serviceNameArg()) return refuseStartup("没有 --service-name");
  if (steps.buildPipeSecurity) {
    if (auto err = steps.buildPipeSecurity()) return refuseStartup("管道权限描述无效: " + *err);
  }
  if (steps.createFirstPipeInstance) {
    if (auto err = steps.createFirstPipeInstance()) return refuseStartup(*err);
  }
  return std::nullopt;
}

}  // namespace vusk::helper
