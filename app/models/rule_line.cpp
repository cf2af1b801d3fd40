#include "models/rule_line.h"

#include <QRandomGenerator>
#include <array>
#include <vector>

namespace vusk {

namespace {

constexpr const char* kSrcToken = "src";
constexpr const char* kNoResolveToken = "no-resolve";

std::vector<std::string> splitAtCommas(const std::string& line) {
  std::vector<std::string> out;
  std::string::size_type start = 0;
  while (true) {
    const auto comma = line.find(',', start);
    if (comma == std::string::npos) {
      out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace

bool ruleTypeSupportsNoResolve(RuleAction action) {
  switch (action) {
    case RuleAction::GEOIP:
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::RULE_SET:
      return true;
    default:
      return false;
  }
}

ParsedRule parseRuleLine(const std::string& line) {
  std::vector<std::string> tokens = splitAtCommas(line);
  ParsedRule out;
  for (const auto& t : tokens) {
    if (t == kSrcToken) out.src = true;
    if (t == kNoResolveToken) out.noResolve = true;
  }
  std::erase_if(tokens, [](const std::string& t) { return t == kSrcToken || t == kNoResolveToken; });
  if (tokens.empty()) return out;

  out.ruleAction = ruleActionFromLine(tokens.front());
  const std::string& last = tokens.back();
  if (out.ruleAction == RuleAction::SUB_RULE)
    out.subRule = last;
  else
    out.ruleTarget = last;

  std::string middle;
  for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
    if (i > 1) middle += ',';
    middle += tokens[i];
  }
  if (out.ruleAction == RuleAction::RULE_SET)
    out.ruleProvider = std::move(middle);
  else
    out.content = std::move(middle);
  return out;
}

std::string formatRuleLine(const ParsedRule& rule) {
  const RuleAction type = rule.ruleAction;
  std::string out(enumJsonText(type));
  out += ',';
  out += (type == RuleAction::RULE_SET ? rule.ruleProvider : rule.content).value_or(std::string());
  out += ',';
  out += (type == RuleAction::SUB_RULE ? rule.subRule : rule.ruleTarget).value_or(std::string());
  if (ruleTypeSupportsNoResolve(type)) {
    if (rule.src) out += std::string(",") + kSrcToken;
    if (rule.noResolve) out += std::string(",") + kNoResolveToken;
  }
  return out;
}

std::string newUuidV4() {
  std::array<unsigned char, 16> bytes{};
  for (auto& b : bytes) b = static_cast<unsigned char>(QRandomGenerator::global()->bounded(256));
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

Rule ruleFromText(const std::string& line) { return Rule{newUuidV4(), line}; }

}  // namespace vusk
