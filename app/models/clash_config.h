/*
 * Pairs a plain struct, whose member initialisers are the defaults, with a fields() table that
 * ties each member to its JSON key for the shared record code. Reading, writing and the hot-reload
 * subset start from the same object, but updateParams carries ten values while the table covers
 * the whole struct. The TUN section for a hot reload is prepared elsewhere and passed in, so the
 * stored section stays as the user left it.
 */
#pragma once

// The user's overrides of the core configuration (member patchClashConfig of the settings
// document), in the core's kebab-case keys.

#include <optional>
#include <string>
#include <vector>

#include "models/clash_sections.h"
#include "models/enums.h"
#include "models/proxy_group.h"
#include "models/record.h"

namespace vusk {

struct ClashConfig {
  std::int64_t mixedPort = 7890;
  std::int64_t socksPort = 0;
  std::int64_t port = 0;
  std::int64_t redirPort = 0;
  std::int64_t tproxyPort = 0;
  Mode mode = Mode::rule;
  bool allowLan = false;
  LogLevel logLevel = LogLevel::info;
  bool ipv6 = false;
  FindProcessMode findProcessMode = FindProcessMode::strict;
  std::int64_t keepAliveInterval = 30;
  bool unifiedDelay = true;
  bool tcpConcurrent = true;
  bool snifferEnable = true;
  // The three nested sections start from their own initialisers, so a default-constructed
  // ClashConfig is already a complete document.
  Tun tun;
  Dns dns;
  GeoXUrl geoXUrl;
  GeodataLoader geodataLoader = GeodataLoader::memconservative;
  std::vector<ProxyGroup> proxyGroups;
  std::vector<std::string> rule;
  std::optional<std::string> globalUa;
  ExternalControllerStatus externalController = ExternalControllerStatus::close;
  TextMap<std::string> hosts;

  // The hot-reload subset sent to the running core (the TUN section as the builder prepares it).
  UpdateParams updateParams(const Tun& preparedTun) const;

  static constexpr std::string_view kName = "ClashConfig";
  // With two names, the first is the member's name and the second its JSON key; a single name
  // serves as both, as for port and ipv6. A member added to the struct but not listed here would
  // be neither stored nor read back. GuardedSection replaces an unreadable tun, dns or geox-url
  // object with that section's default, so one bad section does not reject the whole settings
  // document. The strict given to findProcessMode's codec repeats the member's initialiser, so
  // change both together.
  static constexpr auto fields() {
    return std::tuple{
        field("mixedPort", "mixed-port", &ClashConfig::mixedPort),
        field("socksPort", "socks-port", &ClashConfig::socksPort),
        field("port", &ClashConfig::port),
        field("redirPort", "redir-port", &ClashConfig::redirPort),
        field("tproxyPort", "tproxy-port", &ClashConfig::tproxyPort),
        field("mode", &ClashConfig::mode),
        field("allowLan", "allow-lan", &ClashConfig::allowLan),
        field("logLevel", "log-level", &ClashConfig::logLevel),
        field("ipv6", &ClashConfig::ipv6),
        fieldWith("findProcessMode", "find-process-mode", &ClashConfig::findProcessMode,
                  EnumOr<FindProcessMode, FindProcessMode::strict>{}),
        field("keepAliveInterval", "keep-alive-interval", &ClashConfig::keepAliveInterval),
        field("unifiedDelay", "unified-delay", &ClashConfig::unifiedDelay),
        field("tcpConcurrent", "tcp-concurrent", &ClashConfig::tcpConcurrent),
        field("snifferEnable", "sniffer-enable", &ClashConfig::snifferEnable),
        fieldWith("tun", "tun", &ClashConfig::tun, GuardedSection<Tun>{}),
        fieldWith("dns", "dns", &ClashConfig::dns, GuardedSection<Dns>{}),
        fieldWith("geoXUrl", "geox-url", &ClashConfig::geoXUrl, GuardedSection<GeoXUrl>{}),
        field("geodataLoader", "geodata-loader", &ClashConfig::geodataLoader),
        field("proxyGroups", "proxy-groups", &ClashConfig::proxyGroups),
        field("rule", &ClashConfig::rule),
        field("globalUa", "global-ua", &ClashConfig::globalUa),
        field("externalController", "external-controller", &ClashConfig::externalController),
        field("hosts", &ClashConfig::hosts)};
  }
};

// The `tun` step of the hot-reload subset's copy builder: `params` with that TUN section and
// the other nine fields kept.
UpdateParams updateParamsWithTun(const UpdateParams& params, Tun tun);

// Reads with the default options, so no cipher takes part.
ClashConfig clashConfigFromJson(const Json& json);
Json clashConfigToJson(const ClashConfig& c);

}  // namespace vusk
