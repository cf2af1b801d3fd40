#include "core_config/yaml_reader.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <charconv>
#include <cmath>
#include <exception>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <streambuf>
#include <unordered_map>
#include <utility>
#include <vector>

#include <qcoro/qcorofuture.h>

#include "foundation/free_heap.h"

namespace vusk {

namespace {

constexpr std::string_view kTagPrefix = "tag:yaml.org,2002:";

bool allDigits(std::string_view s, int base) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok =
        base == 8    ? (c >= '0' && c <= '7')
        : base == 10 ? (c >= '0' && c <= '9')
                     : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (!ok) return false;
  }
  return true;
}

// An integer of the core schema; an out-of-range one stays a text (no silent rounding).
std::optional<ConfigValue> readInteger(std::string_view text) {
  std::string_view digits = text;
  int base = 10;
  bool negative = false;
  if (digits.starts_with("0x")) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.starts_with("0o")) {
    base = 8;
    digits.remove_prefix(2);
  } else if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (!allDigits(digits, base)) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || end != digits.data() + digits.size())
    return ConfigValue(std::string(text));
  if (negative) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    if (magnitude > limit) return ConfigValue(std::string(text));
    if (magnitude == limit) return ConfigValue(std::numeric_limits<std::int64_t>::min());
    return ConfigValue(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return ConfigValue(static_cast<std::int64_t>(magnitude));
  return ConfigValue(magnitude);
}

// [-+]? ( \.[0-9]+ | [0-9]+ ( \.[0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool isCoreFloat(std::string_view s) {
  std::size_t i = 0;
  auto digitsFrom = [&](std::size_t& at) {
    const std::size_t start = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    return at - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digitsFrom(i) == 0) return false;
  } else {
    if (digitsFrom(i) == 0) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      digitsFrom(i);
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digitsFrom(i) == 0) return false;
  }
  return i == s.size();
}

// For a real of the form above that lies outside the double range: whether it is too small (its
// first significant digit stands below the units place) rather than too large.
bool belowDoubleRange(std::string_view s) {
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  const std::size_t intStart = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  // The power of ten of the first significant digit, before the exponent.
  long long lead = 0;
  bool significant = false;
  for (std::size_t k = intStart; k < i && !significant; ++k)
    if (s[k] != '0') {
      lead = static_cast<long long>(i - k) - 1;
      significant = true;
    }
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (long long place = -1; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, --place)
      if (!significant && s[i] != '0') {
        lead = place;
        significant = true;
      }
  }
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Saturates far beyond any double's exponent.
    for (; i < s.size(); ++i)
      exponent = exponent > 100'000'000 ? 1'000'000'000 : exponent * 10 + (s[i] - '0');
    if (negative) exponent = -exponent;
  }
  return lead + exponent < 0;
}

std::optional<ConfigValue> readFloat(std::string_view s) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body == ".inf" || body == ".Inf" || body == ".INF")
    return ConfigValue(negative ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity());
  if (s == ".nan" || s == ".NaN" || s == ".NAN")
    return ConfigValue(std::numeric_limits<double>::quiet_NaN());
  if (!isCoreFloat(s)) return std::nullopt;
  // from_chars does not take a leading "+".
  std::string_view digits = s.starts_with('+') ? s.substr(1) : s;
  double d = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
  // Beyond the double range a real reads as the nearest double, as a JSON reader takes it: an
  // infinity when too large, a zero of its sign when too small.
  if (ec == std::errc::result_out_of_range) {
    if (belowDoubleRange(s)) return ConfigValue(negative ? -0.0 : 0.0);
    return ConfigValue(negative ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity());
  }
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return ConfigValue(d);
}

std::optional<ConfigValue> readBool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return ConfigValue(true);
  if (s == "false" || s == "False" || s == "FALSE") return ConfigValue(false);
  return std::nullopt;
}

bool isNullText(std::string_view s) {
  return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

ConfigValue scalarValue(const std::string& tag, const std::string& text) {
  if (tag == "?") return resolvePlainScalar(text);
  if (tag.starts_with(kTagPrefix)) {
    const std::string_view kind = std::string_view(tag).substr(kTagPrefix.size());
    if (kind == "int")
      if (auto v = readInteger(text)) return *v;
    if (kind == "float") {
      if (auto v = readFloat(text)) return *v;
      if (auto v = readInteger(text); v && v->is_number()) return ConfigValue(v->get<double>());
    }
    if (kind == "bool")
      if (auto v = readBool(text)) return *v;
    if (kind == "null" && isNullText(text)) return ConfigValue(nullptr);
  }
  // Quoted and block scalars ("!"), !!str and tags of the document's own: texts.
  return ConfigValue(text);
}

// The text's bytes as a stream, without a copy of them.
class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(std::string_view text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// Builds the value tree straight from the parser's events: no document tree of the parser's
// own stands beside the result (for a large subscription that tree is several times the size
// of the values and costs as much to build and free as the scan itself).
//
// Aliases are expanded (an anchor's value is kept once it is complete and copied where it is
// named), counted against the limits before the copy is made; an alias inside the node it names
// is refused. Mapping keys become texts; the merge key "<<" is applied when its mapping ends.
class TreeBuilder : public YAML::EventHandler {
 public:
  explicit TreeBuilder(const YamlReadLimits& limits) : limits_(limits) {}

  bool hasRoot() const { return root_.has_value(); }
  YAML::NodeType::value rootType() const { return rootType_; }
  ConfigValue takeRoot() { return std::move(*root_); }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    begin(mark);
    complete(Built{ConfigValue(nullptr), 0, 1, false}, anchor, YAML::NodeType::Null);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    const std::size_t depth = stack_.size();
    if (anchor >= anchors_.size() || !anchors_[anchor])
      throw YamlParseError(where(mark) + "an alias names the node that holds it");
    const Anchored& a = *anchors_[anchor];
    if (depth + a.built.height > limits_.maxDepth) throw tooDeep(mark);
    values_ += a.built.count;
    if (values_ > limits_.maxValues) throw tooMany(mark);
    complete(Built{a.built.value, a.built.height, a.built.count, a.built.mergeKey}, 0, a.type);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    begin(mark);
    const bool merge = tag == "?" && value == "<<";
    complete(Built{scalarValue(tag, value), 0, 1, merge}, anchor, YAML::NodeType::Scalar);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(mark, anchor, false);
  }
  void OnSequenceEnd() override { close(YAML::NodeType::Sequence); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(mark, anchor, true);
  }
  void OnMapEnd() override { close(YAML::NodeType::Map); }

 private:
  struct Built {
    ConfigValue value;
    std::size_t height = 0;  // levels below the value
    std::size_t count = 1;   // values it holds, itself included
    bool mergeKey = false;   // the plain scalar "<<"
  };
  struct Anchored {
    Built built;
    YAML::NodeType::value type;
  };
  static constexpr std::size_t kIndexFrom = 16;

  struct Frame {
    bool isMap = false;
    ConfigValue value;
    YAML::anchor_t anchor = 0;
    std::size_t height = 0;
    std::size_t countBefore = 0;
    // A mapping's state: the key waiting for its value, the merge source, the key index.
    std::optional<std::string> key;
    bool keyIsMerge = false;
    std::optional<ConfigValue> merge;
    std::unordered_map<std::string, std::size_t> index;
  };

  // A node starts at the current depth: the limits are checked before anything is built.
  void begin(const YAML::Mark& mark) {
    if (stack_.size() > limits_.maxDepth) throw tooDeep(mark);
    if (++values_ > limits_.maxValues) throw tooMany(mark);
  }

  void open(const YAML::Mark& mark, YAML::anchor_t anchor, bool isMap) {
    const std::size_t before = values_;
    begin(mark);
    Frame f;
    f.isMap = isMap;
    f.value = isMap ? ConfigValue::object() : ConfigValue::array();
    f.anchor = anchor;
    f.countBefore = before;
    if (anchor != 0) reserveAnchor(anchor);
    stack_.push_back(std::move(f));
  }

  void close(YAML::NodeType::value type) {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    if (f.isMap && f.merge) applyMerge(f);
    Built built{std::move(f.value), f.height, values_ - f.countBefore, false};
    complete(std::move(built), f.anchor, type);
  }

  void reserveAnchor(YAML::anchor_t anchor) {
    if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
    anchors_[anchor].reset();
  }

  // A finished value goes to its anchor (a copy) and to the node that holds it.
  void complete(Built built, YAML::anchor_t anchor, YAML::NodeType::value type) {
    if (anchor != 0) {
      reserveAnchor(anchor);
      anchors_[anchor] = Anchored{built, type};
    }
    if (stack_.empty()) {
      rootType_ = type;
      root_ = std::move(built.value);
      return;
    }
    Frame& parent = stack_.back();
    parent.height = std::max(parent.height, built.height + 1);
    if (!parent.isMap) {
      parent.value.get_ref<ConfigValue::array_t&>().push_back(std::move(built.value));
      return;
    }
    if (!parent.key) {
      parent.keyIsMerge = built.mergeKey;
      parent.key = parent.keyIsMerge ? std::string("<<") : cfg::textForm(built.value);
      return;
    }
    if (parent.keyIsMerge) {
      // A later "<<" in the same mapping replaces an earlier one.
      parent.merge = std::move(built.value);
    } else {
      put(parent, std::move(*parent.key), std::move(built.value), true);
    }
    parent.key.reset();
  }

  // The ordered map looks keys up one by one; a mapping of more than a few keys ("hosts",
  // policies) keeps an index of its own so that reading stays linear. A repeated key keeps its
  // first place and takes the later value.
  static void put(Frame& f, std::string key, ConfigValue value, bool replace) {
    auto& entries = static_cast<std::vector<std::pair<const std::string, ConfigValue>>&>(
        f.value.get_ref<ConfigValue::object_t&>());
    std::optional<std::size_t> at;
    if (entries.size() < kIndexFrom) {
      for (std::size_t i = 0; i < entries.size() && !at; ++i)
        if (entries[i].first == key) at = i;
    } else {
      if (f.index.empty())
        for (std::size_t i = 0; i < entries.size(); ++i) f.index.try_emplace(entries[i].first, i);
      auto [it, added] = f.index.try_emplace(key, entries.size());
      if (!added) at = it->second;
    }
    if (!at)
      entries.emplace_back(std::move(key), std::move(value));
    else if (replace)
      entries[*at].second = std::move(value);
  }

  // The mapping's own keys win wherever "<<" stands; among the merge sources (one mapping or a
  // sequence of them) an earlier source wins over a later one.
  static void applyMerge(Frame& f) {
    auto addSource = [&](const ConfigValue& source) {
      if (!source.is_object()) return;
      for (auto it = source.begin(); it != source.end(); ++it) put(f, it.key(), it.value(), false);
    };
    if (f.merge->is_array()) {
      for (const auto& item : *f.merge) addSource(item);
    } else {
      addSource(*f.merge);
    }
  }

  static std::string where(const YAML::Mark& mark) {
    if (mark.is_null()) return "";
    return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1) +
           ": ";
  }
  YamlParseError tooDeep(const YAML::Mark& mark) const {
    return YamlParseError(where(mark) + "nesting deeper than " + std::to_string(limits_.maxDepth) +
                          " levels");
  }
  YamlParseError tooMany(const YAML::Mark& mark) const {
    return YamlParseError(where(mark) + "document expands to more than " +
                          std::to_string(limits_.maxValues) + " values");
  }

  const YamlReadLimits& limits_;
  std::size_t values_ = 0;
  std::vector<Frame> stack_;
  std::vector<std::optional<Anchored>> anchors_;
  std::optional<ConfigValue> root_;
  YAML::NodeType::value rootType_ = YAML::NodeType::Null;
};

std::string documentTypeName(YAML::NodeType::value type) {
  switch (type) {
    case YAML::NodeType::Map:
      return "YamlMap";
    case YAML::NodeType::Sequence:
      return "YamlList";
    case YAML::NodeType::Scalar:
      return "YamlScalar";
    default:
      return "Null";
  }
}

// The first document of the text, read into the builder. Throws YamlParseError.
void readDocument(std::string_view text, TreeBuilder& builder) {
  TextBuffer buffer(text);
  std::istream in(&buffer);
  try {
    YAML::Parser parser(in);
    parser.HandleNextDocument(builder);
  } catch (const YAML::Exception& e) {
    throw YamlParseError(e.what());
  }
}

// Runs fn on the shared worker pool and completes on the awaiting thread's event loop. The
// result moves out to the caller: a future's result is a copy, and a large parsed document
// copied on the UI thread would cost as much as the parse and twice its memory.
template <class T, class F>
QCoro::Task<T> onWorker(F fn) {
  struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
  };
  auto outcome = std::make_shared<Outcome>();
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, outcome, fn = std::move(fn)]() mutable {
    try {
      outcome->value.emplace(fn());
    } catch (...) {
      outcome->error = std::current_exception();
    }
    // The parse's document tree is gone by now; its pages go back rather than stay in this
    // worker's arena beside what the UI thread builds from the result.
    releaseFreeHeap();
    promise->finish();
  });
  co_await future;
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(*outcome->value);
}

}  // namespace

ConfigValue resolvePlainScalar(std::string_view text) {
  if (isNullText(text)) return ConfigValue(nullptr);
  if (auto b = readBool(text)) return *b;
  if (auto i = readInteger(text)) return *i;
  if (auto f = readFloat(text)) return *f;
  return ConfigValue(std::string(text));
}

ConfigValue parseYamlText(std::string_view text, const YamlReadLimits& limits) {
  TreeBuilder builder(limits);
  readDocument(text, builder);
  return builder.hasRoot() ? builder.takeRoot() : ConfigValue(nullptr);
}

ParsedProfileYaml parseProfileYaml(std::string_view text, const YamlReadLimits& limits) {
  TreeBuilder builder(limits);
  readDocument(text, builder);
  if (!builder.hasRoot() || builder.rootType() != YAML::NodeType::Map)
    return {std::nullopt,
            documentTypeName(builder.hasRoot() ? builder.rootType() : YAML::NodeType::Null)};
  return {builder.takeRoot(), "YamlMap"};
}

// Not coroutines themselves: the text moves into the worker's function before any frame exists.
QCoro::Task<ParsedProfileYaml> parseProfileYamlTask(std::string text) {
  return onWorker<ParsedProfileYaml>([text = std::move(text)]() { return parseProfileYaml(text); });
}

bool isHiddenApiName(std::string_view name) {
  return name.starts_with("__vusk_api_") && name.ends_with("__");
}

bool isRealNodeEntry(const ConfigValue& entry) {
  if (!entry.is_object()) return false;
  const auto name = cfg::entryName(entry);
  return !name || !isHiddenApiName(*name);
}

bool configHasNodeEntries(const ConfigValue& doc) {
  if (!doc.is_object()) return false;
  if (const auto* providers = cfg::get(doc, "proxy-providers");
      cfg::isMap(providers) && !providers->empty())
    return true;
  if (const auto* proxies = cfg::get(doc, "proxies"); cfg::isList(proxies))
    for (const auto& p : *proxies)
      if (isRealNodeEntry(p)) return true;
  return false;
}

bool yamlHasNodes(std::string_view text) {
  try {
    return configHasNodeEntries(parseYamlText(text));
  } catch (const std::exception&) {
    return false;
  }
}

std::string configToJsonText(const ConfigValue& value, const LineLog& log, int indent) {
  try {
    return value.dump(indent, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::type_error&) {
    if (log) log("[setup] 配置里有非 UTF-8 文本,已替换为 U+FFFD 后写出");
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace vusk
