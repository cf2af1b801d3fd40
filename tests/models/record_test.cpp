#include "models/record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <unordered_set>

#include "models/app_state.h"
#include "models/enums.h"
#include "models/generic.h"
#include "models/profile.h"
#include "models/screen_state.h"

namespace vusk {
namespace {
VUSK_RECORD_OPERATORS;

struct Sample {
  std::string id;
  std::optional<std::string> label;
  double real = 0;
  std::int64_t count = 3;
  std::vector<std::string> list;
  TextMap<std::string> map;
  std::set<std::string> set;
  Mode mode = Mode::rule;
  std::optional<std::string> secret;
  std::string url;
  Json any;
  static constexpr std::string_view kName = "Sample";
  static constexpr auto fields() {
    return std::tuple{field("id", &Sample::id, kRequired),
                      field("label", &Sample::label),
                      field("real", &Sample::real),
                      field("count", &Sample::count),
                      field("list", &Sample::list),
                      field("map", &Sample::map),
                      field("set", &Sample::set),
                      field("mode", &Sample::mode),
                      field("secret", &Sample::secret, kSecret),
                      field("url", &Sample::url, kMaskUrl),
                      field("any", &Sample::any)};
  }
};

// Same fields, another type.
struct OtherSample {
  std::string id;
  static constexpr std::string_view kName = "OtherSample";
  static constexpr auto fields() { return std::tuple{field("id", &OtherSample::id)}; }
};

TEST(RecordEquality, RealsNaNAndNegativeZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Sample a{.id = "x", .real = nan};
  Sample b{.id = "x", .real = nan};
  EXPECT_EQ(a, b);  // the identical NaN matches
  EXPECT_EQ(std::hash<Sample>{}(a), std::hash<Sample>{}(b));
  Sample z{.id = "x", .real = 0.0};
  Sample nz{.id = "x", .real = -0.0};
  EXPECT_EQ(z, nz);
  EXPECT_EQ(std::hash<Sample>{}(z), std::hash<Sample>{}(nz));
  EXPECT_NE(z, a);
}

TEST(RecordEquality, CollectionsDeepRuleTable) {
  struct Case {
    const char* name;
    Sample a;
    Sample b;
    bool equal;
  };
  TextMap<std::string> ab{{"a", "1"}, {"b", "2"}};
  TextMap<std::string> ba{{"b", "2"}, {"a", "1"}};
  const std::vector<Case> cases = {
      {"list order counts", Sample{.id = "x", .list = {"a", "b"}},
       Sample{.id = "x", .list = {"b", "a"}}, false},
      {"equal lists", Sample{.id = "x", .list = {"a", "b"}}, Sample{.id = "x", .list = {"a", "b"}},
       true},
      {"map order ignored", Sample{.id = "x", .map = ab}, Sample{.id = "x", .map = ba}, true},
      {"map value differs", Sample{.id = "x", .map = ab},
       Sample{.id = "x", .map = TextMap<std::string>{{"a", "1"}, {"b", "3"}}}, false},
      {"set order ignored", Sample{.id = "x", .set = {"a", "b"}},
       Sample{.id = "x", .set = {"b", "a"}}, true},
      {"free-form object order ignored",
       Sample{.id = "x", .any = Json::parse(R"({"a":1,"b":[1,2]})")},
       Sample{.id = "x", .any = Json::parse(R"({"b":[1,2],"a":1})")}, true},
      {"free-form list order counts", Sample{.id = "x", .any = Json::parse("[1,2]")},
       Sample{.id = "x", .any = Json::parse("[2,1]")}, false},
      {"free-form int equals real of same value", Sample{.id = "x", .any = 1},
       Sample{.id = "x", .any = 1.0}, true},
      {"every field takes part", Sample{.id = "x", .count = 3}, Sample{.id = "x", .count = 4},
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    if (c.equal) {
      EXPECT_EQ(std::hash<Sample>{}(c.a), std::hash<Sample>{}(c.b)) << c.name;
    }
  }
}

TEST(RecordEquality, ListEqualsAViewOfAnEqualList) {
  const std::vector<std::string> list = {"a", "b"};
  const std::span<const std::string> view(list);
  EXPECT_TRUE(deepEqual(list, view));
  EXPECT_EQ(deepHash(list), deepHash(view));
  const std::vector<std::string> other = {"a", "c"};
  EXPECT_FALSE(deepEqual(other, view));
}

TEST(RecordEquality, RuntimeTypeAndTypeArgumentsTakePart) {
  const VM2<std::int64_t, std::string> typed{1, "a"};
  const VM2<Json, Json> loose{1, "a"};
  EXPECT_FALSE(valueEquals(typed, loose));
  EXPECT_TRUE(valueEquals(typed, VM2<std::int64_t, std::string>{1, "a"}));
  EXPECT_NE(deepHash(typed), deepHash(loose));
  EXPECT_FALSE(valueEquals(Sample{.id = "x"}, OtherSample{.id = "x"}));
  EXPECT_EQ(toString(OtherSample{.id = "x"}), "OtherSample(id: x)");
  EXPECT_EQ(toString(typed), "VM2<int, String>(a: 1, b: a)");
  EXPECT_EQ(toString(loose), "VM2<dynamic, dynamic>(a: 1, b: a)");
  EXPECT_EQ(toString(VM3<bool, double, std::string>{true, 1.5, "c"}),
            "VM3<bool, double, String>(a: true, b: 1.5, c: c)");
  EXPECT_EQ(toString(Result<std::int64_t>{7, ResultType::error, "m"}),
            "Result<int>(data: 7, type: ResultType.error, message: m)");
}

TEST(RecordEquality, EqualRecordsWorkAsHashKeys) {
  std::unordered_set<Sample> set;
  set.insert(Sample{.id = "x", .map = {{"a", "1"}, {"b", "2"}}});
  EXPECT_TRUE(set.contains(Sample{.id = "x", .map = {{"b", "2"}, {"a", "1"}}}));
  EXPECT_FALSE(set.contains(Sample{.id = "y"}));
}

TEST(RecordCopyWith, TriStateAndNested) {
  const Sample src{.id = "x", .label = "l", .count = 1};
  EXPECT_EQ(copyWith(src), src);
  const auto cleared = copyWith(src, clear(&Sample::label));
  EXPECT_FALSE(cleared.label.has_value());
  EXPECT_EQ(cleared.count, 1);
  const auto kept = copyWith(src, set(&Sample::label, std::optional<std::string>{"m"}),
                             set(&Sample::id, std::optional<std::string>{}));
  EXPECT_EQ(kept.label, "m");
  EXPECT_EQ(kept.id, "x");  // a required field is never set to nothing
  EXPECT_EQ(copyWith(src, set(&Sample::id, std::nullopt)).id, "x");
  EXPECT_EQ(copyWith(src, set(&Sample::label, std::nullopt)).label, std::nullopt);
  // Nested step: rebuilds the outer record with only the nested field changed.
  const Profile p{.id = "p", .autoUpdateDuration = std::chrono::hours(1)};
  const auto q = copyWith(
      p, edit(&Profile::overrideData, set(&OverrideData::enable, true),
              edit(&OverrideData::rule, set(&OverrideRule::type, OverrideRuleType::override))));
  EXPECT_TRUE(q.overrideData.enable);
  EXPECT_EQ(q.overrideData.rule.type, OverrideRuleType::override);
  EXPECT_EQ(q.id, "p");
  // An optional nested field that holds nothing is left as it is.
  const auto r = copyWith(p, edit(&Profile::subscriptionInfo, set(&SubscriptionInfo::total, 5)));
  EXPECT_FALSE(r.subscriptionInfo.has_value());
}

TEST(RecordText, FormAndMasks) {
  const Sample s{.id = "x",
                 .list = {"a"},
                 .map = {{"k", "v"}},
                 .mode = Mode::global,
                 .secret = "hunter2",
                 .url = "https://sub.example.net/api/v1/client/subscribe?token=abcdef0123456789"};
  const auto text = toString(s);
  EXPECT_EQ(text,
            "Sample(id: x, label: null, real: 0.0, count: 3, list: [a], map: {k: v}, set: {}, "
            "mode: Mode.global, secret: <set>, url: https://sub***net/***, any: null)");
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_EQ(text.find("abcdef"), std::string::npos);
  EXPECT_NE(toString(Sample{.id = "y"}).find("secret: null"), std::string::npos);
}

TEST(RecordText, MaskUrlForText) {
  EXPECT_EQ(maskUrlForText(""), "");
  EXPECT_EQ(maskUrlForText("https://1.2.3.4:8443/x?token=abc"), "https://1.***.***.4:8443/***");
  EXPECT_EQ(maskUrlForText("http://a.io"), "http://a***");
  EXPECT_EQ(maskUrlForText("https://user:pass@host.example.org/path"), "https://hos***org/***");
  EXPECT_EQ(maskUrlForText("not a url with a secret"), "<set>");
}

TEST(RecordJson, StrictReadingAndKeyOrder) {
  const Sample s{.id = "x", .label = "l", .real = 2.0, .count = 4, .any = Json::parse("[1,2.5]")};
  const Json j = toJson(s);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "real", "count", "list", "map", "set",
                                            "mode", "secret", "url", "any"}));
  EXPECT_TRUE(j["real"].is_number_float());
  EXPECT_TRUE(j["count"].is_number_integer());
  EXPECT_EQ(fromJson<Sample>(j), s);
  EXPECT_EQ(fromJson<Sample>(Json::parse(j.dump())), s);

  struct Bad {
    const char* json;
    const char* path;
  };
  const std::vector<Bad> bad = {
      {R"({})", "id"},
      {R"({"id": 1})", "id"},
      {R"({"id": "x", "count": "3"})", "count"},
      {R"({"id": "x", "list": {"a": 1}})", "list"},
      {R"({"id": "x", "list": ["a", 2]})", "list[1]"},
      {R"({"id": "x", "mode": "Rule"})", "mode"},
      {R"({"id": "x", "map": {"a": 1}})", "map.a"},
  };
  for (const auto& b : bad) {
    try {
      (void)fromJson<Sample>(Json::parse(b.json));
      ADD_FAILURE() << b.json;
    } catch (const JsonReadError& e) {
      EXPECT_EQ(e.path(), b.path) << b.json << " -> " << e.what();
    }
  }
  // Numbers of either kind convert to the field's kind; fractions are cut toward zero.
  const auto n = fromJson<Sample>(Json::parse(R"({"id": "x", "count": -7.9, "real": 3})"));
  EXPECT_EQ(n.count, -7);
  EXPECT_EQ(n.real, 3.0);
  // An unknown enumeration text names the value and the supported ones.
  try {
    (void)fromJson<Sample>(Json::parse(R"({"id": "x", "mode": "strict"})"));
    FAIL();
  } catch (const JsonReadError& e) {
    EXPECT_NE(std::string(e.what()).find("\"strict\""), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("\"rule\", \"global\", \"direct\""), std::string::npos);
  }
}

TEST(Enumerations, TextsAndNames) {
  EXPECT_EQ(toString(DnsMode::fakeIp), "DnsMode.fakeIp");
  EXPECT_EQ(enumJsonText(DnsMode::fakeIp), "fake-ip");
  EXPECT_EQ(enumJsonText(ExternalControllerStatus::close), "");
  EXPECT_EQ(enumFromJsonText<ExternalControllerStatus>(""), ExternalControllerStatus::close);
  EXPECT_EQ(enumFromJsonText<ExternalControllerStatus>("127.0.0.1:9090"),
            ExternalControllerStatus::open);
  EXPECT_EQ(quicBlockModeFromStored("nope"), QuicBlockMode::block);
  EXPECT_EQ(quicBlockModeFromStored(std::nullopt), QuicBlockMode::block);
  EXPECT_EQ(quicBlockModeFromStored("allow"), QuicBlockMode::allow);
  EXPECT_EQ(dnsUpstreamModeFromStored("x"), DnsUpstreamMode::auto_);
  EXPECT_EQ(enumName(DnsUpstreamMode::auto_), "auto");
  EXPECT_EQ(enumName(ChipType::delete_), "delete");
  EXPECT_EQ(ruleActionFromLine("DOMAIN-SUFFIX"), RuleAction::DOMAIN_SUFFIX);
  EXPECT_EQ(ruleActionFromLine("SUB-RULE"), RuleAction::SUB_RULE);
  EXPECT_EQ(ruleActionFromLine("FOO"), RuleAction::DOMAIN);
  EXPECT_EQ(enumCount<RuleAction>(), 33u);
  EXPECT_EQ(groupTypeFileName(GroupType::URLTest), "url-test");
  EXPECT_EQ(enumJsonText(GroupType::URLTest), "URLTest");
  EXPECT_EQ(groupTypeFromFileName("URLTest"), std::nullopt);
  EXPECT_EQ(enumJsonText(DialReason::dnsResolveFailed), "dns_resolve_failed");
  EXPECT_EQ(orderStatusFromNumber(3), OrderStatus::completed);
  EXPECT_EQ(orderStatusFromNumber(99), OrderStatus::pending);
  EXPECT_EQ(enumTextForm(LogLevel::warning), "LogLevel.warning");
  EXPECT_EQ(enumFromJsonText<LogLevel>("app"), LogLevel::app);
}

TEST(ScreenState, CallbacksCompareByIdentity) {
  struct Owner {
    void search(const std::string&) {}
    void other(const std::string&) {}
  } owner;
  const auto cb = Callback<void(const std::string&)>::bind(&owner, &Owner::search);
  const AppBarSearchState a{cb, true};
  const AppBarSearchState b{Callback<void(const std::string&)>::bind(&owner, &Owner::search), true};
  const AppBarSearchState c{Callback<void(const std::string&)>::bind(&owner, &Owner::other), true};
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<AppBarSearchState>{}(a), std::hash<AppBarSearchState>{}(b));
  EXPECT_NE(a, c);
  const Callback<void(const std::string&)> lambda([](const std::string&) {});
  EXPECT_EQ((AppBarSearchState{lambda, false}), (AppBarSearchState{lambda, false}));
  EXPECT_NE(
      (AppBarSearchState{lambda, false}),
      (AppBarSearchState{Callback<void(const std::string&)>([](const std::string&) {}), false}));
}

TEST(ScreenState, TrayStateDiffersOnSelection) {
  const TrayState a{.groups = {Group{.type = GroupType::Selector, .name = "G"}},
                    .selectedMap = {{"G", "n1"}}};
  TrayState b = a;
  EXPECT_EQ(a, b);
  b = copyWith(a, set(&TrayState::selectedMap, TextMap<std::string>{{"G", "n2"}}));
  EXPECT_NE(a, b);
  EXPECT_EQ(toString(PlanListLoadState{}).rfind("PlanListLoadState(isLoading: false", 0), 0u);
}

}  // namespace
}  // namespace vusk
