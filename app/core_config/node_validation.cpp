/*
 * Checks a proxy node and reports a short reason code for the first rule it breaks, or nothing
 * when it passes. validateProxyNode drives the work: it settles the type, name, server and port
 * first, then hands the node to rule functions picked by type, so those can build on the earlier
 * checks. The port is read once into a PortValue that the later rules share. Port texts,
 * bandwidths and CIDRs are parsed by hand, with 128-bit arithmetic where long digit strings could
 * overflow. isUsableProxyNode is a stricter yes-or-no test that makes its own demands and then
 * runs validateProxyNode as its last step.
 */
#include "core_config/node_validation.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core_config/ip_text.h"
#include "foundation/base64.h"

namespace vusk {

using namespace cfg;

namespace {

// Wide enough to hold a 63-bit limit times the largest bandwidth multiplier. The __extension__
// mark keeps pedantic builds from warning about a type outside ISO C++.
__extension__ typedef unsigned __int128 U128;

// Exact, case-sensitive lookup by linear search; a caller that wants to ignore case has to lower
// the text first.
template <std::size_t N>
bool inSet(const std::array<std::string_view, N>& set, std::string_view v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// The declared count must match the entries: too small does not compile, and too large pads the
// array with empty views, so inSet would accept an empty string. The same holds for the other
// tables used with inSet.
constexpr std::array<std::string_view, 27> kKnownTypes = {
    "ss",     "ssr",      "socks5",      "http",      "vmess",     "vless",      "snell",
    "trojan", "hysteria", "hysteria2",   "wireguard", "tuic",      "shadowquic", "gost-relay",
    "direct", "dns",      "reject",      "rematch",   "ssh",       "mieru",      "anytls",
    "sudoku", "masque",   "trusttunnel", "openvpn",   "tailscale", "veil"};

// These types must carry both a server and a port key, and their port must lie in 1 to 65535. A
// type added here also has to be in kKnownTypes, which is tested first.
constexpr std::array<std::string_view, 18> kPortTypes = {
    "ss",         "ssr",    "socks5", "http",        "vmess",   "vless",
    "snell",      "trojan", "tuic",   "anytls",      "ssh",     "gost-relay",
    "shadowquic", "masque", "sudoku", "trusttunnel", "openvpn", "veil"};

// A server is required but a port key is not, because these types can name their ports in "ports"
// or "port-range" instead; hysteriaRules and mieruRules judge that.
constexpr std::array<std::string_view, 3> kServerOnlyTypes = {"hysteria", "hysteria2", "mieru"};

constexpr std::array<std::string_view, 39> kSsCiphers = {"aes-128-gcm",
                                                         "aes-192-gcm",
                                                         "aes-256-gcm",
                                                         "chacha20-ietf-poly1305",
                                                         "xchacha20-ietf-poly1305",
                                                         "chacha8-ietf-poly1305",
                                                         "xchacha8-ietf-poly1305",
                                                         "rabbit128-poly1305",
                                                         "aes-128-ccm",
                                                         "aes-192-ccm",
                                                         "aes-256-ccm",
                                                         "aes-128-gcm-siv",
                                                         "aes-256-gcm-siv",
                                                         "aegis-128l",
                                                         "aegis-256",
                                                         "aez-384",
                                                         "deoxys-ii-256-128",
                                                         "lea-128-gcm",
                                                         "lea-192-gcm",
                                                         "lea-256-gcm",
                                                         "ascon128",
                                                         "ascon128a",
                                                         "aes-128-ctr",
                                                         "aes-192-ctr",
                                                         "aes-256-ctr",
                                                         "aes-128-cfb",
                                                         "aes-192-cfb",
                                                         "aes-256-cfb",
                                                         "rc4-md5",
                                                         "chacha20-ietf",
                                                         "xchacha20",
                                                         "chacha20",
                                                         "2022-blake3-aes-128-gcm",
                                                         "2022-blake3-aes-256-gcm",
                                                         "2022-blake3-chacha20-poly1305",
                                                         "2022-blake3-chacha8-poly1305",
                                                         "2022-blake3-aes-128-ccm",
                                                         "2022-blake3-aes-256-ccm",
                                                         "none"};

// Gives the key size in bytes for the ciphers whose password is itself an encoded key, for example
// 16 for a 128-bit AES key. No value means the password is free text and its length is not
// checked.
std::optional<std::size_t> ss2022KeyLength(std::string_view cipher) {
  if (cipher == "2022-blake3-aes-128-gcm" || cipher == "2022-blake3-aes-128-ccm") return 16;
  if (cipher == "2022-blake3-aes-256-gcm" || cipher == "2022-blake3-chacha20-poly1305" ||
      cipher == "2022-blake3-chacha8-poly1305" || cipher == "2022-blake3-aes-256-ccm")
    return 32;
  return std::nullopt;
}

// Entries must stay in lower case, since the node's cipher is lowered before the lookup.
constexpr std::array<std::string_view, 6> kVmessCiphers = {
    "auto", "none", "zero", "aes-128-cfb", "aes-128-gcm", "chacha20-poly1305"};
constexpr std::array<std::string_view, 2> kHy2Obfs = {"salamander", "gecko"};
constexpr std::array<std::string_view, 5> kMieruMultiplexing = {
    "MULTIPLEXING_DEFAULT", "MULTIPLEXING_OFF", "MULTIPLEXING_LOW", "MULTIPLEXING_MIDDLE",
    "MULTIPLEXING_HIGH"};
constexpr std::array<std::string_view, 3> kMieruHandshake = {
    "HANDSHAKE_DEFAULT", "HANDSHAKE_STANDARD", "HANDSHAKE_NO_WAIT"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// True for an empty text, so callers that need at least one character must test for that
// themselves.
bool allOf(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }

// Unsigned digits in the base, saturating at the largest value; false on a foreign digit.
bool readDigits(std::string_view s, unsigned base, U128& out) {
  constexpr U128 kMax = ~static_cast<U128>(0);
  U128 v = 0;
  for (char c : s) {
    unsigned d;
    if (isDigit(c))
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    if (d >= base) return false;
    // Tests v * base + d > kMax without computing the product, which could wrap. Once v is
    // saturated this holds for each further digit, so it stays at kMax while the remaining
    // characters are still checked for foreign digits.
    if (v > (kMax - d) / base)
      v = kMax;
    else
      v = v * base + d;
  }
  out = v;
  return true;
}

// "^(0[oObB][0-9_]+|0[xX][0-9a-fA-F_]+|[0-9][0-9_]*)$"
bool isLooseNumberForm(std::string_view s) {
  // At least one character must follow a prefix, so "0x" alone fails, yet underscores may stand
  // anywhere. The 0o and 0b forms take any decimal digit, so "0b9" matches too.
  auto allIn = [](std::string_view t, bool hex) {
    if (t.empty()) return false;
    for (char c : t)
      if (!(c == '_' || (hex ? isHexDigit(c) : isDigit(c)))) return false;
    return true;
  };
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'O' || s[1] == 'b' || s[1] == 'B'))
    return allIn(s.substr(2), false);
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return allIn(s.substr(2), true);
  return !s.empty() && isDigit(s[0]) && allIn(s, false);
}

// The port of checks 7 to 10.
struct PortValue {
  // Tells an absent key from one that is present but gave no number; hysteria2 and mieru treat the
  // two differently.
  bool hasKey = false;
  // Set for a text that parsePortText rejects outright; validateProxyNode then refuses the node
  // whatever its type.
  bool bad = false;
  // Empty when the key is absent, when the text is bad, or when the value has no number to check,
  // such as a float or the text "1_000". Range checks are skipped in that case.
  std::optional<long long> value;
};

PortValue portValueOf(const ConfigValue& node) {
  PortValue p;
  const ConfigValue* v = lookupNodeKey(node, "port");
  if (v == nullptr) return p;
  p.hasKey = true;
  if (v->is_number_unsigned()) {
    // Values above the signed maximum are clamped to it, so they stay positive and fail the range
    // check as too large instead of turning negative in the cast.
    const auto u = v->get<std::uint64_t>();
    p.value = u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
                  ? std::numeric_limits<long long>::max()
                  : static_cast<long long>(u);
  } else if (v->is_number_integer()) {
    p.value = v->get<long long>();
  } else if (v->is_string()) {
    const PortText t = parsePortText(v->get_ref<const std::string&>());
    if (t.kind == PortText::Kind::bad)
      p.bad = true;
    else if (t.kind == PortText::Kind::value)
      p.value = t.value;
  }
  return p;
}

bool inPortRange(long long v) { return v >= 1 && v <= 65535; }

// A non-empty "ports" value takes over, and the single port is then not range-checked. Without
// one, hysteria2 needs a port, and 0 counts as missing; hysteria may omit the port, but a port of
// 0 is out of range for it.
std::optional<std::string> hysteriaRules(const ConfigValue& node, std::string_view type,
                                         const PortValue& port) {
  const ConfigValue* ports = lookupNodeKey(node, "ports");
  const bool noPortList =
      isNone(ports) || (ports->is_string() && ports->get_ref<const std::string&>().empty());
  if (!noPortList) return std::nullopt;
  if (type == "hysteria2" && (!port.hasKey || (port.value && *port.value == 0)))
    return "hy2-missing-port";
  if (port.value && !inPortRange(*port.value)) return "port-out-of-range";
  return std::nullopt;
}

bool decodesAsBase64(std::string_view s) {
  // Either alphabet, padding optional.
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == '=') --n;
  // Base64 needs at most two padding characters, because the last group holds at least two
  // symbols.
  if (s.size() - n > 2) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[i];
    if (!(isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '/' ||
          c == '-' || c == '_'))
      return false;
  }
  // Padding, when used, must complete a group of four: "QUI=" passes and so does bare "QUI", but
  // "QQ=" has length 3 and fails. A remainder of 1 is refused in either form, since one symbol
  // carries 6 bits and cannot make a byte.
  if (s.size() != n && s.size() % 4 != 0) return false;
  return n % 4 != 1;
}

std::optional<std::string> mieruRules(const ConfigValue& node, const PortValue& port) {
  const ConfigValue* range = lookupNodeKey(node, "port-range");
  const bool hasRange =
      !isNone(range) && !(range->is_string() && range->get_ref<const std::string&>().empty());
  // Skipped when the key exists but gave no number, as there is nothing to compare. An absent port
  // counts as 0, so the node needs exactly one of a non-zero port and a range: port 0 with
  // "2000-2010" passes, port 443 with the same range does not.
  if (port.value || !port.hasKey) {
    const long long p = port.value.value_or(0);
    if (p == 0 && !hasRange) return "mieru-missing-port";
    if (p != 0 && hasRange) return "mieru-port-and-range";
    if (p < 0 || p > 65535) return "port-out-of-range";
  }
  if (hasRange) {
    const std::string text = textForm(*range);
    const auto dash = text.find('-');
    // The dash needs text on both sides. Only the first dash splits, so in "1-2-3" the second half
    // is "2-3" and fails the digit test below.
    bool ok = dash != std::string::npos && dash > 0 && dash + 1 < text.size();
    U128 first = 0;
    U128 second = 0;
    if (ok) {
      const std::string_view a = std::string_view(text).substr(0, dash);
      const std::string_view b = std::string_view(text).substr(dash + 1);
      ok = allOf(a, isDigit) && allOf(b, isDigit) && readDigits(a, 10, first) &&
           readDigits(b, 10, second);
    }
    // Both ends are inclusive and may be equal, so "5-5" is accepted. The start needs no upper
    // test of its own, because it may not exceed the end. Overlong digit strings saturate in
    // readDigits and so still land above 65535.
    if (!ok || first < 1 || second > 65535 || second < first) return "mieru-bad-port-range";
  }
  // The transport is mandatory and case-sensitive: "tcp" is refused. Multiplexing, handshake mode
  // and traffic pattern below are optional and checked when given.
  const auto transport = textOrNone(lookupNodeKey(node, "transport"));
  if (!transport || (*transport != "TCP" && *transport != "UDP")) return "mieru-bad-transport";
  for (std::string_view key : {"username", "password"}) {
    const ConfigValue* v = lookupNodeKey(node, key);
    if (isNone(v) || (v->is_string() && v->get_ref<const std::string&>().empty()))
      return "mieru-missing-" + std::string(key);
  }
  if (const ConfigValue* m = lookupNodeKey(node, "multiplexing");
      !isNone(m) && !inSet(kMieruMultiplexing, textForm(*m)))
    return "mieru-bad-multiplexing";
  if (const ConfigValue* h = lookupNodeKey(node, "handshake-mode");
      !isNone(h) && !inSet(kMieruHandshake, textForm(*h)))
    return "mieru-bad-handshake-mode";
  if (const ConfigValue* t = lookupNodeKey(node, "traffic-pattern");
      !isNone(t) && !(t->is_string() && t->get_ref<const std::string&>().empty()) &&
      !decodesAsBase64(textForm(*t)))
    return "mieru-bad-traffic-pattern";
  return std::nullopt;
}

// A value that is not text, such as a number, counts as present here.
bool isEmptyOrNone(const ConfigValue* v) {
  return isNone(v) || (v->is_string() && v->get_ref<const std::string&>().empty());
}

std::optional<std::string> localAddressRules(const ConfigValue& node) {
  const ConfigValue* ip = lookupNodeKey(node, "ip");
  const ConfigValue* ipv6 = lookupNodeKey(node, "ipv6");
  if (isNonEmptyText(ip)) {
    std::string t = ip->get<std::string>();
    if (t.find('/') == std::string::npos) t += "/32";
    if (!isValidCidr(t)) return "bad-local-ip";
  }
  if (isNonEmptyText(ipv6)) {
    std::string t = ipv6->get<std::string>();
    if (t.find('/') == std::string::npos) t += "/128";
    if (!isValidCidr(t)) return "bad-local-ipv6";
  }
  if (isEmptyOrNone(ip) && isEmptyOrNone(ipv6)) return "missing-local-address";
  return std::nullopt;
}

std::optional<std::string> shadowsocksRules(const ConfigValue& node) {
  const ConfigValue* cipher = lookupNodeKey(node, "cipher");
  const ConfigValue* password = lookupNodeKey(node, "password");
  if (isText(cipher)) {
    const std::string& c = cipher->get_ref<const std::string&>();
    if (!inSet(kSsCiphers, c)) return "ss-unknown-cipher";
    // An absent password key was already reported by validateProxyNode, so this covers a key that
    // is present with empty text. The "none" cipher needs no password.
    if (c != "none" && password != nullptr && password->is_string() &&
        password->get_ref<const std::string&>().empty())
      return "ss-missing-password";
    // For these ciphers the password is one or more keys joined by colons, and each must decode to
    // exactly the cipher's key size. With "2022-blake3-aes-128-gcm" that is 16 bytes for every
    // part. The two ChaCha ciphers accept a single key only.
    if (const auto keyLength = ss2022KeyLength(c); keyLength && isText(password)) {
      const auto parts = split(password->get_ref<const std::string&>(), ':');
      const bool chacha =
          c == "2022-blake3-chacha20-poly1305" || c == "2022-blake3-chacha8-poly1305";
      if (parts.size() > 1 && chacha) return "ss2022-no-eih";
      for (const auto& part : parts) {
        const auto key = decodeStandardBase64Key(part);
        if (!key || key->size() != *keyLength) return "ss2022-bad-key";
      }
    }
  }
  const ConfigValue* opts = lookupNodeKey(node, "plugin-opts");
  std::optional<std::string> mode;
  if (isMap(opts)) mode = textOrNone(lookupNodeKey(*opts, "mode"));
  const auto plugin = textValue(lookupNodeKey(node, "plugin"));
  // Comparing an empty optional with a text gives unequal, so a node without a plugin skips both
  // tests, while a plugin without a mode is refused.
  if (plugin == "obfs" && mode != "http" && mode != "tls") return "ss-obfs-mode";
  if (plugin == "v2ray-plugin" && mode != "websocket") return "ss-v2ray-plugin-mode";
  return std::nullopt;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives the number of
// characters in valid UTF-8; "é" is two bytes and counts once.
std::size_t codePoints(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Applies to any type that has a reality-opts map. A public key that is present but empty or not
// text ends the checks without an error, so the short id and TLS are then not looked at.
std::optional<std::string> realityRules(const ConfigValue& node, std::string_view type) {
  const ConfigValue* opts = lookupNodeKey(node, "reality-opts");
  if (!isMap(opts)) return std::nullopt;
  const ConfigValue* publicKey = lookupNodeKey(*opts, "public-key");
  if (publicKey == nullptr) return "reality-missing-public-key";
  if (!isNonEmptyText(publicKey)) return std::nullopt;
  const std::string& pk = publicKey->get_ref<const std::string&>();
  // 43 URL-safe Base64 symbols without padding carry 258 bits, which is just enough for a 32-byte
  // key.
  const bool pkOk = pk.size() == 43 && std::all_of(pk.begin(), pk.end(), [](char c) {
                      return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             c == '_' || c == '-';
                    });
  if (!pkOk) return "reality-bad-public-key";
  if (const ConfigValue* sid = lookupNodeKey(*opts, "short-id"); sid != nullptr) {
    // An id made of digits can arrive as a number. An integer still gives its digits back, but a
    // float has lost the original spelling, so it is refused.
    if (sid->is_number_float()) return "reality-bad-short-id";
    std::optional<std::string> text;
    if (sid->is_number_integer()) text = textForm(*sid);
    if (sid->is_string()) text = sid->get<std::string>();
    // The id is whole bytes in hex, at most 8 of them. An empty text passes, "abc" fails for its
    // odd length, and a negative integer fails on its minus sign.
    if (text && (text->size() % 2 != 0 || text->size() > 16 || !allOf(*text, isHexDigit)))
      return "reality-bad-short-id";
  }
  if (type != "vless" && type != "vmess") return std::nullopt;
  if (!isTrue(lookupNodeKey(node, "tls"))) return "reality-requires-tls";
  return std::nullopt;
}

}  // namespace

// Sorts a port text into bad, a value, or a number form without a usable value. The sign is
// stripped first and put back at the end, so "-0x50" gives -80. No port range is applied here; the
// callers do that.
PortText parsePortText(std::string_view text) {
  const PortText bad{PortText::Kind::bad, 0};
  if (text.empty() || hasWhitespace(text)) return bad;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return bad;
  // Limiting the magnitude to the signed maximum makes both the cast and the negation in withSign
  // free of overflow.
  constexpr U128 kLimit = static_cast<U128>(std::numeric_limits<long long>::max());
  auto withSign = [&](U128 v) {
    const long long s = static_cast<long long>(v);
    return PortText{PortText::Kind::value, negative ? -s : s};
  };
  if (allOf(text, isDigit)) {
    U128 v = 0;
    // A leading zero means octal: "010" gives 8, and "08" is bad because 8 is no octal digit. A
    // lone "0" has one character and goes the decimal way.
    if (text.size() >= 2 && text[0] == '0') {
      if (!readDigits(text.substr(1), 8, v) || v > kLimit) return bad;
    } else if (!readDigits(text, 10, v) || v > kLimit) {
      return bad;
    }
    return withSign(v);
  }
  // The length test is needed because allOf accepts an empty rest; a bare "0x" falls through and
  // ends as bad.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      allOf(text.substr(2), isHexDigit)) {
    U128 v = 0;
    readDigits(text.substr(2), 16, v);
    // Hex that is too large yields no value, whereas an oversized decimal or octal text is bad and
    // gets the node refused.
    if (v > kLimit) return PortText{PortText::Kind::noValue, 0};
    return withSign(v);
  }
  if (isLooseNumberForm(text)) return PortText{PortText::Kind::noValue, 0};
  return bad;
}

// Turns a bandwidth into bytes per second, with 0 for anything invalid, zero or negative. A result
// of 1 can also stand for a valid amount too large to represent, so the number is dependable as a
// yes-or-no answer but not as an exact rate at the top end.
std::int64_t parseBandwidth(const ConfigValue& value) {
  std::string text;
  if (value.is_number_integer())
    text = textForm(value);
  else if (value.is_string())
    text = value.get<std::string>();
  else
    return 0;
  if (text.empty()) return 0;
  constexpr U128 k63 = static_cast<U128>(1) << 63;
  std::string_view s = text;
  const bool signedForm = s[0] == '+' || s[0] == '-';
  // A bare number counts megabits per second. The size test keeps a lone sign out of this branch;
  // it then fails below for having no leading digit.
  if (allOf(signedForm ? s.substr(1) : s, isDigit) && s.size() > (signedForm ? 1u : 0u)) {
    if (s[0] == '-') {
      // Negative, or "-0": 0 or less either way.
      return 0;
    }
    if (s[0] == '+') s.remove_prefix(1);
    U128 n = 0;
    readDigits(s, 10, n);
    if (n == 0 || n >= k63) return 0;
    // Above this bound the number times 1,000,000 no longer fits in 63 bits, so the amount is
    // reported as 1: accepted, without a real rate.
    if (n > 9223372036854ULL) return 1;
    // One megabit is 125,000 bytes, so "100" gives 12,500,000.
    return static_cast<std::int64_t>(n * 125000);
  }
  // ^(\d+)\s*([KMGT]?)([Bb])ps$
  std::size_t i = 0;
  while (i < s.size() && isDigit(s[i])) ++i;
  // Signed texts with a unit stop here, as the sign is not a digit: "+30 Mbps" is invalid although
  // "+30" is fine.
  if (i == 0) return 0;
  const std::string_view number = s.substr(0, i);
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                          s[i] == '\f' || s[i] == '\v'))
    ++i;
  U128 multiplier = 1;
  // Case matters: a lower-case "m" is no prefix and fails the next test, while "B" and "b" choose
  // bytes or bits. "30 Mbps" becomes 30,000,000 / 8 = 3,750,000 and "30 MBps" becomes 30,000,000.
  if (i < s.size() && (s[i] == 'K' || s[i] == 'M' || s[i] == 'G' || s[i] == 'T')) {
    multiplier = s[i] == 'K'   ? 1000
                 : s[i] == 'M' ? 1000000
                 : s[i] == 'G' ? 1000000000ULL
                               : 1000000000000ULL;
    ++i;
  }
  if (i >= s.size() || (s[i] != 'B' && s[i] != 'b')) return 0;
  const bool bits = s[i] == 'b';
  ++i;
  if (s.substr(i) != "ps") return 0;
  U128 n = 0;
  readDigits(number, 10, n);
  // Saturated numbers stay far above 63 bits after any division by 8.
  constexpr U128 kMax = ~static_cast<U128>(0);
  // Dividing first finds out whether the product would wrap, and saturates it if so.
  U128 product = (n != 0 && n > kMax / multiplier) ? kMax : n * multiplier;
  if (bits) product /= 8;
  // The division by 8 rounds down, so a tiny rate such as "7 bps" becomes 0 and counts as invalid.
  if (product == 0) return 0;
  if (product < k63) return static_cast<std::int64_t>(product);
  return 1;
}

std::optional<std::vector<std::uint8_t>> decodeStandardBase64Key(std::string_view text) {
  const auto bytes = base64Decode(text);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

bool isValidCidr(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  const std::string_view address = text.substr(0, slash);
  const std::string_view prefixText = text.substr(slash + 1);
  // Refuses leading zeros, so "01" is no octet or prefix. With three digits at most, the result
  // cannot exceed 999 and the int cannot overflow.
  auto smallNumber = [](std::string_view s) -> std::optional<int> {
    // ^(0|[1-9][0-9]{0,2})$
    if (s.empty() || s.size() > 3 || !allOf(s, isDigit) || (s.size() > 1 && s[0] == '0'))
      return std::nullopt;
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
  };
  const auto prefix = smallNumber(prefixText);
  if (!prefix) return false;
  // The family follows from the text alone: without a colon it must be four octets with a prefix
  // up to 32, otherwise IPv6 with a prefix up to 128 and no zone part after "%".
  if (address.find(':') == std::string_view::npos) {
    const auto parts = split(address, '.');
    if (parts.size() != 4) return false;
    for (const auto& p : parts) {
      const auto v = smallNumber(p);
      if (!v || *v > 255) return false;
    }
    return *prefix <= 32;
  }
  if (address.find('%') != std::string_view::npos) return false;
  return isIpv6Text(address) && *prefix <= 128;
}

// Returns the code of the first failed rule, so the order of checks decides which reason is
// reported when several apply. The type must be settled before the rest, since it selects the
// rules.
std::optional<std::string> validateProxyNode(const ConfigValue& node) {
  if (!node.is_object()) return "not-a-map";
  const ConfigValue* typeValue = get(node, "type");
  if (!isText(typeValue)) return "missing-type";
  const std::string& type = typeValue->get_ref<const std::string&>();
  if (!inSet(kKnownTypes, type)) return "unsupported-type";
  const ConfigValue* name = get(node, "name");
  if (!hasNodeKey(node, "name") || isNone(name) || isBlankText(textForm(*name)))
    return "missing-name";
  const bool portType = inSet(kPortTypes, type);
  const bool serverOnly = inSet(kServerOnlyTypes, type);
  if ((portType || serverOnly) && !hasNodeKey(node, "server")) return "missing-server";
  if (portType && !hasNodeKey(node, "port")) return "missing-port";
  const PortValue port = portValueOf(node);
  // Holds for all types, while the range check that follows is for kPortTypes; hysteria, hysteria2
  // and mieru apply the range in their own rules.
  if (port.bad) return "bad-port";
  if (portType && port.value && !inPortRange(*port.value)) return "port-out-of-range";
  if (type == "hysteria" || type == "hysteria2")
    if (auto e = hysteriaRules(node, type, port)) return e;
  if (type == "mieru")
    if (auto e = mieruRules(node, port)) return e;

  // Demands that the keys exist, not that they hold anything; emptiness is left to other rules.
  // Keys are tried in the order written, so a vmess node without uuid and cipher reports
  // "missing-uuid".
  static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> kRequired = {
      {"ss", {"cipher", "password"}},
      {"vmess", {"uuid", "cipher", "alterId"}},
      {"vless", {"uuid"}},
      {"veil", {"uuid"}},
      {"trojan", {"password"}},
      {"hysteria", {"up", "down"}}};
  for (const auto& [t, keys] : kRequired)
    if (t == type)
      for (auto key : keys)
        if (!hasNodeKey(node, key)) return "missing-" + std::string(key);

  if (type == "hysteria") {
    const ConfigValue* up = lookupNodeKey(node, "up");
    if (up == nullptr || parseBandwidth(*up) == 0) return "hysteria-invalid-up";
    const ConfigValue* down = lookupNodeKey(node, "down");
    if (down == nullptr || parseBandwidth(*down) == 0) return "hysteria-invalid-down";
  }
  // A masque node is exempt from the local address only when its network is exactly "h3-l4proxy";
  // an absent network compares unequal and so needs one.
  if (type == "wireguard" ||
      (type == "masque" && textOrNone(lookupNodeKey(node, "network")) != "h3-l4proxy"))
    if (auto e = localAddressRules(node)) return e;
  if (type == "ss")
    if (auto e = shadowsocksRules(node)) return e;
  if (type == "vmess") {
    if (const auto c = textValue(lookupNodeKey(node, "cipher"));
        c && !inSet(kVmessCiphers, lower(*c)))
      return "vmess-unknown-cipher";
  }
  if (type == "vless") {
    // "xtls-rprx-vision" has exactly 16 characters. Shorter flows pass unchecked, and longer ones
    // must begin with that text, so a suffix after it is allowed.
    if (const auto flow = textValue(lookupNodeKey(node, "flow"));
        flow && codePoints(*flow) >= 16 && !flow->starts_with("xtls-rprx-vision"))
      return "vless-unsupported-flow";
  }
  if (type == "hysteria2") {
    // An absent or empty obfs means none is used, and no password is needed. Otherwise the
    // password is tested before the obfs name, so a node wrong in both reports the password.
    if (const auto obfs = textValue(lookupNodeKey(node, "obfs")); obfs && !obfs->empty()) {
      if (isEmptyOrNone(lookupNodeKey(node, "obfs-password"))) return "hy2-missing-obfs-password";
      if (!inSet(kHy2Obfs, *obfs)) return "hy2-unknown-obfs";
    }
  }
  // Not tied to a type: a single header value that is not text, such as the number 1, refuses the
  // node.
  if (const ConfigValue* ws = lookupNodeKey(node, "ws-opts"); isMap(ws)) {
    if (const ConfigValue* headers = lookupNodeKey(*ws, "headers"); isMap(headers))
      for (const auto& h : *headers)
        if (!h.is_string()) return "ws-header-not-string";
  }
  if (auto e = realityRules(node, type)) return e;
  return std::nullopt;
}

namespace {

// The common node types, and the fields each must carry with a value.
constexpr std::array<std::string_view, 15> kCommonTypes = {
    "ss",     "ssr",  "vmess",     "vless", "trojan", "hysteria", "hysteria2", "tuic",
    "socks5", "http", "wireguard", "snell", "mieru",  "anytls",   "ssh"};

struct RequiredFields {
  std::string_view type;
  std::array<std::string_view, 3> fields;  // empty entries unused
};
// Unlike kRequired, these fields must hold a value and not just exist. Unfilled slots become empty
// views, which missingRequiredField skips; a fourth field for a type needs a larger array.
constexpr std::array<RequiredFields, 8> kRequiredFields = {{
    {"ss", {"cipher", "password"}},
    {"vmess", {"uuid"}},
    {"vless", {"uuid"}},
    {"trojan", {"password"}},
    {"hysteria2", {"password"}},
    {"tuic", {"uuid"}},
    {"wireguard", {"private-key", "public-key", "ip"}},
    {"mieru", {"username", "password"}},
}};

}  // namespace

bool isCommonNodeType(std::string_view type) { return inSet(kCommonTypes, type); }

// Names the first field that is absent or empty. A type without a row has no demands here and
// yields nothing.
std::optional<std::string> missingRequiredField(const ConfigValue& node, std::string_view type) {
  for (const auto& [t, fields] : kRequiredFields) {
    if (t != type) continue;
    for (std::string_view f : fields)
      if (!f.empty() && isEmptyOrNone(get(node, f))) return std::string(f);
  }
  return std::nullopt;
}

bool isUsableProxyNode(const ConfigValue& node, bool strictType) {
  if (!node.is_object()) return false;
  // A server is needed for every type here, so a "direct" node without one passes
  // validateProxyNode but is not usable.
  if (isNone(get(node, "name")) || isNone(get(node, "server"))) return false;
  const std::optional<std::string> type = textOrNone(get(node, "type"));
  const ConfigValue* port = get(node, "port");
  // Without a port, only mieru and the two hysteria types can go on, and only with a non-blank
  // port list. A port that is given must be valid by itself: mieru with port 0 and a range passes
  // mieruRules but fails here.
  if (isNone(port)) {
    std::string_view alt;
    if (type == "mieru") alt = "port-range";
    if (type == "hysteria" || type == "hysteria2") alt = "ports";
    if (alt.empty()) return false;
    const ConfigValue* v = get(node, alt);
    if (isNone(v) || isBlankText(textForm(*v))) return false;
  } else {
    const auto p = parseDecimal(textForm(*port));
    if (!p || !inPortRange(*p)) return false;
  }
  // strictType narrows the choice to the common types; without it, the type must still be one that
  // validateProxyNode knows.
  if (strictType && (!type || !isCommonNodeType(*type))) return false;
  if (type && missingRequiredField(node, *type)) return false;
  return !validateProxyNode(node).has_value();
}

}  // namespace vusk
