/*
 * Works out, service by service, whether streaming and AI sites can be used through the client's
 * connection and, where it can be read, from which region. Each probe fetches one or more pages
 * and hands the status, body or final address to plain verdict functions that do no network work.
 * A fetch that throws becomes an empty optional, which a probe reports as a network failure,
 * passes over, or lives with when only the region is lost. Steps that need an earlier answer run
 * in sequence, while independent pages are started together and then awaited in turn. The table at
 * the end pairs each service with its probe.
 */
#include "screens/tools/unlock/unlock_probes.h"

#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "foundation/started_task.h"
#include "unlock_build_defaults.h"

namespace vusk::screens::tools {

namespace {

using S = UnlockService;

bool is2xx(int status) { return status >= 200 && status <= 299; }

// Gives none for empty or malformed text. QJsonDocument accepts only an object or an array at the
// top level, so a bare string or number is refused as well.
std::optional<QJsonDocument> parseJson(const QString& body) {
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || doc.isNull()) return std::nullopt;
  return doc;
}

// A key whose value is not a string counts as absent, so a null or a number gives none. An empty
// string is still returned as a value.
std::optional<QString> topLevelText(const QString& body, const QString& key) {
  const std::optional<QJsonDocument> doc = parseJson(body);
  if (!doc || !doc->isObject()) return std::nullopt;
  const QJsonValue v = doc->object().value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// The text after `marker` up to the next double quote.
std::optional<QString> valueAfterMarker(const QString& body, const QString& marker) {
  // Only the first occurrence of the marker is tried. A missing closing quote gives none, while a
  // quote directly after the marker gives an empty string.
  const qsizetype at = body.indexOf(marker);
  if (at < 0) return std::nullopt;
  const qsizetype start = at + marker.size();
  const qsizetype end = body.indexOf(u'"', start);
  if (end < 0) return std::nullopt;
  return body.mid(start, end - start);
}

// The comparison is case-sensitive, so callers lower the body first and the phrases must be stored
// in lower case.
bool containsAny(const QString& lowerBody, const QStringList& phrases) {
  for (const QString& p : phrases)
    if (lowerBody.contains(p)) return true;
  return false;
}

// "jp-en" becomes "jp", text without a dash comes back unchanged, and a leading dash leaves an
// empty string.
QString cutAtDash(const QString& text) {
  const qsizetype dash = text.indexOf(u'-');
  return dash < 0 ? text : text.left(dash);
}

// The body, or none when the request failed.
QCoro::Task<std::optional<ProbeResponse>> getOrNothing(std::shared_ptr<UnlockProbeClient> client,
                                                       QString url, ProbeHeaders headers = {},
                                                       bool follow = true) {
  try {
    QCoro::Task<ProbeResponse> getting =
        probeGet(std::move(client), url, std::move(headers), follow);
    co_return co_await std::move(getting);
  } catch (...) {
    // Every exception ends here, not just ProbeRequestError, so a caller can't tell a time-out
    // from a refused connection. The verdicts count on HTTP statuses such as 403 or 404 arriving
    // as answers rather than as exceptions.
    co_return std::nullopt;
  }
}

// A probe that reads one page: no answer is a network failure, an answer goes to `verdict`.
QCoro::Task<UnlockResult> probeOnePage(ProbeContext ctx, UnlockService service, QString url,
                                       std::function<UnlockResult(const ProbeResponse&)> verdict) {
  QCoro::Task<std::optional<ProbeResponse>> getting = getOrNothing(ctx.client, std::move(url));
  const std::optional<ProbeResponse> r = co_await std::move(getting);
  // Only a missing answer is settled here. An error status still reaches the verdict, which has to
  // judge it for itself.
  if (!r) co_return unlockFailure(service, UnlockReason::network);
  co_return verdict(*r);
}

// A region the service refuses makes it unavailable; any other region, available.
UnlockResult regionVerdict(UnlockService service, const QString& region,
                           const QStringList& refused) {
  // The match is exact, so the region must be spelt as in the list it is checked against: two
  // capitals for Claude, three for Gemini.
  if (refused.contains(region))
    return {service, UnlockStatus::unavailable, region, UnlockReason::regionUnsupported,
            std::nullopt};
  return {service, UnlockStatus::available, region};
}

// Keys and values are both percent-encoded, so a separator inside a value can't split a field: a =
// "x y" and b = "1&2" become "a=x%20y&b=1%262".
QString formEncode(const std::vector<std::pair<QString, QString>>& fields) {
  QByteArray out;
  for (const auto& [k, v] : fields) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
  }
  // Percent-encoded output is plain ASCII, so reading it as Latin-1 loses nothing.
  return QString::fromLatin1(out);
}

}  // namespace

// QStringLiteral needs a string literal, so the macro must expand to one; the value is therefore
// fixed when the program is built.
QString disneyBrowserToken() { return QStringLiteral(VUSK_DEFAULT_UNLOCK_DISNEY_TOKEN); }
QString netflixSpeedTestToken() { return QStringLiteral(VUSK_DEFAULT_UNLOCK_NETFLIX_TOKEN); }

// Compared with the result of normalizeRegion, so new entries must use the same spelling, in
// two-letter codes.
const QStringList& claudeRefusedRegions() {
  static const QStringList l = {"AF", "BY", "CN", "CU", "HK", "IR", "KP", "MO", "RU", "SY"};
  return l;
}
// Three-letter codes, because geminiVerdict cuts exactly three capitals out of the page. A
// two-letter entry here could not match.
const QStringList& geminiRefusedRegions() {
  static const QStringList l = {"CHN", "RUS", "BLR", "CUB", "IRN", "PRK", "SYR", "HKG", "MAC"};
  return l;
}
// Must stay in lower case, since the page is lowered before the search.
const QStringList& youtubeRefusalPhrases() {
  static const QStringList l = {"youtube premium is not available in your country",
                                "premium is not available in your country",
                                "premium is not available in your region"};
  return l;
}
// The last marker is a JSON fragment written in lower case on purpose of the search: the body has
// been lowered by then, keys included.
const QStringList& youtubeSuccessMarkers() {
  static const QStringList l = {"youtube premium", "ad-free", "\"browseid\":\"spunlimited\""};
  return l;
}
const QStringList& tiktokRefusalPhrases() {
  static const QStringList l = {"access denied", "not available in your region",
                                "tiktok is not available"};
  return l;
}

// ---- extractors -------------------------------------------------------------------------------

std::optional<QString> findQuotedValue(const QString& text, const QString& key) {
  // A plain text search, so it also works on JSON embedded in a page. With {"region" : "JP"} and
  // key region, the key's opening quote is at 1, the colon at 10, the value's quotes at 12 and 15,
  // and the two characters from 13 are returned. Only the first occurrence of the quoted key is
  // looked at.
  const qsizetype at = text.indexOf(u'"' + key + u'"');
  if (at < 0) return std::nullopt;
  qsizetype i = text.indexOf(u':', at + key.size() + 2);
  if (i < 0) return std::nullopt;
  ++i;
  while (i < text.size() && text[i].isSpace()) ++i;
  // A number, null, object or array after the colon gives none; the search does not go on to a
  // later occurrence of the key.
  if (i >= text.size() || text[i] != u'"') return std::nullopt;
  const qsizetype end = text.indexOf(u'"', i + 1);
  if (end < 0) return std::nullopt;
  return text.mid(i + 1, end - i - 1);
}

// Reads "name=value" lines and returns the rest of the first one that starts with "loc=", so
// "loc=JP" gives "JP". A line that merely contains "loc=" further on does not count, and "loc="
// alone gives an empty string.
std::optional<QString> traceLocation(const QString& text) {
  const QStringList lines = text.split(u'\n');
  for (QString line : lines) {
    // Splitting at the line feed leaves the carriage return of a CRLF ending on the line, where it
    // would become part of the region.
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.startsWith(QStringLiteral("loc="))) return line.mid(4);
  }
  return std::nullopt;
}

// Depth-first search in which an object's own key comes before anything nested in it. A value of
// the wrong type does not stop it: looking for the text countryCode in
// {"countryCode":5,"a":{"countryCode":"JP"}} passes over the 5 and returns "JP".
std::optional<QJsonValue> findJsonValue(const QString& key, const QJsonValue& node,
                                        JsonWanted wanted) {
  auto fits = [wanted](const QJsonValue& v) {
    return wanted == JsonWanted::text ? v.isString() : v.isBool();
  };
  if (node.isObject()) {
    const QJsonObject o = node.toObject();
    const auto own = o.constFind(key);
    if (own != o.constEnd() && fits(*own)) return *own;
    // The members are searched one after the other and the first hit wins, so an object with
    // several nested matches yields just one of them.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
      if (auto hit = findJsonValue(key, *it, wanted)) return hit;
    return std::nullopt;
  }
  if (node.isArray()) {
    for (const QJsonValue& v : node.toArray())
      if (auto hit = findJsonValue(key, v, wanted)) return hit;
  }
  // Reached by plain values, which have nothing to descend into, and by arrays without a hit.
  return std::nullopt;
}

// ---- Netflix ----------------------------------------------------------------------------------

std::optional<UnlockResult> netflixSpeedTestVerdict(std::optional<int> status,
                                                    const QString& body) {
  // None means undecided rather than failed: probeNetflix then goes on to the title pages. Only a
  // 403 or a readable country settles the matter here.
  if (!status) return std::nullopt;
  if (*status == 403)
    return UnlockResult{S::netflix, UnlockStatus::unavailable, std::nullopt, UnlockReason::ipBanned,
                        std::nullopt};
  // Statuses other than 403 are not examined; the shape of the JSON decides. Any missing or
  // mistyped level on the way to the country leaves the question open.
  const std::optional<QJsonDocument> doc = parseJson(body);
  if (!doc || !doc->isObject()) return std::nullopt;
  const QJsonValue targets = doc->object().value(QStringLiteral("targets"));
  if (!targets.isArray() || targets.toArray().isEmpty()) return std::nullopt;
  // Only the first target is read. toObject() on something that is not an object gives an empty
  // object, so the location check below also covers a malformed entry.
  const QJsonValue location =
      targets.toArray().first().toObject().value(QStringLiteral("location"));
  if (!location.isObject()) return std::nullopt;
  const QJsonValue country = location.toObject().value(QStringLiteral("country"));
  if (!country.isString()) return std::nullopt;
  return unlockResultFor(S::netflix, UnlockStatus::available, normalizeRegion(country.toString()));
}

// The order of the tests matters. Two 404s mean originals only, but a single one does not: 404
// with 403 is blocked, 404 with 200 goes on to the region check, and 404 with 500 fails. A 403 on
// either page outweighs a 200 on the other.
NetflixTitlesOutcome classifyNetflixTitles(int a, int b) {
  if (a == 404 && b == 404) return NetflixTitlesOutcome::originalsOnly;
  if (a == 403 || b == 403) return NetflixTitlesOutcome::blocked;
  if (a == 200 || a == 301 || b == 200 || b == 301) return NetflixTitlesOutcome::checkRegion;
  return NetflixTitlesOutcome::failed;
}

// None is returned for checkRegion, which tells the caller that one more request is needed; the
// other outcomes are final.
std::optional<UnlockResult> netflixTitlesResult(NetflixTitlesOutcome outcome, int a, int b) {
  switch (outcome) {
    case NetflixTitlesOutcome::originalsOnly:
      return UnlockResult{S::netflix, UnlockStatus::partial, std::nullopt,
                          UnlockReason::originalsOnly, std::nullopt};
    case NetflixTitlesOutcome::blocked:
      return UnlockResult{S::netflix, UnlockStatus::unavailable};
    case NetflixTitlesOutcome::failed:
      // The detail keeps both statuses in the order requested, so 500 and 404 are reported as
      // "500_404".
      return unlockFailure(S::netflix, UnlockReason::httpStatus,
                           QString::number(a) + u'_' + QString::number(b));
    case NetflixTitlesOutcome::checkRegion:
      return std::nullopt;
  }
  return std::nullopt;
}

// An absolute address split at "/" gives the scheme, an empty part, the host and then the first
// path segment, which is why index 3 is read. A segment "jp-en" becomes "JP". With no redirect
// target, fewer than four parts or an empty segment, the region falls back to "US".
QString netflixRegionFromLocation(const std::optional<QString>& location) {
  if (!location) return QStringLiteral("US");
  const QStringList parts = location->split(u'/');
  if (parts.size() < 4) return QStringLiteral("US");
  const QString region = cutAtDash(parts[3]).toUpper();
  return region.isEmpty() ? QStringLiteral("US") : region;
}

QCoro::Task<UnlockResult> probeNetflix(ProbeContext ctx) {
  {
    // The enclosing block lets go of the speed test's answer, body included, before the title
    // pages are requested.
    QCoro::Task<std::optional<ProbeResponse>> speed =
        getOrNothing(ctx.client, ctx.url(ctx.hosts.netflixSpeedTest,
                                         QStringLiteral("/netflix/speedtest/v2?https=true&token=") +
                                             ctx.netflixToken + QStringLiteral("&urlCount=5")));
    const std::optional<ProbeResponse> answer = co_await std::move(speed);
    // A failed request is passed on as a missing status, which yields none. The speed test failing
    // therefore doesn't end the probe; it only moves on to the title pages.
    const std::optional<UnlockResult> decided =
        answer ? netflixSpeedTestVerdict(answer->statusCode, answer->body)
               : netflixSpeedTestVerdict(std::nullopt, {});
    if (decided) co_return *decided;
  }
  // Both title pages at once.
  StartedPtr<std::optional<ProbeResponse>> first = startTask(
      getOrNothing(ctx.client, ctx.url(ctx.hosts.netflixWeb, QStringLiteral("/title/81280792"))));
  StartedPtr<std::optional<ProbeResponse>> second = startTask(
      getOrNothing(ctx.client, ctx.url(ctx.hosts.netflixWeb, QStringLiteral("/title/70143836"))));
  // Both requests are already running, so awaiting them one after the other takes about as long as
  // the slower one.
  QCoro::Task<std::optional<ProbeResponse>> waitingA = resultOf(first);
  const std::optional<ProbeResponse> a = co_await std::move(waitingA);
  QCoro::Task<std::optional<ProbeResponse>> waitingB = resultOf(second);
  const std::optional<ProbeResponse> b = co_await std::move(waitingB);
  // The classification needs both statuses, so one lost page is a network failure even if the
  // other was answered.
  if (!a || !b) co_return unlockFailure(S::netflix, UnlockReason::network);
  const NetflixTitlesOutcome outcome = classifyNetflixTitles(a->statusCode, b->statusCode);
  if (auto r = netflixTitlesResult(outcome, a->statusCode, b->statusCode)) co_return *r;
  // Redirects are not followed here, because the region is read from the Location header of the
  // redirect itself, and the page at its end would no longer carry it.
  QCoro::Task<std::optional<ProbeResponse>> regionPage = getOrNothing(
      ctx.client, ctx.url(ctx.hosts.netflixWeb, QStringLiteral("/title/80018499")), {}, false);
  const std::optional<ProbeResponse> c = co_await std::move(regionPage);
  // The title pages have already shown that the service is available, so losing this request costs
  // only the region.
  if (!c) co_return UnlockResult{S::netflix, UnlockStatus::available};
  // The response stores header names in lower case, so the lookup must use lower case too.
  const auto loc = c->headers.find("location");
  co_return UnlockResult{
      S::netflix, UnlockStatus::available,
      netflixRegionFromLocation(loc == c->headers.end()
                                    ? std::nullopt
                                    : std::optional<QString>(QString::fromUtf8(loc->second)))};
}

// ---- Disney+ ----------------------------------------------------------------------------------

DisneyStepResult disneyDeviceStep(int status, const QString& body) {
  // A DisneyStepResult holds either the text the next step needs or a finished result that ends
  // the probe. A 403 is settled first; for other statuses the presence of the assertion decides.
  if (status == 403)
    return UnlockResult{S::disneyPlus, UnlockStatus::unavailable, std::nullopt,
                        UnlockReason::ipBanned, std::nullopt};
  if (auto assertion = topLevelText(body, QStringLiteral("assertion"))) return *assertion;
  return unlockFailure(S::disneyPlus, UnlockReason::badResponse);
}

DisneyStepResult disneyTokenStep(int status, const QString& body) {
  // The body is searched as well as the status, so a refusal page sent with a status other than
  // 403 still counts as a ban. This must come before the token is looked for.
  if (status == 403 || body.contains(QStringLiteral("forbidden-location")) ||
      body.contains(QStringLiteral("403 ERROR")))
    return UnlockResult{S::disneyPlus, UnlockStatus::unavailable, std::nullopt,
                        UnlockReason::ipBanned, std::nullopt};
  if (auto token = topLevelText(body, QStringLiteral("refresh_token"))) return *token;
  // Here the status goes into the detail, unlike the device step, which reports only a bad
  // response.
  return unlockFailure(S::disneyPlus, UnlockReason::httpStatus, QString::number(status));
}

// A home page that could not be fetched counts as preview. Otherwise the words are looked for in
// the whole final address, so redirects the client followed decide the flag.
bool disneyPreviewFlag(const std::optional<QUrl>& homeFinalUrl) {
  if (!homeFinalUrl) return true;
  const QString text = homeFinalUrl->toString();
  return text.contains(QStringLiteral("preview")) || text.contains(QStringLiteral("unavailable"));
}

// None sends the caller on to the web page check. That happens for a status outside 2xx, an empty
// or unreadable body, or an answer with no textual countryCode at any depth.
std::optional<UnlockResult> disneyGraphVerdict(int status, const QString& body, bool preview) {
  if (!is2xx(status) || body.isEmpty()) return std::nullopt;
  const std::optional<QJsonDocument> doc = parseJson(body);
  if (!doc) return std::nullopt;
  const QJsonValue root = doc->isObject() ? QJsonValue(doc->object()) : QJsonValue(doc->array());
  const std::optional<QJsonValue> code =
      findJsonValue(QStringLiteral("countryCode"), root, JsonWanted::text);
  if (!code) return std::nullopt;
  const QString country = code->toString();
  // Japan is accepted before the preview flag is consulted, so "JP" is available even when the
  // home page could not be fetched. Moving this below the next test would change that.
  if (country == u"JP") return UnlockResult{S::disneyPlus, UnlockStatus::available, country};
  if (preview) return UnlockResult{S::disneyPlus, UnlockStatus::unavailable};
  const std::optional<QJsonValue> supported =
      findJsonValue(QStringLiteral("inSupportedLocation"), root, JsonWanted::truth);
  // A country without the support flag is a final failure; the web page check is not tried for it.
  if (!supported) return unlockFailure(S::disneyPlus, UnlockReason::badResponse);
  if (supported->toBool()) return UnlockResult{S::disneyPlus, UnlockStatus::available, country};
  // Reached with a known country, no preview and a false flag: "KR" with inSupportedLocation false
  // is reported as partial, coming soon.
  return UnlockResult{S::disneyPlus, UnlockStatus::partial, country, UnlockReason::comingSoon,
                      std::nullopt};
}

// Used once neither the graph answer nor the web page gave a verdict. Valid JSON that named no
// country then means unavailable, while an empty or unreadable 2xx body is a bad response.
UnlockResult disneyFallbackVerdict(int status, const QString& body) {
  if (!is2xx(status))
    return unlockFailure(S::disneyPlus, UnlockReason::httpStatus, QString::number(status));
  if (!body.isEmpty() && parseJson(body))
    return UnlockResult{S::disneyPlus, UnlockStatus::unavailable};
  return unlockFailure(S::disneyPlus, UnlockReason::badResponse);
}

QCoro::Task<UnlockResult> probeDisneyPlus(ProbeContext ctx) {
  // The same authorization goes with all three posts. The page requests further down are sent
  // without it.
  const ProbeHeaders auth = {{"authorization", "Bearer " + ctx.disneyToken.toUtf8()}};
  const QString edge = ctx.hosts.disneyEdge;
  QString assertion;
  // probePost throws where getOrNothing would return none, so each post has its own handler that
  // turns an exception into a network failure.
  try {
    QCoro::Task<ProbeResponse> posting =
        probePost(ctx.client, ctx.url(edge, QStringLiteral("/devices")),
                  QStringLiteral("{\"deviceFamily\":\"browser\",\"applicationRuntime\":\"chrome\","
                                 "\"deviceProfile\":\"windows\",\"attributes\":{}}"),
                  QStringLiteral("application/json"), auth);
    const ProbeResponse r = co_await std::move(posting);
    DisneyStepResult step = disneyDeviceStep(r.statusCode, r.body);
    if (auto* done = std::get_if<UnlockResult>(&step)) co_return *done;
    // The finished result has been ruled out above, so the variant holds the text and std::get
    // can't throw.
    assertion = std::get<QString>(step);
  } catch (...) {
    co_return unlockFailure(S::disneyPlus, UnlockReason::network);
  }
  QString refresh;
  try {
    // The assertion from the device step is exchanged for a refresh token. It has to pass through
    // formEncode, since a reserved character in it would otherwise break the form.
    const QString form = formEncode({
        {QStringLiteral("grant_type"),
         QStringLiteral("urn:ietf:params:oauth:grant-type:token-exchange")},
        {QStringLiteral("latitude"), QStringLiteral("0")},
        {QStringLiteral("longitude"), QStringLiteral("0")},
        {QStringLiteral("platform"), QStringLiteral("browser")},
        {QStringLiteral("subject_token"), assertion},
        {QStringLiteral("subject_token_type"),
         QStringLiteral("urn:bamtech:params:oauth:token-type:device")},
    });
    QCoro::Task<ProbeResponse> posting =
        probePost(ctx.client, ctx.url(edge, QStringLiteral("/token")), form,
                  QStringLiteral("application/x-www-form-urlencoded"), auth);
    const ProbeResponse r = co_await std::move(posting);
    DisneyStepResult step = disneyTokenStep(r.statusCode, r.body);
    if (auto* done = std::get_if<UnlockResult>(&step)) co_return *done;
    refresh = std::get<QString>(step);
  } catch (...) {
    co_return unlockFailure(S::disneyPlus, UnlockReason::network);
  }
  // This request may fail without ending the probe; its only use is the preview flag, which
  // depends on where the redirects led.
  QCoro::Task<std::optional<ProbeResponse>> homeGet =
      getOrNothing(ctx.client, ctx.url(ctx.hosts.disneyHome, QString()));
  const std::optional<ProbeResponse> home = co_await std::move(homeGet);
  const bool preview = disneyPreviewFlag(home ? std::optional<QUrl>(home->finalUrl) : std::nullopt);
  // Declared outside the try block because both the verdict and the final fallback read it.
  ProbeResponse graph;
  try {
    // The token is escaped by serialising it as a one-element array and cutting off the brackets:
    // ["abc"] becomes "abc" with its quotes kept. The closing braces then end input, variables and
    // the whole request, so they must match the opening text.
    const QString body =
        QStringLiteral(
            "{\"query\":\"mutation refreshToken($input: RefreshTokenInput!) { "
            "refreshToken(refreshToken: $input) { activeSession { sessionId } } }\","
            "\"variables\":{\"input\":{\"refreshToken\":") +
        QString::fromUtf8(QJsonDocument(QJsonArray{refresh}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1) +
        QStringLiteral("}}}");
    QCoro::Task<ProbeResponse> posting =
        probePost(ctx.client, ctx.url(edge, QStringLiteral("/graph/v1/device/graphql")), body,
                  QStringLiteral("application/json"), auth);
    graph = co_await std::move(posting);
  } catch (...) {
    co_return unlockFailure(S::disneyPlus, UnlockReason::network);
  }
  if (auto r = disneyGraphVerdict(graph.statusCode, graph.body, preview)) co_return *r;
  QCoro::Task<std::optional<ProbeResponse>> wwwGet =
      getOrNothing(ctx.client, ctx.url(ctx.hosts.disneyWww, QStringLiteral("/")));
  const std::optional<ProbeResponse> www = co_await std::move(wwwGet);
  if (www) {
    // A region named on the web page is enough for available, whatever status the graph request
    // returned.
    if (auto region = normalizeRegion(findQuotedValue(www->body, QStringLiteral("region"))))
      co_return UnlockResult{S::disneyPlus, UnlockStatus::available, region};
  }
  co_return disneyFallbackVerdict(graph.statusCode, graph.body);
}

// ---- YouTube Premium --------------------------------------------------------------------------

std::optional<QString> youtubeRegion(const QString& body) {
  // The first key that has a string value ends the search, and its normalised form is returned
  // even if a later key might have given another region.
  for (const char* key : {"GL", "countryCode", "country_code"})
    if (auto v = findQuotedValue(body, QString::fromLatin1(key))) return normalizeRegion(*v);
  // Tried when none of the keys matched. The text between the next ">" and the "<" after it is
  // trimmed, so " JP " is read as "JP". If a piece is missing or the text is empty, the loop goes
  // on to the other quoting style.
  for (const char* marker : {"id=\"country-code\"", "id='country-code'"}) {
    const qsizetype at = body.indexOf(QString::fromLatin1(marker));
    if (at < 0) continue;
    const qsizetype open = body.indexOf(u'>', at);
    if (open < 0) continue;
    const qsizetype close = body.indexOf(u'<', open + 1);
    if (close < 0) continue;
    const QString text = body.mid(open + 1, close - open - 1).trimmed();
    if (!text.isEmpty()) return normalizeRegion(text);
  }
  return std::nullopt;
}

UnlockResult youtubePremiumVerdict(int status, const QString& body) {
  const std::optional<QString> region = youtubeRegion(body);
  const QString lower = body.toLower();
  // Refusals must be tested before the success markers: "youtube premium" is also the start of a
  // refusal phrase, so a refusal sent with status 200 would otherwise be taken for available. The
  // status plays no part in this test.
  if (containsAny(lower, youtubeRefusalPhrases()))
    return {S::youtubePremium, UnlockStatus::unavailable, region, UnlockReason::regionUnsupported,
            std::nullopt};
  if (is2xx(status) && containsAny(lower, youtubeSuccessMarkers()))
    return {S::youtubePremium, UnlockStatus::available, region};
  if (!is2xx(status))
    return {S::youtubePremium, UnlockStatus::failed, region, UnlockReason::httpStatus,
            QString::number(status)};
  // A 2xx page with neither a refusal nor a success marker is left as unreadable rather than
  // guessed at.
  return {S::youtubePremium, UnlockStatus::failed, region, UnlockReason::badResponse, std::nullopt};
}

QCoro::Task<UnlockResult> probeYouTubePremium(ProbeContext ctx) {
  // The address is built in a statement of its own because ctx is moved in the next one. Within a
  // single call the order in which arguments are evaluated is not fixed, and ctx.url could run on
  // a moved-from context.
  const QString url = ctx.url(ctx.hosts.youtube, QStringLiteral("/premium?hl=en"));
  return probeOnePage(std::move(ctx), S::youtubePremium, url, [](const ProbeResponse& r) {
    return youtubePremiumVerdict(r.statusCode, r.body);
  });
}

// ---- ChatGPT, Claude, Gemini ------------------------------------------------------------------

UnlockResult chatGptVerdict(const std::optional<QString>& traceBody,
                            const std::optional<QString>& complianceBody) {
  // The trace supplies only the region. A missing trace leaves that empty and doesn't affect the
  // verdict, which rests on the compliance answer.
  const std::optional<QString> region =
      traceBody ? normalizeRegion(traceLocation(*traceBody)) : std::nullopt;
  if (!complianceBody)
    return {S::chatgpt, UnlockStatus::failed, region, UnlockReason::network, std::nullopt};
  // An answer without this marker counts as available. The caller passes only the body, so the
  // HTTP status has no influence.
  if (complianceBody->toLower().contains(QStringLiteral("unsupported_country")))
    return {S::chatgpt, UnlockStatus::unavailable, region, UnlockReason::regionUnsupported,
            std::nullopt};
  return {S::chatgpt, UnlockStatus::available, region};
}

QCoro::Task<UnlockResult> probeChatGpt(ProbeContext ctx) {
  // Neither request depends on the other, so both are started before the first is awaited.
  StartedPtr<std::optional<ProbeResponse>> trace = startTask(
      getOrNothing(ctx.client, ctx.url(ctx.hosts.chatgptSite, QStringLiteral("/cdn-cgi/trace"))));
  StartedPtr<std::optional<ProbeResponse>> compliance = startTask(getOrNothing(
      ctx.client,
      ctx.url(ctx.hosts.chatgptApi, QStringLiteral("/compliance/cookie_requirements"))));
  QCoro::Task<std::optional<ProbeResponse>> waitingT = resultOf(trace);
  const std::optional<ProbeResponse> t = co_await std::move(waitingT);
  QCoro::Task<std::optional<ProbeResponse>> waitingC = resultOf(compliance);
  const std::optional<ProbeResponse> c = co_await std::move(waitingC);
  co_return chatGptVerdict(t ? std::optional<QString>(t->body) : std::nullopt,
                           c ? std::optional<QString>(c->body) : std::nullopt);
}

// The trace is the only evidence, so without a region there is nothing to check against the
// refused list and the result is a bad response.
UnlockResult claudeVerdict(const QString& traceBody) {
  const std::optional<QString> region = normalizeRegion(traceLocation(traceBody));
  if (!region) return unlockFailure(S::claude, UnlockReason::badResponse);
  return regionVerdict(S::claude, *region, claudeRefusedRegions());
}

QCoro::Task<UnlockResult> probeClaude(ProbeContext ctx) {
  const QString url = ctx.url(ctx.hosts.claude, QStringLiteral("/cdn-cgi/trace"));
  return probeOnePage(std::move(ctx), S::claude, url,
                      [](const ProbeResponse& r) { return claudeVerdict(r.body); });
}

UnlockResult geminiVerdict(const QString& body) {
  static const QString marker = QStringLiteral(",2,1,200,\"");
  const qsizetype at = body.indexOf(marker);
  // At least three characters must follow the marker, since mid() would return a shorter text
  // without complaint. Only the first occurrence of the marker is tried.
  if (at >= 0 && body.size() - (at + marker.size()) >= 3) {
    const QString code = body.mid(at + marker.size(), 3);
    bool capitals = true;
    // Accepts ASCII capitals only: "JPN" passes and "Jp1" does not. Without this test, three
    // arbitrary characters would count as a region that is not refused, and so as available.
    for (QChar c : code) capitals = capitals && c >= u'A' && c <= u'Z';
    if (capitals) return regionVerdict(S::gemini, code, geminiRefusedRegions());
  }
  return unlockFailure(S::gemini, UnlockReason::badResponse);
}

QCoro::Task<UnlockResult> probeGemini(ProbeContext ctx) {
  const QString url = ctx.url(ctx.hosts.gemini, QStringLiteral("/"));
  return probeOnePage(std::move(ctx), S::gemini, url,
                      [](const ProbeResponse& r) { return geminiVerdict(r.body); });
}

// ---- TikTok -----------------------------------------------------------------------------------

UnlockStatus tiktokStatusVerdict(const TikTokAnswer& a) {
  // A 2xx page can still carry a refusal, so its text is checked. Outside 2xx only 403 and 451
  // (unavailable for legal reasons) mean refused; 404 or 500, for example, say nothing about the
  // region and count as failed.
  if (is2xx(a.status))
    return containsAny(a.body.toLower(), tiktokRefusalPhrases()) ? UnlockStatus::unavailable
                                                                 : UnlockStatus::available;
  if (a.status == 403 || a.status == 451) return UnlockStatus::unavailable;
  return UnlockStatus::failed;
}

std::optional<QString> tiktokRegion(const TikTokAnswer& a) {
  const std::optional<QString> v = findQuotedValue(a.body, QStringLiteral("region"));
  if (!v) return std::nullopt;
  // Anything after a dash is dropped before normalising, so "US-EAST" is looked up as "US".
  return normalizeRegion(cutAtDash(*v));
}

// The second page is skipped only when the first gave both a region and a verdict other than
// failed.
bool tiktokFirstDecides(const std::optional<TikTokAnswer>& first) {
  return first && tiktokRegion(*first) && tiktokStatusVerdict(*first) != UnlockStatus::failed;
}

UnlockResult tiktokVerdict(const std::optional<TikTokAnswer>& first,
                           const std::optional<TikTokAnswer>& second) {
  UnlockStatus verdict = first ? tiktokStatusVerdict(*first) : UnlockStatus::failed;
  std::optional<int> status = first ? std::optional<int>(first->status) : std::nullopt;
  const std::optional<QString> firstRegion = first ? tiktokRegion(*first) : std::nullopt;
  // The second answer replaces the verdict when the first failed or named no region, but a refusal
  // by the first stands. So 200 without a region followed by 403 ends as unavailable, and 403
  // followed by 200 stays unavailable, with the second page used for the region alone.
  if ((verdict == UnlockStatus::failed || !firstRegion) && verdict != UnlockStatus::unavailable) {
    verdict = second ? tiktokStatusVerdict(*second) : UnlockStatus::failed;
    // The status must change together with the verdict, so that a reported failure shows the
    // status of the answer that caused it.
    status = second ? std::optional<int>(second->status) : std::nullopt;
  }
  const std::optional<QString> region =
      firstRegion ? firstRegion : (second ? tiktokRegion(*second) : std::nullopt);
  if (verdict == UnlockStatus::failed) return unlockResultFor(S::tiktok, verdict, region, status);
  return {S::tiktok, verdict, region};
}

QCoro::Task<UnlockResult> probeTikTok(ProbeContext ctx) {
  // The lambda is itself a coroutine and reaches ctx through its closure, so both must outlive
  // each fetch. They do because fetch and ctx live in this coroutine's frame and both tasks are
  // awaited here. The path is taken by value for the same reason.
  auto fetch = [&ctx](QString path) -> QCoro::Task<std::optional<TikTokAnswer>> {
    QCoro::Task<std::optional<ProbeResponse>> getting =
        getOrNothing(ctx.client, ctx.url(ctx.hosts.tiktok, path));
    const std::optional<ProbeResponse> r = co_await std::move(getting);
    if (!r) co_return std::nullopt;
    co_return TikTokAnswer{r->statusCode, r->body};
  };
  QCoro::Task<std::optional<TikTokAnswer>> firstFetch = fetch(QStringLiteral("/cdn-cgi/trace"));
  const std::optional<TikTokAnswer> first = co_await std::move(firstFetch);
  // Passing no second answer is harmless here: with a region and a definite verdict from the
  // first, tiktokVerdict does not consult the second.
  if (tiktokFirstDecides(first)) co_return tiktokVerdict(first, std::nullopt);
  QCoro::Task<std::optional<TikTokAnswer>> secondFetch = fetch(QStringLiteral("/"));
  const std::optional<TikTokAnswer> second = co_await std::move(secondFetch);
  co_return tiktokVerdict(first, second);
}

// ---- Prime Video, Spotify, Bilibili, Bahamut --------------------------------------------------

UnlockResult primeVideoVerdict(const QString& body) {
  // The restriction marker is tested first, so a page that also names a territory is still
  // unavailable.
  if (body.contains(QStringLiteral("isServiceRestricted")))
    return {S::primeVideo, UnlockStatus::unavailable, std::nullopt, UnlockReason::regionUnsupported,
            std::nullopt};
  // Finding the territory is what makes the service available; its normalised form is only
  // reported along with it.
  if (auto territory = valueAfterMarker(body, QStringLiteral("\"currentTerritory\":\"")))
    return {S::primeVideo, UnlockStatus::available, normalizeRegion(*territory)};
  return unlockFailure(S::primeVideo, UnlockReason::badResponse);
}

QCoro::Task<UnlockResult> probePrimeVideo(ProbeContext ctx) {
  QCoro::Task<std::optional<ProbeResponse>> getting =
      getOrNothing(ctx.client, ctx.url(ctx.hosts.primeVideo, QStringLiteral("/")));
  const std::optional<ProbeResponse> r = co_await std::move(getting);
  if (!r) co_return unlockFailure(S::primeVideo, UnlockReason::network);
  co_return primeVideoVerdict(r->body);
}

UnlockResult spotifyVerdict(int status, const QString& body, const QUrl& finalUrl) {
  std::optional<QString> region;
  // The region is taken from where the redirects ended: a path starting with "jp-en" gives "jp"
  // before normalising. A first segment "api" is the path that was requested, so it names no
  // region. Skipping empty parts keeps the leading slash from producing an empty first segment.
  const QStringList segments = finalUrl.path().split(u'/', Qt::SkipEmptyParts);
  if (!segments.isEmpty() && segments.first() != u"api")
    region = normalizeRegion(cutAtDash(segments.first()));
  // The body is searched only when the address gave no usable region.
  if (!region)
    region = normalizeRegion(valueAfterMarker(body, QStringLiteral("\"countryCode\":\"")));
  if (is2xx(status)) {
    if (body.toLower().contains(QStringLiteral("not available in your country")))
      return {S::spotify, UnlockStatus::unavailable, region};
    return {S::spotify, UnlockStatus::available, region};
  }
  // The region is kept for refusals and failures too, since it was worked out before the status
  // was looked at.
  if (status == 403 || status == 451) return {S::spotify, UnlockStatus::unavailable, region};
  return {S::spotify, UnlockStatus::failed, region, UnlockReason::httpStatus,
          QString::number(status)};
}

QCoro::Task<UnlockResult> probeSpotify(ProbeContext ctx) {
  const QString url = ctx.url(
      ctx.hosts.spotify, QStringLiteral("/api/content/v1/country-selector?platform=web&format=json"));
  return probeOnePage(std::move(ctx), S::spotify, url, [](const ProbeResponse& r) {
    return spotifyVerdict(r.statusCode, r.body, r.finalUrl);
  });
}

UnlockResult bilibiliVerdict(const QString& body) {
  const std::optional<QJsonDocument> doc = parseJson(body);
  if (doc && doc->isObject()) {
    const QJsonValue code = doc->object().value(QStringLiteral("code"));
    if (code.isDouble() && code.toDouble() == 0)
      return {S::bilibiliHkMcTw, UnlockStatus::available};
    if (code.isDouble() && code.toDouble() == -10403)
      return {S::bilibiliHkMcTw, UnlockStatus::unavailable, std::nullopt,
              UnlockReason::regionUnsupported, std::nullopt};
  }
  // Covers unreadable JSON, a missing code and codes other than the two handled above.
  return unlockFailure(S::bilibiliHkMcTw, UnlockReason::badResponse);
}

QCoro::Task<UnlockResult> probeBilibili(ProbeContext ctx) {
  QCoro::Task<std::optional<ProbeResponse>> getting = getOrNothing(
      ctx.client,
      ctx.url(ctx.hosts.bilibili,
              QStringLiteral("/pgc/player/web/playurl?avid=18281381&cid=29892777&qn=0&type=&otype="
                             "json&ep_id=183799&fourk=1&fnver=0&fnval=16&module=bangumi")));
  const std::optional<ProbeResponse> r = co_await std::move(getting);
  if (!r) co_return unlockFailure(S::bilibiliHkMcTw, UnlockReason::network);
  co_return bilibiliVerdict(r->body);
}

QCoro::Task<UnlockResult> probeBahamut(ProbeContext ctx) {
  // All three requests carry this user agent in place of relying on the client's own.
  const ProbeHeaders agent = {{"user-agent", kBahamutUserAgent}};
  QCoro::Task<std::optional<ProbeResponse>> deviceGet = getOrNothing(
      ctx.client, ctx.url(ctx.hosts.bahamut, QStringLiteral("/ajax/getdeviceid.php")), agent);
  const std::optional<ProbeResponse> device = co_await std::move(deviceGet);
  if (!device) co_return unlockFailure(S::bahamutAnime, UnlockReason::network);
  // The token request needs this id, so the steps can't run side by side, and an answer without it
  // ends the probe.
  const std::optional<QString> id = topLevelText(device->body, QStringLiteral("deviceid"));
  if (!id) co_return unlockFailure(S::bahamutAnime, UnlockReason::badResponse);
  // The id comes from the server and goes into a query string, so it is percent-encoded to keep a
  // character such as "&" from starting a new parameter.
  QCoro::Task<std::optional<ProbeResponse>> tokenGet = getOrNothing(
      ctx.client,
      ctx.url(ctx.hosts.bahamut, QStringLiteral("/ajax/token.php?adID=89422&sn=37783&device=") +
                                     QString::fromLatin1(QUrl::toPercentEncoding(*id))),
      agent);
  const std::optional<ProbeResponse> token = co_await std::move(tokenGet);
  if (!token) co_return unlockFailure(S::bahamutAnime, UnlockReason::network);
  // The marker in the token answer decides availability. Its absence means unavailable and not a
  // failure, whatever the status was.
  if (!token->body.contains(QStringLiteral("animeSn")))
    co_return UnlockResult{S::bahamutAnime, UnlockStatus::unavailable};
  QCoro::Task<std::optional<ProbeResponse>> homeGet =
      getOrNothing(ctx.client, ctx.url(ctx.hosts.bahamut, QStringLiteral("/")), agent);
  const std::optional<ProbeResponse> home = co_await std::move(homeGet);
  // Availability is already settled, so a home page that can't be fetched costs only the region.
  if (!home) co_return UnlockResult{S::bahamutAnime, UnlockStatus::available};
  co_return UnlockResult{
      S::bahamutAnime, UnlockStatus::available,
      normalizeRegion(valueAfterMarker(home->body, QStringLiteral("data-geo=\"")))};
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. Each service appears once; a new probe needs an entry here to be found through the
// table.
const std::vector<std::pair<UnlockService, UnlockProbe>>& unlockProbeTable() {
  static const std::vector<std::pair<UnlockService, UnlockProbe>> table = {
      {S::netflix, probeNetflix},
      {S::disneyPlus, probeDisneyPlus},
      {S::youtubePremium, probeYouTubePremium},
      {S::chatgpt, probeChatGpt},
      {S::claude, probeClaude},
      {S::gemini, probeGemini},
      {S::tiktok, probeTikTok},
      {S::primeVideo, probePrimeVideo},
      {S::spotify, probeSpotify},
      {S::bilibiliHkMcTw, probeBilibili},
      {S::bahamutAnime, probeBahamut},
  };
  return table;
}

}  // namespace vusk::screens::tools
