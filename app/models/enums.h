#pragma once

// The closed sets of choices of the client, with their member names (text form "Mode.rule")
// and, where they differ from the names, their JSON or wire texts. Members are in declaration
// order; a trailing underscore (auto_, delete_) only avoids a keyword and is not part of the
// name. The debounce keys (FunctionTag), the toast kinds (ToastKind) and the socket error kinds
// (SocketErrKind) live with the foundation services that use them, the byte units (TrafficUnit)
// with foundation's formatting; SmartAppControlState with the core start.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/log_level.h"
#include "models/enum_traits.h"

namespace vusk {

// Core configuration and the core's controller.
VUSK_ENUM(Mode, rule, global, direct);
// The shared log level of the foundation services, described here for records and JSON.
template <>
struct EnumTraits<LogLevel> {
  static constexpr std::string_view typeName = "LogLevel";
  static constexpr std::array<std::string_view, 6> names = {"debug", "info",   "warning",
                                                            "error", "silent", "app"};
};
VUSK_ENUM(FindProcessMode, strict, always, off);
VUSK_ENUM(TunStack, gvisor, system, mixed, mips);
VUSK_ENUM(TunDnsMode, auto_, disabled, native, hijack);
VUSK_ENUM(DnsMode, normal, fakeIp, redirHost, hosts);
VUSK_ENUM_TEXTS(DnsMode, "normal", "fake-ip", "redir-host", "hosts");
VUSK_ENUM(GeodataLoader, standard, memconservative);
VUSK_ENUM(ExternalControllerStatus, close, open);
VUSK_ENUM_TEXTS(ExternalControllerStatus, "", "127.0.0.1:9090");
// JSON texts are the controller names (the member names); configuration files use
// groupTypeFileName / groupTypeFromFileName.
VUSK_ENUM(GroupType, Selector, URLTest, Fallback, LoadBalance, Relay, Smart);
VUSK_ENUM(RuleAction, DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, GEOSITE, IP_CIDR,
          IP_CIDR6, IP_SUFFIX, IP_ASN, GEOIP, SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX,
          DST_PORT, SRC_PORT, IN_PORT, IN_TYPE, IN_USER, IN_NAME, PROCESS_PATH, PROCESS_PATH_REGEX,
          PROCESS_NAME, PROCESS_NAME_REGEX, UID, NETWORK, DSCP, RULE_SET, AND, OR, NOT, SUB_RULE,
          MATCH);
VUSK_ENUM_TEXTS(RuleAction, "DOMAIN", "DOMAIN-SUFFIX", "DOMAIN-KEYWORD", "DOMAIN-REGEX", "GEOSITE",
                "IP-CIDR", "IP-CIDR6", "IP-SUFFIX", "IP-ASN", "GEOIP", "SRC-GEOIP", "SRC-IP-ASN",
                "SRC-IP-CIDR", "SRC-IP-SUFFIX", "DST-PORT", "SRC-PORT", "IN-PORT", "IN-TYPE",
                "IN-USER", "IN-NAME", "PROCESS-PATH", "PROCESS-PATH-REGEX", "PROCESS-NAME",
                "PROCESS-NAME-REGEX", "UID", "NETWORK", "DSCP", "RULE-SET", "AND", "OR", "NOT",
                "SUB-RULE", "MATCH");
VUSK_ENUM(RuleTarget, DIRECT, REJECT);
VUSK_ENUM(OverrideRuleType, override, added);
VUSK_ENUM(AppMessageType, log, delay, request, loaded);
VUSK_ENUM(MihomoState, idle, starting, running, stopping, stopped, crashed);
VUSK_ENUM(ControlRoute, undecided, pipe, tcp);
VUSK_ENUM(GlobalFix, none, replayUserPick, reseed);
VUSK_ENUM(ProxyChainBuild, built, notActive, entryMissing, exitMissing, exitInProvider);
VUSK_ENUM(VeltraNodesState, ok, empty, unavailable, unknown);
VUSK_ENUM(VeltraEmptyReason, noPlan, expired, trafficExhausted, device);
VUSK_ENUM(NodeEmptyStatus, loading, loadFailed, empty);
VUSK_ENUM(ResultType, success, error);
VUSK_ENUM(CacheTag, rules);

// Settings and their switches.
VUSK_ENUM(RecoveryStrategy, compatible, override);
VUSK_ENUM(RouteMode, bypassPrivate, config);
VUSK_ENUM(AccessControlMode, acceptSelected, rejectSelected);
VUSK_ENUM(AccessSortType, none, name, time);
VUSK_ENUM(Ipv6Mode, auto_, on, off);
VUSK_ENUM(QuicBlockMode, block, allow, followProfile);
VUSK_ENUM(QuicEffective, blockedByClient, blockedByProfile, blockedByUserRule,
          blockedExceptUserRules, notBlocked, partlyByProfile);
VUSK_ENUM(FakeIpExcludeApplies, yes, notFakeIp, otherFilterMode, unknown);
VUSK_ENUM(DnsUpstreamMode, auto_, cloudflare, google, quad9, custom);
VUSK_ENUM(LiquidGlassMode, off, standard, ultra);
VUSK_ENUM(LiquidGlassQuality, standard, ultra);
// Colours and brightness.
VUSK_ENUM(ThemeMode, system, light, dark);
VUSK_ENUM(SchemeVariant, tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content,
          rainbow, fruitSalad);
VUSK_ENUM(Brightness, light, dark);

// Privileged service, system proxy, Windows state and quitting.
VUSK_ENUM(WindowsHelperServiceStatus, none, presence, running);
VUSK_ENUM(AuthorizeCode, none, success, cancelled, error);
VUSK_ENUM(SysProxyRelease, stop, noMarker, takenOver);
VUSK_ENUM(QuitSource, tray, windowClose, appTerminate, updater, shutdown, disclaimer, cacheCorrupt);
VUSK_ENUM(QuitChoice, quitAnyway, retry);

// Start-up, panel connection and shell.
VUSK_ENUM(PanelType, xboard, v2board, xv2b);
VUSK_ENUM(InitializationStatus, idle, checkingDomain, initializingSDK, ready, failed);
VUSK_ENUM(DomainStatus, checking, success, failed);
VUSK_ENUM(EndpointState, healthy, degraded, open, halfOpen);
VUSK_ENUM(ConfigAccessorState, uninitialized, loading, ready, error);
VUSK_ENUM(ValidationErrorType, missingField, invalidType, invalidFormat);
VUSK_ENUM(AuthState, authenticated, unauthenticated);
VUSK_ENUM(ViewMode, mobile, laptop, desktop);
VUSK_ENUM(WebViewNavAction, stay, openExternal, block);
VUSK_ENUM(UpdateCheckFailure, configNotReady, noPlatformInfo, noUpdateConfig, unknown);
VUSK_ENUM(RemoteConfigStatus, success, error);

// Subscriptions.
VUSK_ENUM(SubscriptionStatusType, valid, noSubscription, expired, exhausted, banned, notLoggedIn);
VUSK_ENUM(ImportStatus, idle, downloading, validating, adding, cleaning, success, failed);
VUSK_ENUM(ImportErrorType, networkError, downloadError, validationError, storageError,
          unknownError);
VUSK_ENUM(UserAgentScenario, subscription, subscriptionRacing);
VUSK_ENUM(TrafficSource, api, profileHeader, quotaOnly, none);

// Diagnostics and network tools.
VUSK_ENUM(NetVerdict, offline, hijacked, otherProxy, serverUnreachable, serverReachable);
VUSK_ENUM(DialTransport, tcp, udp, other);
VUSK_ENUM(DialOutbound, direct, proxy, reject);
VUSK_ENUM(DialReason, dnsResolveFailed, connectionRefused, connectionReset, ioTimeout,
          networkUnreachable, noRouteToHost, deadlineExceeded, canceled, other);
VUSK_ENUM_TEXTS(DialReason, "dns_resolve_failed", "connection_refused", "connection_reset",
                "io_timeout", "network_unreachable", "no_route_to_host", "deadline_exceeded",
                "canceled", "other");
VUSK_ENUM(ExitCountryPhase, hidden, probing, ready, failed);
VUSK_ENUM(RuleMatchStatus, ok, failed, notRunning, unsupported);
VUSK_ENUM(UnlockService, netflix, disneyPlus, youtubePremium, chatgpt, claude, gemini, tiktok,
          primeVideo, spotify, bilibiliHkMcTw, bahamutAnime);
VUSK_ENUM(UnlockStatus, unchecked, checking, available, partial, unavailable, failed);
VUSK_ENUM(UnlockReason, httpStatus, badResponse, network, timeout, regionUnsupported, comingSoon,
          originalsOnly, ipBanned);
VUSK_ENUM(NetflixTitlesOutcome, originalsOnly, blocked, checkRegion, failed);

// Account, commerce and notices.
VUSK_ENUM(OrderStatus, pending, processing, canceled, completed, discounted);
VUSK_ENUM(CaptchaKind, turnstile, recaptchaV3, recaptchaV2);
VUSK_ENUM(CaptchaFailure, missingSiteKey, unreachable, rejected, cancelled);
VUSK_ENUM(ResetPasswordStep, sendCode, resetPassword);
VUSK_ENUM(PasswordChangeOutcome, sessionKept, sessionRestored, needRelogin);
VUSK_ENUM(MailLinkSendOutcome, sent, unavailable, tooFrequent);
VUSK_ENUM(PaymentStep, cancelingOrders, createOrder, loadingPayment, verifyPayment, waitingPayment,
          paymentSuccess);
VUSK_ENUM(PaymentResultKind, done, qrCode, redirect, invalid);
VUSK_ENUM(BalancePaidOutcome, completed, keepPolling, notPaid);
VUSK_ENUM(PlanFilter, all, periodic, onetime);
VUSK_ENUM(NoticeBellOutcome, show, empty, failed);
VUSK_ENUM(NoticeRenderType, markdown, html);

// UI kit.
VUSK_ENUM(ChipType, action, delete_);
VUSK_ENUM(CommonCardType, plain, filled);
VUSK_ENUM(SheetType, page, bottomSheet, sideSheet);
VUSK_ENUM(SurfaceLevel, page, card, block, inset);
VUSK_ENUM(NodeSectionKind, favorites, groups, country, other);

// ---------------------------------------------------------------------------------------------
// Second text sets and helpers of single enumerations.

// Configuration-file names of the group types: "select", "url-test", ...
std::string_view groupTypeFileName(GroupType t);
std::optional<GroupType> groupTypeFromFileName(std::string_view name);

// The rule type of a rule line's first element; DOMAIN when none matches.
RuleAction ruleActionFromLine(std::string_view firstElement);

// The panel's numeric order status of each member; a number that matches none gives pending.
int orderStatusNumber(OrderStatus s);
OrderStatus orderStatusFromNumber(std::int64_t n);

// Single-key settings: unknown or missing texts give the named default.
QuicBlockMode quicBlockModeFromStored(std::optional<std::string_view> text);
DnsUpstreamMode dnsUpstreamModeFromStored(std::optional<std::string_view> text);

// Message of each reason why the device-bound node list is empty.
std::string_view veltraEmptyReasonMessage(VeltraEmptyReason r);

}  // namespace vusk
