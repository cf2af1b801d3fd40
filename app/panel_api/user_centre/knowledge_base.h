#pragma once

// The panel's knowledge base as the documentation pages read it: the panel language code of
// the app's language, two holder families (the article list of a language, one article by id)
// that fetch through the SDK's HTTP service, the Simplified Chinese fallback of an empty list,
// the article record and the readers of both answer shapes (a plain list, or lists grouped by
// category). The holders fetch again when the signed-in user, the subscription or the SDK
// changes; otherwise they keep their answer until a page refreshes them.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/state/async_holder.h"
#include "foundation/state/state_container.h"
#include "models/record.h"

namespace vusk::panel_api {

struct KnowledgeArticle {
  std::int64_t id = 0;
  QString category;  // "Other" in the current language when the panel gives none
  QString title;
  QString body;                // markdown; empty when the list left it out
  std::int64_t updatedAt = 0;  // epoch seconds
  bool operator==(const KnowledgeArticle&) const = default;
};

// Categories in the order of their first article, articles in answer order inside each.
using KnowledgeGroups = std::vector<std::pair<QString, std::vector<KnowledgeArticle>>>;

// The panel code for a locale setting ("zh_CN" → "zh-CN", "en-US" → "en-US"); an empty
// setting takes `system`.
QString panelLanguageFor(const QString& localeSetting, const QLocale& system = QLocale::system());
// The same for the app's current locale setting.
QString panelLanguageForLocale(state::Container& container);

// The list of one language code (value: the decoded answer).
extern const state::AsyncKeyedDef<QString, Json> knowledgeListByLanguage;
// One article (value: the decoded answer).
extern const state::AsyncKeyedDef<std::int64_t, Json> knowledgeArticleById;

QString knowledgeListPath(const QString& code);
QString knowledgeArticlePath(std::int64_t id);

// The first value among `keys` that is a text with at least one character; else empty.
QString firstNonEmptyString(const Json& object, std::initializer_list<const char*> keys);
bool isEmptyKnowledgeAnswer(const Json& answer);
std::vector<KnowledgeArticle> parseKnowledgeList(const Json& answer);
KnowledgeArticle parseKnowledgeArticle(const Json& object);
KnowledgeGroups groupArticlesByCategory(const std::vector<KnowledgeArticle>& articles);
QString extractArticleBody(const Json& answer);
// The article's time as a local date-time (the epoch when it has none).
QDateTime articleUpdatedTime(const KnowledgeArticle& article);

}  // namespace vusk::panel_api
