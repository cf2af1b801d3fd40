// The two readings of a plan's content (the feature list as HTML, the label badge) and the plan
// record built from the panel's plan with them.

#include "models/plan_content.h"

#include <gtest/gtest.h>

#include "models/domain_entities.h"

namespace vusk {
namespace {

const std::string kOn =
    "<div style=\"margin:5px 0\"><span style=\"color:#22c55e\">\u2713</span>&nbsp;";
const std::string kOnEnd = "</div>";
const std::string kOff = "<div style=\"margin:5px 0;color:#8a93a8\"><span>\u2715</span>&nbsp;<s>";
const std::string kOffEnd = "</s></div>";
const std::string kWrap = "<div style=\"text-align:left;line-height:1.4\">";

std::string on(const std::string& f) { return kOn + f + kOnEnd; }
std::string off(const std::string& f) { return kOff + f + kOffEnd; }
std::string wrapped(const std::string& lines) { return kWrap + lines + "</div>"; }

TextMap<Json> label(const std::string& text, const std::string& color, const std::string& bg) {
  return TextMap<Json>{{"label", Json{{"text", text}, {"textColor", color}, {"background", bg}}}};
}

// The map as a JSON object, for comparing and printing.
Json asJson(const TextMap<Json>& m) {
  Json j = Json::object();
  for (const auto& [k, v] : m) j[k] = v;
  return j;
}

struct Case {
  const char* name;
  std::optional<std::string> content;
  std::optional<std::string> html;
  TextMap<Json> badge;
};

TEST(PlanContent, FeatureHtmlAndLabelOfEachContentForm) {
  const std::string html = "<p>Fast <b>nodes</b></p>";
  const std::string object = R"({"feature":"x","support":true})";
  const std::vector<Case> cases = {
      {"two features and a label",
       R"([{"feature":" Unlimited devices ","support":true},{"feature":"Streaming","support":0},)"
       R"({"label":{"text":"Hot","textColor":"#000000","background":"#ffcc00"}}])",
       wrapped(on("Unlimited devices") + off("Streaming")), label("Hot", "#000000", "#ffcc00")},
      {"plain html passes through", html, html, {}},
      {"a json object passes through", object, object, {}},
      {"blank content", std::string("  \n "), std::nullopt, {}},
      {"absent content", std::nullopt, std::nullopt, {}},
      {"support marks",
       R"([{"feature":"a","support":"1"},{"feature":"b","support":"true"},)"
       R"({"feature":"c","support":1.0},{"feature":"d","support":"0"},{"feature":"e"}])",
       wrapped(on("a") + off("b") + on("c") + off("d") + off("e")),
       {}},
      {"a label alone, blanks around its word and no colours", R"([{"label":{"text":"  Sale  "}}])",
       std::nullopt, label("Sale", "#ffffff", "#e8542f")},
      {"the first label with a text wins",
       R"([{"label":{"text":"  "}},{"label":"not an object"},{"label":{"text":"Best"}},)"
       R"({"label":{"text":"Later"}}])",
       std::nullopt, label("Best", "#ffffff", "#e8542f")},
      {"empty features and non-objects make no line",
       R"([1,"x",{"feature":"   ","support":true},{"support":true}])",
       std::nullopt,
       {}},
      {"an empty list", "[]", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(planFeaturesToHtml(c.content), c.html) << c.name;
    EXPECT_EQ(asJson(parsePlanLabel(c.content)), asJson(c.badge)) << c.name;
  }
}

TEST(PlanContent, TwoFeaturesGiveThisExactHtml) {
  const std::string content =
      R"([{"feature":"Fast","support":true},{"feature":"Slow","support":0}])";
  EXPECT_EQ(
      planFeaturesToHtml(content),
      "<div style=\"text-align:left;line-height:1.4\">"
      "<div style=\"margin:5px 0\"><span style=\"color:#22c55e\">\u2713</span>&nbsp;Fast</div>"
      "<div style=\"margin:5px 0;color:#8a93a8\"><span>\u2715</span>&nbsp;<s>Slow</s></div>"
      "</div>");
  EXPECT_TRUE(parsePlanLabel(content).empty());
}

TEST(PlanContent, AFieldOfTheWrongKindGivesUpItsReading) {
  // A feature that is not a text: the content comes back as it was.
  const std::string badFeature = R"([{"feature":"a","support":true},{"feature":5}])";
  EXPECT_EQ(planFeaturesToHtml(badFeature), badFeature);
  // A label text or colour that is not a text: no label at all, even when a later one is good.
  EXPECT_TRUE(parsePlanLabel(R"([{"label":{"text":7}},{"label":{"text":"ok"}}])").empty());
  EXPECT_TRUE(parsePlanLabel(R"([{"label":{"text":"a","textColor":1}}])").empty());
  EXPECT_TRUE(parsePlanLabel(R"([{"label":{"text":"a","background":[]}}])").empty());
  // A colour of the wrong kind on a label that is skipped for its empty text does not count.
  EXPECT_EQ(
      asJson(parsePlanLabel(R"([{"label":{"text":"","textColor":1}},{"label":{"text":"b"}}])")),
      asJson(label("b", "#ffffff", "#e8542f")));
}

TEST(PlanContent, PlanRecordFromThePanelPlan) {
  const Json panelPlan = {
      {"id", 7},
      {"group_id", 2},
      {"transfer_enable", 100.9},
      {"name", "Pro"},
      {"show", 1},
      {"renew", 0},
      {"sort", 3},
      {"content",
       R"([{"feature":"Fast","support":true},{"label":{"text":"New","background":"#111111"}}])"},
      {"month_price", 1500},
      {"reset_price", 500},
      {"created_at", 1700000000},
  };
  const panel::PlanModel model =
      toPlanModel(panel::planFromJson(panelPlan), panel::Flavour::xboard);
  const DomainPlan plan = domainPlanFromModel(model);
  EXPECT_EQ(plan.id, 7);
  EXPECT_EQ(plan.groupId, 2);
  EXPECT_EQ(plan.transferQuota, 100);
  EXPECT_TRUE(plan.isVisible);
  EXPECT_FALSE(plan.renewable);
  EXPECT_EQ(plan.sort, 3);
  EXPECT_TRUE(plan.tags.empty());
  EXPECT_EQ(plan.description, wrapped(on("Fast")));
  EXPECT_EQ(asJson(plan.metadata), asJson(label("New", "#ffffff", "#111111")));
  EXPECT_EQ(plan.monthlyPrice, model.monthPrice);
  EXPECT_EQ(plan.resetPrice, model.resetPrice);
  EXPECT_FALSE(plan.yearlyPrice.has_value());
  EXPECT_EQ(plan.createdAt, QDateTime::fromSecsSinceEpoch(1700000000));
  EXPECT_FALSE(plan.updatedAt.has_value());

  const Json j = domainPlanToJson(plan);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(
      keys,
      (std::vector<std::string>{
          "id",          "name",         "groupId",        "transferQuota",  "description",
          "tags",        "speedLimit",   "deviceLimit",    "isVisible",      "renewable",
          "sort",        "onetimePrice", "monthlyPrice",   "quarterlyPrice", "halfYearlyPrice",
          "yearlyPrice", "twoYearPrice", "threeYearPrice", "resetPrice",     "createdAt",
          "updatedAt",   "metadata"}));
  EXPECT_TRUE(j["updatedAt"].is_null());
  EXPECT_TRUE(j["onetimePrice"].is_null());
  EXPECT_EQ(QDateTime::fromString(QString::fromStdString(j["createdAt"].get<std::string>()),
                                  Qt::ISODateWithMs),
            *plan.createdAt);
  EXPECT_EQ(fromJson<DomainPlan>(j), plan);

  panel::PlanModel blank = model;
  blank.content = "   ";
  EXPECT_TRUE(domainPlanToJson(domainPlanFromModel(blank))["description"].is_null());
}

}  // namespace
}  // namespace vusk
