/*
 * Fetches knowledge lists and single articles from the panel and turns their loosely shaped JSON
 * into articles, groups and body text. panelLanguageFor derives a language code that can key the
 * list holder, and a list that comes back empty is requested once more in the fallback language.
 * Both keyed holders keep the raw answer and watch the account, so a new user or plan fetches
 * again. The parsing functions work on such an answer separately and read shapes they do not know
 * as empty.
 */
#include "panel_api/user_centre/knowledge_base.h"

#include <QRegularExpression>

#include "foundation/user_messages.h"
#include "panel/account_holders.h"
#include "panel/board_sdk.h"
#include "panel_api/client/panel_request.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/panel_holders.h"
#include "state/app_holders.h"

namespace vusk::panel_api {

namespace {

using state::AsyncJob;
using state::Ref;

// Serves twice: as the code for Chinese without a country or traditional script, and as the
// language of the second request.
const QString kFallbackCode = QStringLiteral("zh-CN");

// Deprecated subtags and their preferred values (IANA language subtag registry).
QString preferredLanguage(const QString& language) {
  static const QHash<QString, QString> map = {{QStringLiteral("iw"), QStringLiteral("he")},
                                              {QStringLiteral("in"), QStringLiteral("id")},
                                              {QStringLiteral("ji"), QStringLiteral("yi")},
                                              {QStringLiteral("jw"), QStringLiteral("jv")},
                                              {QStringLiteral("mo"), QStringLiteral("ro")}};
  // A code without an entry comes back unchanged: "iw" gives "he", "fr" stays "fr".
  return map.value(language, language);
}

// An empty region stays empty, which codeOf relies on to recognise a missing country.
QString preferredRegion(const QString& region) {
  static const QHash<QString, QString> map = {
      {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
      {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
      {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")}};
  return map.value(region, region);
}

// For Chinese the country decides first and the script only when there is none: zh with HK gives
// zh-HK, zh with Hant alone gives zh-TW, plain zh gives zh-CN. Other languages ignore the script:
// iw with IL gives he-IL, en alone stays en.
QString codeOf(QString language, QString script, QString country) {
  language = preferredLanguage(language);
  country = preferredRegion(country);
  if (language == QLatin1String("zh")) {
    if (!country.isEmpty()) return QStringLiteral("zh-") + country;
    return script.toLower().startsWith(QLatin1String("hant")) ? QStringLiteral("zh-TW")
                                                              : kFallbackCode;
  }
  return country.isEmpty() ? language : language + u'-' + country;
}

// Fetches again when the signed-in user or the subscription (plan and expiry) changes.
void watchKnowledgeAccountKeys(Ref& ref) {
  // Only the email is selected, so changes to the user's other fields do not cause a fetch.
  ref.select(board::domainUserProvider, [](const std::optional<DomainUser>& u) {
    return u ? std::optional<std::string>(u->email) : std::nullopt;
  });
  ref.select(board::domainSubscriptionProvider, [](const std::optional<DomainSubscription>& s) {
    // Stands for no subscription and differs from a plan without expiry, which reads like "3|-"
    // for plan 3.
    if (!s) return QStringLiteral("-|-");
    return QString::number(s->planId) + u'|' +
           (s->expiredAt ? s->expiredAt->toString(Qt::ISODateWithMs) : QStringLiteral("-"));
  });
}

// An answer whose "data" is neither a list nor an object (a page of text where the panel's JSON
// should be) fails the holder, so the last good answer stays on screen rather than being
// replaced by an empty one.
void requireKnowledgeShape(const Json& answer, const QString& label) {
  // Missing or null data passes, because isEmptyKnowledgeAnswer treats it as an empty answer
  // rather than a broken one.
  const auto d = answer.find("data");
  if (d == answer.end() || d->is_null() || d->is_array() || d->is_object()) return;
  // The text itself is not repeated: it may be a whole page.
  throw ApiError(label + QStringLiteral("失败：响应数据格式异常"));
}

QCoro::Task<PanelServices*> readyServices(PanelSdkHandle sdk) {
  PanelServices* services = co_await sdk.read();
  services->sdk().requireSdkInitialized();
  co_return services;
}

// The fallback replaces the first answer only if it has content; when both are empty the first is
// returned. An exception from the second request fails the whole fetch.
QCoro::Task<Json> fetchKnowledgeByLanguage(PanelSdkHandle sdk, QString code) {
  auto reading = readyServices(sdk);
  PanelServices* s = co_await std::move(reading);
  auto first = getJson(*s->sdk().httpService(), s->clock(), knowledgeListPath(code));
  Json answer = co_await std::move(first);
  requireKnowledgeShape(answer, QStringLiteral("获取知识库"));
  // Compared without case, so "zh-cn" does not ask for the same language twice.
  if (isEmptyKnowledgeAnswer(answer) && code.toLower() != kFallbackCode.toLower()) {
    // The services are read again: the app (and its container) may have gone during the wait.
    auto rereading = readyServices(sdk);
    s = co_await std::move(rereading);
    auto second = getJson(*s->sdk().httpService(), s->clock(), knowledgeListPath(kFallbackCode));
    Json fallback = co_await std::move(second);
    requireKnowledgeShape(fallback, QStringLiteral("获取知识库"));
    if (!isEmptyKnowledgeAnswer(fallback)) co_return fallback;
  }
  co_return answer;
}

QCoro::Task<Json> fetchKnowledgeArticle(PanelSdkHandle sdk, std::int64_t id) {
  auto reading = readyServices(sdk);
  PanelServices* s = co_await std::move(reading);
  auto getting = getJson(*s->sdk().httpService(), s->clock(), knowledgeArticlePath(id));
  Json answer = co_await std::move(getting);
  requireKnowledgeShape(answer, QStringLiteral("获取文章"));
  co_return answer;
}

// Accepts numbers sent as text and cuts off fractions: 42, "42" and 42.9 all give 42. A missing
// key, another type or text that is not a whole number gives 0.
std::int64_t integerOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  if (it->is_string()) {
    bool ok = false;
    const qint64 v = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
    return ok ? v : 0;
  }
  return 0;
}

QString bodyOf(const Json& object) {
  return firstNonEmptyString(object, {"body", "content", "answer"});
}

}  // namespace

// A setting takes precedence over the system locale. Both separators are accepted, so "pt_BR" and
// "pt-BR" give pt-BR, while "en" has no second piece and stays en.
QString panelLanguageFor(const QString& localeSetting, const QLocale& system) {
  if (!localeSetting.isEmpty()) {
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    const QStringList pieces = localeSetting.split(separators);
    return codeOf(pieces.value(0), QString(), pieces.size() >= 2 ? pieces.value(1) : QString());
  }
  // The catch-all territory and script become empty text, so codeOf sees them as absent.
  const QString country = system.territory() == QLocale::AnyTerritory
                              ? QString()
                              : QLocale::territoryToCode(system.territory());
  const QString script =
      system.script() == QLocale::AnyScript ? QString() : QLocale::scriptToCode(system.script());
  return codeOf(QLocale::languageToCode(system.language()), script, country);
}

QString panelLanguageForLocale(state::Container& container) {
  const std::optional<std::string>& locale = container.read(holders::appSettingProvider).locale;
  return panelLanguageFor(locale ? QString::fromStdString(*locale) : QString());
}

QString knowledgeListPath(const QString& code) {
  return QStringLiteral("/user/knowledge/fetch?language=") + code;
}

QString knowledgeArticlePath(std::int64_t id) {
  return QStringLiteral("/user/knowledge/fetch?id=") + QString::number(id);
}

// The builder sets up the watches, and the job it returns does the fetching. The job runs after
// the builder has returned, so it captures the handle and the code by value.
const state::AsyncKeyedDef<QString, Json> knowledgeListByLanguage{
    QStringLiteral("knowledgeListByLanguage"), [](Ref& ref, const QString& code) -> AsyncJob<Json> {
      watchKnowledgeAccountKeys(ref);
      PanelSdkHandle sdk = ref.watch(boardSdkProvider);
      return [sdk, code]() { return fetchKnowledgeByLanguage(sdk, code); };
    }};

const state::AsyncKeyedDef<std::int64_t, Json> knowledgeArticleById{
    QStringLiteral("knowledgeArticleById"), [](Ref& ref, const std::int64_t& id) -> AsyncJob<Json> {
      watchKnowledgeAccountKeys(ref);
      PanelSdkHandle sdk = ref.watch(boardSdkProvider);
      return [sdk, id]() { return fetchKnowledgeArticle(sdk, id); };
    }};

// Order of keys is order of preference. Empty strings and values of other types are passed over:
// {"body": "", "content": "x"} gives "x" for the keys body, content.
QString firstNonEmptyString(const Json& object, std::initializer_list<const char*> keys) {
  if (!object.is_object()) return {};
  for (const char* key : keys) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      return QString::fromStdString(it->get<std::string>());
  }
  return {};
}

bool isEmptyKnowledgeAnswer(const Json& answer) {
  if (!answer.is_object()) return true;
  const auto d = answer.find("data");
  if (d == answer.end() || d->is_null()) return true;
  if (d->is_array()) return d->empty();
  // Also looks one level down, so {"data": {"data": []}} is empty, while an object holding lists
  // under other keys counts as content.
  if (d->is_object()) {
    const auto d2 = d->find("data");
    if (d2 != d->end() && d2->is_array()) return d2->empty();
  }
  return false;
}

KnowledgeArticle parseKnowledgeArticle(const Json& object) {
  KnowledgeArticle a;
  // The result still gets a category, so it can be grouped like the others.
  if (!object.is_object()) {
    a.category = userMessage("other", "Other");
    return a;
  }
  a.id = integerOf(object, "id");
  a.category = firstNonEmptyString(object, {"category"});
  if (a.category.isEmpty()) a.category = userMessage("other", "Other");
  a.title = firstNonEmptyString(object, {"title", "question"});
  a.body = bodyOf(object);
  const auto updated = object.find("updated_at");
  // A null updated_at counts as missing and gives way to created_at; a value of 0 is present and
  // is kept.
  a.updatedAt = updated != object.end() && !updated->is_null() ? integerOf(object, "updated_at")
                                                               : integerOf(object, "created_at");
  return a;
}

std::vector<KnowledgeArticle> parseKnowledgeList(const Json& answer) {
  std::vector<KnowledgeArticle> out;
  if (!answer.is_object()) return out;
  const auto d = answer.find("data");
  if (d == answer.end()) return out;
  auto take = [&out](const Json& list) {
    for (const Json& item : list)
      if (item.is_object()) out.push_back(parseKnowledgeArticle(item));
  };
  if (d->is_array()) {
    take(*d);
  } else if (d->is_object()) {
    // Covers lists nested under keys. The key itself is not used: an article's category comes from
    // its own field.
    for (const auto& [key, value] : d->items())
      if (value.is_array()) take(value);
  }
  return out;
}

// Groups appear in the order their category is first met, and articles keep their order inside:
// categories B, A, B give B with two articles, then A with one.
KnowledgeGroups groupArticlesByCategory(const std::vector<KnowledgeArticle>& articles) {
  KnowledgeGroups groups;
  for (const KnowledgeArticle& a : articles) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&a](const auto& g) { return g.first == a.category; });
    if (it == groups.end()) {
      groups.emplace_back(a.category, std::vector<KnowledgeArticle>{});
      // The search left the iterator at the end, so it is set to the group just added before use.
      it = std::prev(groups.end());
    }
    it->second.push_back(a);
  }
  return groups;
}

// Looks for a body on the data object itself, then in the lists nested in it, and for a plain list
// on its first element.
QString extractArticleBody(const Json& answer) {
  if (!answer.is_object()) return {};
  const auto d = answer.find("data");
  if (d == answer.end()) return {};
  if (d->is_object()) {
    const QString own = bodyOf(*d);
    if (!own.isEmpty()) return own;
    // The first object found in a list settles it: its body is returned even when empty, and later
    // items are not tried.
    for (const auto& [key, value] : d->items()) {
      if (!value.is_array()) continue;
      for (const Json& item : value)
        if (item.is_object()) return bodyOf(item);
    }
    return {};
  }
  if (d->is_array() && !d->empty() && d->front().is_object()) return bodyOf(d->front());
  return {};
}

// The stored value is in seconds and Qt wants milliseconds: 1700000000 becomes 1700000000000. An
// article without either time holds 0 and maps to the start of 1970 in UTC, shown in local time.
QDateTime articleUpdatedTime(const KnowledgeArticle& article) {
  return QDateTime::fromMSecsSinceEpoch(article.updatedAt * 1000).toLocalTime();
}

}  // namespace vusk::panel_api
