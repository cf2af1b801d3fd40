// The knowledge base reads: the panel code of the app's locale, the answer readers of both
// shapes, and the two holder families against the stand-in panel (the Simplified Chinese
// fallback of an empty list, one fetch per article, a broken answer).

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "docs_panel_rig.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "panel/account_holders.h"
#include "panel/board_sdk.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/knowledge_base.h"
#include "panel_api/user_centre/panel_holders.h"
#include "platform/credential_store.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api {
namespace {

using vusk::test::awaitTask;

TEST(KnowledgeLanguage, LocaleSettingsGiveThePanelCodes) {
  struct Case {
    const char* setting;
    QLocale system;
    const char* code;
  };
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  // A set locale wins over the system one: "ja" on an English (US) system stays "ja", with no
  // region added, while "zh" alone becomes "zh-CN". A script beats a region, so "zh_Hant_TW" gives
  // "zh-Hant". Retired codes turn into current ones: "iw" into "he", "DD" into "DE". An empty
  // setting falls through to the system locale.
  const std::vector<Case> cases = {
      {"en", english, "en"},
      {"zh_CN", english, "zh-CN"},
      {"zh", english, "zh-CN"},
      {"zh_TW", english, "zh-TW"},
      {"en-US", english, "en-US"},
      {"zh_Hant_TW", english, "zh-Hant"},
      {"ja", english, "ja"},
      {"ru", english, "ru"},
      {"iw_IL", english, "he-IL"},
      {"de_DD", english, "de-DE"},
      {"", QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::AnyTerritory),
       nullptr},  // checked below: the territory Qt picks decides
      {"", QLocale(QLocale::Japanese, QLocale::Japan), "ja-JP"},
  };
  for (const Case& c : cases) {
    // A null code marks the row that is checked after the loop. Comparing a std::string with a
    // null pointer is undefined, so the row has to be skipped.
    if (!c.code) continue;
    EXPECT_EQ(panelLanguageFor(QString::fromUtf8(c.setting), c.system).toStdString(), c.code)
        << c.setting;
  }
  // Traditional Chinese without a region: Qt fills in Taiwan, which gives the same code.
  EXPECT_EQ(panelLanguageFor(QString(), QLocale(QLocale::Chinese, QLocale::TraditionalHanScript,
                                                QLocale::AnyTerritory)),
            "zh-TW");
}

TEST(KnowledgeLanguage, TheAppSettingIsRead) {
  state::Container container;
  // The current settings are read, changed in one field and set back whole, so the other settings
  // keep their values.
  AppSettingProps props = container.read(holders::appSettingProvider);
  props.locale = "zh_CN";
  container.holder(holders::appSettingProvider).set(props);
  EXPECT_EQ(panelLanguageForLocale(container), "zh-CN");
}

TEST(KnowledgeAnswers, EmptinessRule) {
  struct Case {
    const char* answer;
    bool empty;
  };
  // Being empty is not the same as yielding no articles: "text" as data is not empty here, yet a
  // string as data parses to an empty list in the next test. One nested "data" level is looked
  // through, so {"data":{"data":[]}} is empty.
  const std::vector<Case> cases = {
      {"[]", true},
      {"{}", true},
      {R"({"data":null})", true},
      {R"({"data":[]})", true},
      {R"({"data":[{"id":1}]})", false},
      {R"({"data":{}})", false},  // a grouped object never counts as empty
      {R"({"data":{"A":[]}})", false},
      {R"({"data":{"data":[]}})", true},
      {R"({"data":{"data":[1]}})", false},
      {R"({"data":"text"})", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isEmptyKnowledgeAnswer(Json::parse(c.answer)), c.empty) << c.answer;
}

TEST(KnowledgeAnswers, ArticlesOfBothShapesAndTheirGroups) {
  // The name given to an article without a category is compared as the English "Other" below, so
  // the language is fixed first.
  test::useTestLanguage("en");
  // The group keys disagree with the articles' own categories on purpose of the checks: article 1
  // sits under "A" but says "B". The "skip" entry is no list and adds nothing, which leaves three
  // articles.
  const Json grouped = Json::parse(R"({"data":{
      "A":[{"id":1,"category":"B","title":"a1","updated_at":10}],
      "B":[{"id":2,"question":"b1?","answer":"yes","created_at":20},
           {"id":3,"title":"","question":"b2","body":"","content":"text","category":"A"}],
      "skip":"not a list"}})");
  const std::vector<KnowledgeArticle> list = parseKnowledgeList(grouped);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].title, "a1");
  EXPECT_EQ(list[0].updatedAt, 10);
  EXPECT_EQ(list[1].title, "b1?") << "question stands in for the title";
  EXPECT_EQ(list[1].body, "yes") << "answer stands in for the body";
  EXPECT_EQ(list[1].updatedAt, 20) << "created_at without updated_at";
  EXPECT_EQ(list[1].category, "Other");
  EXPECT_EQ(list[2].title, "b2");
  EXPECT_EQ(list[2].body, "text");

  // The groups follow each article's own category, in the order of first appearance.
  const KnowledgeGroups groups = groupArticlesByCategory(list);
  // The categories come in the order B, Other, A. Sorted names would give A, B, Other, so this
  // order can only come from the articles.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].first, "B");
  EXPECT_EQ(groups[1].first, "Other");
  EXPECT_EQ(groups[2].first, "A");

  // Entries that are not objects are dropped one by one: "x" and 3 go, and the article with id 7
  // stays.
  EXPECT_EQ(parseKnowledgeList(Json::parse(R"({"data":[{"id":7},"x",3]})")).size(), 1u);
  EXPECT_TRUE(parseKnowledgeList(Json::parse(R"({"data":"x"})")).empty());
  // With neither updated_at nor created_at the time is second 0 of the Unix epoch, not an invalid
  // date.
  EXPECT_EQ(articleUpdatedTime(parseKnowledgeArticle(Json::object())).toUTC(),
            QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

TEST(KnowledgeAnswers, BodyOfOneArticle) {
  struct Case {
    const char* answer;
    const char* body;
  };
  // An empty "body" counts as missing, so "content" is used. In a grouped object the search passes
  // over plain strings until it meets an article, and in a list the first article wins. Data
  // without an article gives an empty string, not an error.
  const std::vector<Case> cases = {
      {R"({"data":{"body":"","content":"from content"}})", "from content"},
      {R"({"data":{"body":"own"}})", "own"},
      {R"({"data":{"x":"y","G":["skip",{"answer":"inner"}]}})", "inner"},
      {R"({"data":[{"body":"first"},{"body":"second"}]})", "first"},
      {R"({"data":["x"]})", ""},
      {R"({"data":[]})", ""},
      {R"({"data":7})", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(extractArticleBody(Json::parse(c.answer)).toStdString(), c.body) << c.answer;
}

TEST_F(DocsPanelRig, AnEmptyEnglishListFallsBackToSimplifiedChinese) {
  auto watching =
      knowledgeListByLanguage.in(container, "en").listen([](const auto&, const auto&) {});
  const Json answer = awaitTask(state::readAsync(container, knowledgeListByLanguage, "en"));
  // One read under the key "en" costs two requests: the empty English answer, then the one for
  // zh-CN. The result is kept under "en".
  EXPECT_EQ(listRequests("en"), 1u);
  EXPECT_EQ(listRequests("zh-CN"), 1u);
  const auto articles = parseKnowledgeList(answer);
  ASSERT_EQ(articles.size(), 4u);
  const KnowledgeGroups groups = groupArticlesByCategory(articles);
  ASSERT_EQ(groups.size(), 2u);
  // The stand-in groups by category in the order of its keys.
  EXPECT_EQ(groups[0].first, "Clients");
  EXPECT_EQ(groups[1].first, "Getting started");
  // Three of the four articles are here, which leaves one for "Clients".
  EXPECT_EQ(groups[1].second.size(), 3u);
  EXPECT_TRUE(articles[0].body.isEmpty()) << "the list carries no bodies";

  // A second read is the kept answer; the same key shares it.
  awaitTask(state::readAsync(container, knowledgeListByLanguage, "en"));
  EXPECT_EQ(listRequests("en"), 1u);
}

TEST_F(DocsPanelRig, SimplifiedChineseInAnyCaseAsksOnce) {
  // The key goes out as it was written, so the request is counted under "ZH-cn". The check for
  // Simplified Chinese ignores case; otherwise this empty list would lead to a second request for
  // "zh-CN".
  panel.setKnowledgeEmpty("ZH-cn");
  const Json answer = awaitTask(state::readAsync(container, knowledgeListByLanguage, "ZH-cn"));
  EXPECT_TRUE(isEmptyKnowledgeAnswer(answer));
  EXPECT_EQ(listRequests("ZH-cn"), 1u);
  EXPECT_EQ(listRequests("zh-CN"), 0u) << "no fallback for Simplified Chinese";
}

TEST_F(DocsPanelRig, AnEmptyFallbackKeepsTheFirstAnswer) {
  // With the fallback list empty too, the read still completes with an answer, and zh-CN is asked
  // no more than once.
  panel.setKnowledgeEmpty("zh-CN");
  const Json answer = awaitTask(state::readAsync(container, knowledgeListByLanguage, "ja"));
  EXPECT_EQ(listRequests("zh-CN"), 1u);
  EXPECT_TRUE(parseKnowledgeList(answer).empty());
}

TEST_F(DocsPanelRig, OneArticleByIdAndItsMissingBody) {
  // Article 902 is read twice below and is watched from the start. The total of two requests is
  // therefore one for 903 and one for 902.
  auto keep = knowledgeArticleById.in(container, 902).listen([](const auto&, const auto&) {});
  const Json full = awaitTask(state::readAsync(container, knowledgeArticleById, 903));
  EXPECT_GT(extractArticleBody(full).size(), 2 * 1024 * 1024);
  const Json none = awaitTask(state::readAsync(container, knowledgeArticleById, 902));
  EXPECT_TRUE(extractArticleBody(none).isEmpty());
  awaitTask(state::readAsync(container, knowledgeArticleById, 902));
  EXPECT_EQ(articleRequests(), 2u) << "each article is fetched once";
}

TEST_F(DocsPanelRig, ABrokenAnswerFailsClearlyAndKeepsTheLastList) {
  auto& holder = knowledgeListByLanguage.in(container, "zh-CN");
  auto watching = holder.listen([](const auto&, const auto&) {});
  // This read has to succeed before the fault is set, or there would be no earlier list to keep.
  awaitTask(state::readAsync(container, knowledgeListByLanguage, "zh-CN"));
  // The status is 200, so the HTTP exchange itself succeeds and it is the HTML body that cannot be
  // read as an answer.
  panel.setFault("/api/v1/user/knowledge/fetch", {.status = 200, .body = "<html>oops</html>"});
  // The holder is watched, so the invalidation makes it fetch again without another read.
  state::invalidate(container, knowledgeListByLanguage, "zh-CN");
  for (int i = 0; i < 40 && !holder.get().hasError(); ++i) settle(25);
  // This must stop the test when there is no error, because rethrowing a null exception pointer is
  // undefined.
  ASSERT_TRUE(holder.get().hasError()) << static_cast<int>(holder.get().phase) << " "
                                       << (holder.get().data ? holder.get().data->dump() : "");
  try {
    std::rethrow_exception(holder.get().error);
  } catch (const std::exception& e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("响应数据格式异常")), -1)
        << e.what();
  }
  // After a failed refetch the holder has an error and data at the same time, so a reader must not
  // take an error to mean that there is no list.
  ASSERT_TRUE(holder.get().data.has_value()) << "the last answer stays";
  EXPECT_EQ(parseKnowledgeList(*holder.get().data).size(), 4u);
}

TEST_F(DocsPanelRig, ANewUserFetchesAgain) {
  auto& holder = knowledgeListByLanguage.in(container, "zh-CN");
  auto watching = holder.listen([](const auto&, const auto&) {});
  awaitTask(state::readAsync(container, knowledgeListByLanguage, "zh-CN"));
  EXPECT_EQ(listRequests("zh-CN"), 1u);
  // The list holder depends on the signed-in user: a user with another email makes the watched
  // holder run again, though the language key is the same.
  DomainUser user;
  user.email = "other@b.c";
  container.holder(board::domainUserProvider).set(user);
  // The loop below ends at once if the holder is not loading, so this first turn gives the user
  // change time to start the new run.
  settle();
  for (int i = 0; i < 40 && holder.get().isLoading(); ++i) settle(25);
  EXPECT_EQ(listRequests("zh-CN"), 2u);
}

}  // namespace
}  // namespace vusk::panel_api
