// The hot settings update of ExternalCoreHandler: the subset of the settings a running core
// takes without a restart (mode, TUN, IPv6, ports, LAN access, log level and the rest) goes to
// it by PATCH and into the running configuration; one failed PATCH is retried after 400 ms,
// a second failure makes the next setup a full one.

#include "core/external_core_handler.h"
#include "core/handler_support.h"
#include "foundation/logger.h"

namespace vusk {

using namespace handler_support;

namespace {

// The keys of a hot patch that are also written into the running configuration.
const char* const kPersistedPatchKeys[] = {
    "mode",          "mixed-port",         "port",      "socks-port",        "redir-port",
    "tproxy-port",   "allow-lan",          "log-level", "find-process-mode", "tcp-concurrent",
    "unified-delay", "keep-alive-interval"};

// The part of an applied hot patch that is written into the running configuration.
Json persistedSubset(const Json& patch) {
  Json persisted = Json::object();
  for (const char* key : kPersistedPatchKeys)
    if (patch.contains(key)) persisted[key] = patch[key];
  if (patch.contains("ipv6") && patch["ipv6"].is_boolean()) persisted["ipv6"] = patch["ipv6"];
  return persisted;
}

std::optional<bool> tunEnableOf(const Json& patch) {
  if (patch.contains("tun") && patch["tun"].is_object() && patch["tun"].contains("enable") &&
      patch["tun"]["enable"].is_boolean())
    return patch["tun"]["enable"].get<bool>();
  return std::nullopt;
}

}  // namespace

QCoro::Task<QString> ExternalCoreHandler::updateConfig(Json m) {
  if (!m.is_object()) co_return QString();
  takeHotIntent(m);
  if (!isCoreRunning()) co_return QString();
  Json p = m;
  p.erase("external-controller");
  p.erase("unified-delay");
  const bool tunMap = takeHotTun(p);
  auto alive = alive_;
  if (tunMap) co_await persistTunEnabled(tunWanted_ && listenerActive_);
  if (!*alive) co_return QString();
  if (p.contains("ipv6") && p["ipv6"].is_boolean()) {
    // The intent was taken from the update: IPv6 goes on only where the machine has it.
    const bool ipv6 = co_await effectiveIpv6();
    if (!*alive || !isCoreRunning()) co_return QString();
    p["ipv6"] = ipv6;
  }
  adaptHotPatch(p);
  if (p.empty()) co_return QString();
  co_await sendHotPatch(std::move(p), tunMap);
  co_return QString();
}

void ExternalCoreHandler::takeHotIntent(const Json& m) {
  if (m.contains("mode") && m["mode"].is_string() && !m["mode"].get<std::string>().empty()) {
    mode_ = QString::fromStdString(m["mode"].get<std::string>());
    pendingMode_ = isCoreRunning() ? std::nullopt : mode_;
    syncSelectionState();
  }
  if (m.contains("ipv6") && m["ipv6"].is_boolean()) ipv6Intent_ = m["ipv6"].get<bool>();
  publishRunState();
}

// A core run as the user cannot open TUN: the patch's TUN map goes only to a helper's core,
// switched on live only while connected.
bool ExternalCoreHandler::takeHotTun(Json& p) {
  if (!p.contains("tun")) return false;
  if (!useHelper_ || !p["tun"].is_object()) {
    p.erase("tun");
    return false;
  }
  Json t = p["tun"];
  t.erase("dns-mode");
  tunWanted_ = truthy(t, "enable");
  tun_.overlay(t);
  p["tun"] = fromQJson(tun_.tunBlockWithEnable(tunWanted_ && listenerActive_));
  publishRunState();
  return true;
}

void ExternalCoreHandler::adaptHotPatch(Json& p) {
  if (usedMixedPort_ && configuredMixedPort_ && p.contains("mixed-port") &&
      p["mixed-port"].is_number_integer()) {
    if (p["mixed-port"].get<int>() == *configuredMixedPort_) {
      p["mixed-port"] = *usedMixedPort_;
    } else {
      const int configured = p["mixed-port"].get<int>();
      usedMixedPort_.reset();
      configuredMixedPort_.reset();
      publishRunState();
      if (hooks_.mixedPortHook) hooks_.mixedPortHook(configured, std::nullopt);
    }
  }
  // The core never logs at debug through a live update: the app filters debug lines itself.
  if (p.contains("log-level") && p["log-level"].is_string()) {
    const std::string level = p["log-level"].get<std::string>();
    if (level == "debug" || level == "app") p["log-level"] = "info";
  }
}

QCoro::Task<void> ExternalCoreHandler::sendHotPatch(Json p, bool tunMap) {
  auto alive = alive_;
  std::optional<QString> failure = co_await tryHotPatch(p, tunMap);
  if (!failure) co_return;
  appLog(QString::fromUtf8("[updateConfig] PATCH /configs 失败,重试: ") + *failure);
  if (!*alive) co_return;
  co_await clock_.sleep(Millis(400));
  if (!*alive) co_return;
  failure = co_await tryHotPatch(p, tunMap);
  if (!failure || !*alive) co_return;
  appLog(QString::fromUtf8("[updateConfig] PATCH /configs 重试仍失败: ") + *failure);
  forgetAppliedConfig();
}

QCoro::Task<std::optional<QString>> ExternalCoreHandler::tryHotPatch(Json patch, bool tunMap) {
  std::optional<QString> failure;
  try {
    co_await applyHotPatch(std::move(patch), tunMap);
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  co_return failure;
}

QCoro::Task<void> ExternalCoreHandler::applyHotPatch(Json patch, bool tunMap) {
  if (tunMap && patch.contains("tun")) patch["tun"]["enable"] = tunWanted_ && listenerActive_;
  if (patch.contains("ipv6") && patch["ipv6"].is_boolean())
    decideIpv6Rebuild(patch["ipv6"].get<bool>(), QString::fromUtf8("设置变更"));
  auto alive = alive_;
  co_await controllerHttp().patchConfigs(toQJson(patch));
  if (!*alive) co_return;
  co_await patchCoreConfig(persistedSubset(patch));
  if (!*alive) co_return;
  patchRunningConfig(modeText(patch), tunEnableOf(patch), ipv6Intent_);
}

}  // namespace vusk
