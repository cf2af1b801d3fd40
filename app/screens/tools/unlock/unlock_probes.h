#pragma once

// One probe per service: the requests it sends through the run's probe client and the pure
// decisions that turn the answers into a result. The decisions and the text extractors are
// free functions so that each rule can be checked on its own.

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "screens/tools/unlock/unlock_probe_client.h"
#include "screens/tools/unlock/unlock_result.h"

namespace vusk::screens::tools {

// Where each service is reached ("host" or "host:port"; always https). Settings with the
// public addresses as defaults.
struct UnlockServiceHosts {
  QString netflixSpeedTest = QStringLiteral("api.fast.com");
  QString netflixWeb = QStringLiteral("www.netflix.com");
  QString disneyEdge = QStringLiteral("disney.api.edge.bamgrid.com");
  QString disneyHome = QStringLiteral("disneyplus.com");
  QString disneyWww = QStringLiteral("www.disneyplus.com");
  QString youtube = QStringLiteral("www.youtube.com");
  QString chatgptSite = QStringLiteral("chatgpt.com");
  QString chatgptApi = QStringLiteral("api.openai.com");
  QString claude = QStringLiteral("claude.ai");
  QString gemini = QStringLiteral("gemini.google.com");
  QString tiktok = QStringLiteral("www.tiktok.com");
  QString primeVideo = QStringLiteral("www.primevideo.com");
  QString spotify = QStringLiteral("www.spotify.com");
  QString bilibili = QStringLiteral("api.bilibili.com");
  QString bahamut = QStringLiteral("ani.gamer.com.tw");
};

// The services' public client values, from the build settings (never written to a log).
QString disneyBrowserToken();
QString netflixSpeedTestToken();

// What a probe needs besides the client.
struct ProbeContext {
  std::shared_ptr<UnlockProbeClient> client;
  UnlockServiceHosts hosts;
  QString disneyToken = disneyBrowserToken();
  QString netflixToken = netflixSpeedTestToken();
  QString url(const QString& host, const QString& pathAndQuery) const {
    return QStringLiteral("https://") + host + pathAndQuery;
  }
};

using UnlockProbe = std::function<QCoro::Task<UnlockResult>(ProbeContext)>;
// Every service's probe, in service order.
const std::vector<std::pair<UnlockService, UnlockProbe>>& unlockProbeTable();

// ---- constant lists ---------------------------------------------------------------------------
const QStringList& claudeRefusedRegions();
const QStringList& geminiRefusedRegions();
const QStringList& youtubeRefusalPhrases();
const QStringList& youtubeSuccessMarkers();
const QStringList& tiktokRefusalPhrases();
inline constexpr const char* kBahamutUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/122.0.0.0 Safari/537.36";

// ---- extractors -------------------------------------------------------------------------------
// "key" then ":" (not necessarily right after), blanks, and a quoted value.
std::optional<QString> findQuotedValue(const QString& text, const QString& key);
// What follows "loc=" on the first line starting with it.
std::optional<QString> traceLocation(const QString& text);
enum class JsonWanted { text, truth };
// Depth first: a map's own key when it has the wanted type, else its values in order; a list's
// elements in order.
std::optional<QJsonValue> findJsonValue(const QString& key, const QJsonValue& node,
                                        JsonWanted wanted);

// ---- decisions --------------------------------------------------------------------------------
// Netflix: a final result from the speed-test answer (none: go on to the title pages).
std::optional<UnlockResult> netflixSpeedTestVerdict(std::optional<int> status, const QString& body);
enum class NetflixTitlesOutcome { originalsOnly, blocked, checkRegion, failed };
NetflixTitlesOutcome classifyNetflixTitles(int a, int b);
// A result for every outcome but checkRegion.
std::optional<UnlockResult> netflixTitlesResult(NetflixTitlesOutcome outcome, int a, int b);
QString netflixRegionFromLocation(const std::optional<QString>& location);

// A token to carry into the next step, or the final result.
using DisneyStepResult = std::variant<QString, UnlockResult>;
DisneyStepResult disneyDeviceStep(int status, const QString& body);
DisneyStepResult disneyTokenStep(int status, const QString& body);
bool disneyPreviewFlag(const std::optional<QUrl>& homeFinalUrl);
// A result from the refresh answer, or none to go on to the www page.
std::optional<UnlockResult> disneyGraphVerdict(int status, const QString& body, bool preview);
UnlockResult disneyFallbackVerdict(int status, const QString& body);

std::optional<QString> youtubeRegion(const QString& body);
UnlockResult youtubePremiumVerdict(int status, const QString& body);
// No compliance answer: network failure (with the trace's region).
UnlockResult chatGptVerdict(const std::optional<QString>& traceBody,
                            const std::optional<QString>& complianceBody);
UnlockResult claudeVerdict(const QString& traceBody);
UnlockResult geminiVerdict(const QString& body);

struct TikTokAnswer {
  int status = 0;
  QString body;
};
UnlockStatus tiktokStatusVerdict(const TikTokAnswer& a);
std::optional<QString> tiktokRegion(const TikTokAnswer& a);
// Whether the first answer decides on its own.
bool tiktokFirstDecides(const std::optional<TikTokAnswer>& first);
UnlockResult tiktokVerdict(const std::optional<TikTokAnswer>& first,
                           const std::optional<TikTokAnswer>& second);

UnlockResult primeVideoVerdict(const QString& body);
UnlockResult spotifyVerdict(int status, const QString& body, const QUrl& finalUrl);
UnlockResult bilibiliVerdict(const QString& body);

// ---- probes -----------------------------------------------------------------------------------
QCoro::Task<UnlockResult> probeNetflix(ProbeContext ctx);
QCoro::Task<UnlockResult> probeDisneyPlus(ProbeContext ctx);
QCoro::Task<UnlockResult> probeYouTubePremium(ProbeContext ctx);
QCoro::Task<UnlockResult> probeChatGpt(ProbeContext ctx);
QCoro::Task<UnlockResult> probeClaude(ProbeContext ctx);
QCoro::Task<UnlockResult> probeGemini(ProbeContext ctx);
QCoro::Task<UnlockResult> probeTikTok(ProbeContext ctx);
QCoro::Task<UnlockResult> probePrimeVideo(ProbeContext ctx);
QCoro::Task<UnlockResult> probeSpotify(ProbeContext ctx);
QCoro::Task<UnlockResult> probeBilibili(ProbeContext ctx);
QCoro::Task<UnlockResult> probeBahamut(ProbeContext ctx);

}  // namespace vusk::screens::tools
