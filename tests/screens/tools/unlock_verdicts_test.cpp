// The unlock check's decisions without any network: the result vocabulary, the text extractors
// and each service's verdict rules on the answers that matter (refusals, odd statuses, region
// sources, malformed bodies).

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "screens/tools/unlock/unlock_probes.h"

namespace vusk::screens::tools {
namespace {

using S = UnlockService;
using St = UnlockStatus;
using R = UnlockReason;

// The arguments fill UnlockResult by position, so a change to its field order must be followed
// here. Whatever a call leaves out is expected to be absent: res(S::tiktok, St::unavailable)
// stands for a result without region, reason or detail.
UnlockResult res(S s, St st, std::optional<QString> region = std::nullopt,
                 std::optional<R> reason = std::nullopt,
                 std::optional<QString> detail = std::nullopt) {
  return {s, st, std::move(region), reason, std::move(detail)};
}

TEST(UnlockVocabulary, ResultTextAndConstructors) {
  EXPECT_EQ(
      res(S::netflix, St::available, QStringLiteral("US")).toString(),
      QStringLiteral("UnlockResult(netflix, available, region=US, reason=none, detail=none)"));
  EXPECT_EQ(unlockFailure(S::disneyPlus, R::httpStatus, QStringLiteral("500")).toString(),
            QStringLiteral(
                "UnlockResult(disneyPlus, failed, region=none, reason=httpStatus, detail=500)"));
  // A failed status takes its reason from the HTTP status: 502 gives httpStatus with the detail
  // "502", and the region already known is kept.
  EXPECT_EQ(unlockResultFor(S::tiktok, St::failed, QStringLiteral("JP"), 502),
            res(S::tiktok, St::failed, QStringLiteral("JP"), R::httpStatus, QStringLiteral("502")));
  // With no HTTP status at all there was no answer to judge, so the reason becomes network.
  EXPECT_EQ(unlockResultFor(S::tiktok, St::failed, std::nullopt),
            res(S::tiktok, St::failed, std::nullopt, R::network));
  // A result that did not fail drops the status, so the 200 appears in neither reason nor detail.
  EXPECT_EQ(unlockResultFor(S::tiktok, St::available, QStringLiteral("JP"), 200),
            res(S::tiktok, St::available, QStringLiteral("JP")));
  // Normalizing trims and uppercases. Text that is blank after trimming becomes no region instead
  // of an empty one.
  EXPECT_EQ(normalizeRegion(QStringLiteral("  hk ")), QStringLiteral("HK"));
  EXPECT_EQ(normalizeRegion(QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(kUnlockServices.size(), unlockProbeTable().size());
  // The table has to follow the order of kUnlockServices, since entry i of one is matched with
  // entry i of the other.
  for (size_t i = 0; i < kUnlockServices.size(); ++i)
    EXPECT_EQ(unlockProbeTable()[i].first, kUnlockServices[i]);
}

TEST(UnlockExtractors, QuotedValuesTraceLinesAndJsonSearch) {
  // Spaces around the colon are skipped and the value comes back as written. Uppercasing and
  // cutting "hk-en" down to "HK" is left to the verdicts.
  EXPECT_EQ(findQuotedValue(QStringLiteral(R"({"region" :  "hk-en"})"), QStringLiteral("region")),
            QStringLiteral("hk-en"));
  // The colon need not follow the key at once; a value that is no text gives nothing.
  EXPECT_EQ(findQuotedValue(QStringLiteral(R"("GL" x: "JP")"), QStringLiteral("GL")),
            QStringLiteral("JP"));
  EXPECT_EQ(findQuotedValue(QStringLiteral(R"({"region": 5})"), QStringLiteral("region")),
            std::nullopt);
  // The value has no closing quote, as in a body that was cut off, and the half-read text must not
  // pass for a region.
  EXPECT_EQ(findQuotedValue(QStringLiteral(R"({"region": "open)"), QStringLiteral("region")),
            std::nullopt);
  // The first loc line wins over a later one, and the carriage return of a CRLF line end does not
  // become part of the value.
  EXPECT_EQ(traceLocation(QStringLiteral("fl=1\r\nip=1.2.3.4\r\nloc=SG\r\nloc=US\n")),
            QStringLiteral("SG"));
  // The key must open its line. A plain search for "loc=" would find it inside "xloc=US" and
  // report a wrong region.
  EXPECT_EQ(traceLocation(QStringLiteral("fl=1\nxloc=US\n")), std::nullopt);
  const QJsonValue doc = QJsonDocument::fromJson(
                             R"({"a": {"countryCode": 7}, "b": [{"countryCode": "FR"}],
                                 "countryCodeX": "no", "c": {"inSupportedLocation": false}})")
                             .object();
  // The search goes on past a key whose value has the wrong type: the number 7 under "a" is
  // skipped and "FR" is found inside the array under "b". The key must match whole, so
  // "countryCodeX" does not count.
  EXPECT_EQ(findJsonValue(QStringLiteral("countryCode"), doc, JsonWanted::text)->toString(),
            QStringLiteral("FR"));
  // A found false differs from finding nothing. The Disney rules depend on this, as a false flag
  // and a missing flag lead to different verdicts.
  EXPECT_EQ(findJsonValue(QStringLiteral("inSupportedLocation"), doc, JsonWanted::truth)->toBool(),
            false);
  EXPECT_FALSE(findJsonValue(QStringLiteral("inSupportedLocation"), doc, JsonWanted::text));
}

TEST(UnlockNetflix, SpeedTestTitlesAndRegionRules) {
  // A 403 settles the matter without a body. The other answers either yield a country or give
  // nullopt, which means undecided and not failed.
  EXPECT_EQ(netflixSpeedTestVerdict(403, {}),
            res(S::netflix, St::unavailable, std::nullopt, R::ipBanned));
  EXPECT_EQ(netflixSpeedTestVerdict(
                200, QStringLiteral(R"({"targets":[{"location":{"country":"jp"}}]})")),
            res(S::netflix, St::available, QStringLiteral("JP")));
  // Without targets, unreadable or failed: on to the title pages.
  EXPECT_EQ(netflixSpeedTestVerdict(200, QStringLiteral(R"({"targets":[]})")), std::nullopt);
  EXPECT_EQ(netflixSpeedTestVerdict(200, QStringLiteral("<html>")), std::nullopt);
  EXPECT_EQ(netflixSpeedTestVerdict(std::nullopt, {}), std::nullopt);

  struct Case {
    int a, b;
    NetflixTitlesOutcome outcome;
  };
  // A 403 on the second title means blocked, whatever the first one said. Two 404s mean originals
  // only. One page that was found or redirected is enough to go on to the region, as 404 with 200
  // and 301 with 500 show, while 500 with 502 leaves nothing to judge.
  const Case cases[] = {{404, 404, NetflixTitlesOutcome::originalsOnly},
                        {404, 403, NetflixTitlesOutcome::blocked},
                        {200, 403, NetflixTitlesOutcome::blocked},
                        {404, 200, NetflixTitlesOutcome::checkRegion},
                        {301, 500, NetflixTitlesOutcome::checkRegion},
                        {500, 502, NetflixTitlesOutcome::failed}};
  for (const Case& c : cases) EXPECT_EQ(classifyNetflixTitles(c.a, c.b), c.outcome) << c.a << c.b;
  EXPECT_EQ(netflixTitlesResult(NetflixTitlesOutcome::originalsOnly, 404, 404),
            res(S::netflix, St::partial, std::nullopt, R::originalsOnly));
  EXPECT_EQ(netflixTitlesResult(NetflixTitlesOutcome::blocked, 403, 200),
            res(S::netflix, St::unavailable));
  // Both title statuses are joined into the detail, so a failure shows what each page answered.
  EXPECT_EQ(netflixTitlesResult(NetflixTitlesOutcome::failed, 500, 502),
            res(S::netflix, St::failed, std::nullopt, R::httpStatus, QStringLiteral("500_502")));
  // This outcome has no final result yet, because the region must still be read from a redirect
  // target.
  EXPECT_EQ(netflixTitlesResult(NetflixTitlesOutcome::checkRegion, 200, 200), std::nullopt);

  // The region is the part of the first path segment before the hyphen, in capitals: "hk-en" gives
  // "HK".
  EXPECT_EQ(
      netflixRegionFromLocation(QStringLiteral("https://www.netflix.com/hk-en/title/80018499")),
      QStringLiteral("HK"));
  // US is the default when the location names no region: no location at all, a path that starts
  // with "title", or an empty first segment.
  EXPECT_EQ(netflixRegionFromLocation(std::nullopt), QStringLiteral("US"));
  EXPECT_EQ(netflixRegionFromLocation(QStringLiteral("/title/80018499")), QStringLiteral("US"));
  EXPECT_EQ(netflixRegionFromLocation(QStringLiteral("https://www.netflix.com//title")),
            QStringLiteral("US"));
}

// The device and token steps each return either a finished UnlockResult, which ends the check, or
// the text the next step needs. std::get throws when the other alternative is held, so these lines
// also check which way a step went.
TEST(UnlockDisney, StepsAndTheRefreshAnswer) {
  EXPECT_EQ(std::get<UnlockResult>(disneyDeviceStep(403, {})),
            res(S::disneyPlus, St::unavailable, std::nullopt, R::ipBanned));
  EXPECT_EQ(std::get<QString>(disneyDeviceStep(200, QStringLiteral(R"({"assertion":"a1"})"))),
            QStringLiteral("a1"));
  // The assertion must be text. The number 1 is not converted, and the answer counts as malformed.
  EXPECT_EQ(std::get<UnlockResult>(disneyDeviceStep(200, QStringLiteral(R"({"assertion":1})"))),
            unlockFailure(S::disneyPlus, R::badResponse));
  // The refusal in the body outranks the status. Without that rule this 400 would be reported as a
  // plain HTTP failure, like the 500 below.
  EXPECT_EQ(
      std::get<UnlockResult>(disneyTokenStep(400, QStringLiteral(R"({"e":"forbidden-location"})"))),
      res(S::disneyPlus, St::unavailable, std::nullopt, R::ipBanned));
  // An error page can arrive with status 200, so the body is searched for a refusal before a token
  // is looked for.
  EXPECT_EQ(std::get<UnlockResult>(disneyTokenStep(200, QStringLiteral("<h1>403 ERROR</h1>"))),
            res(S::disneyPlus, St::unavailable, std::nullopt, R::ipBanned));
  EXPECT_EQ(std::get<QString>(disneyTokenStep(200, QStringLiteral(R"({"refresh_token":"r"})"))),
            QStringLiteral("r"));
  EXPECT_EQ(std::get<UnlockResult>(disneyTokenStep(500, QStringLiteral("oops"))),
            unlockFailure(S::disneyPlus, R::httpStatus, QStringLiteral("500")));

  EXPECT_TRUE(disneyPreviewFlag(std::nullopt));  // a failed home page counts as the preview
  EXPECT_TRUE(disneyPreviewFlag(QUrl(QStringLiteral("https://www.disneyplus.com/preview"))));
  EXPECT_FALSE(disneyPreviewFlag(QUrl(QStringLiteral("https://www.disneyplus.com/en-gb"))));

  const QString jp = QStringLiteral(
      R"({"extensions":{"sdk":{"session":{"location":{"countryCode":"JP"},"inSupportedLocation":false}}}})");
  // JP counts as available even though the flag says false and the preview is set, so the country
  // is judged before either of them.
  EXPECT_EQ(disneyGraphVerdict(200, jp, true),
            res(S::disneyPlus, St::available, QStringLiteral("JP")));
  const QString gb =
      QStringLiteral(R"({"x":{"location":{"countryCode":"GB"},"inSupportedLocation":false}})");
  // The same GB answer is read in two ways. With the preview flag it is unavailable and the region
  // is dropped; without it the service is partial, coming soon, and GB is kept.
  EXPECT_EQ(disneyGraphVerdict(200, gb, true), res(S::disneyPlus, St::unavailable));
  EXPECT_EQ(disneyGraphVerdict(200, gb, false),
            res(S::disneyPlus, St::partial, QStringLiteral("GB"), R::comingSoon));
  EXPECT_EQ(disneyGraphVerdict(
                200, QStringLiteral(R"({"countryCode":"US","inSupportedLocation":true})"), false),
            res(S::disneyPlus, St::available, QStringLiteral("US")));
  // A country without the support flag is malformed. Reading the missing flag as false would turn
  // a broken answer into a comingSoon verdict.
  EXPECT_EQ(disneyGraphVerdict(200, QStringLiteral(R"({"countryCode":"US"})"), false),
            unlockFailure(S::disneyPlus, R::badResponse));
  // No country, a failed status or unreadable JSON gives no verdict here, which leaves the
  // decision open instead of reporting a failure.
  EXPECT_EQ(disneyGraphVerdict(200, QStringLiteral(R"({"data":null})"), false), std::nullopt);
  EXPECT_EQ(disneyGraphVerdict(500, gb, false), std::nullopt);
  EXPECT_EQ(disneyGraphVerdict(200, QStringLiteral("not json"), false), std::nullopt);

  // At this point readable JSON with status 200 still means unavailable. Only an unreadable body
  // or another status is a failure.
  EXPECT_EQ(disneyFallbackVerdict(200, QStringLiteral("{}")), res(S::disneyPlus, St::unavailable));
  EXPECT_EQ(disneyFallbackVerdict(200, QStringLiteral("<html>")),
            unlockFailure(S::disneyPlus, R::badResponse));
  EXPECT_EQ(disneyFallbackVerdict(401, QStringLiteral("{}")),
            unlockFailure(S::disneyPlus, R::httpStatus, QStringLiteral("401")));
}

TEST(UnlockYouTube, RefusalBeatsStatusAndRegionSources) {
  // The refusal is matched without regard to case and wins although the text also contains
  // "YouTube Premium". The region is still reported, with "cn" normalized to "CN".
  EXPECT_EQ(
      youtubePremiumVerdict(
          200, QStringLiteral(R"("GL":"cn" YouTube PREMIUM is NOT available in your COUNTRY)")),
      res(S::youtubePremium, St::unavailable, QStringLiteral("CN"), R::regionUnsupported));
  EXPECT_EQ(youtubePremiumVerdict(200, QStringLiteral(R"({"countryCode":"us"} enjoy ad-free)")),
            res(S::youtubePremium, St::available, QStringLiteral("US")));
  // A known marker in the page is enough for available; the region is optional.
  EXPECT_EQ(youtubePremiumVerdict(200, QStringLiteral(R"({"browseId":"SPunlimited"})")),
            res(S::youtubePremium, St::available));
  // The page names a country but neither offers nor refuses the service, so the verdict is a
  // failure. The region is kept, trimmed from " de " to "DE".
  EXPECT_EQ(youtubePremiumVerdict(200, QStringLiteral("<span id='country-code'> de </span>")),
            res(S::youtubePremium, St::failed, QStringLiteral("DE"), R::badResponse));
  // With status 429 the words in the body do not count as an offer, so an error page that mentions
  // the product cannot pass as available.
  EXPECT_EQ(youtubePremiumVerdict(429, QStringLiteral("youtube premium")),
            res(S::youtubePremium, St::failed, std::nullopt, R::httpStatus, QStringLiteral("429")));
}

TEST(UnlockAiServices, ChatGptClaudeAndGemini) {
  // The first argument is the trace text, the second the API's body. The body decides and the
  // trace only adds the region, so a missing trace does not spoil the verdict.
  EXPECT_EQ(chatGptVerdict(std::nullopt, QStringLiteral("{}")), res(S::chatgpt, St::available));
  EXPECT_EQ(chatGptVerdict(QStringLiteral("loc=sg\n"),
                           QStringLiteral(R"({"error":"UNSUPPORTED_COUNTRY"})")),
            res(S::chatgpt, St::unavailable, QStringLiteral("SG"), R::regionUnsupported));
  // Without the API's body there is nothing to decide on, yet the region from the trace survives
  // in the failed result.
  EXPECT_EQ(chatGptVerdict(QStringLiteral("loc=SG\n"), std::nullopt),
            res(S::chatgpt, St::failed, QStringLiteral("SG"), R::network));

  // For Claude the trace location is the whole evidence. It is uppercased before the country is
  // judged, so "hk" is refused as "HK", and a trace without a loc line is malformed.
  EXPECT_EQ(claudeVerdict(QStringLiteral("loc=hk\n")),
            res(S::claude, St::unavailable, QStringLiteral("HK"), R::regionUnsupported));
  EXPECT_EQ(claudeVerdict(QStringLiteral("loc=JP\n")),
            res(S::claude, St::available, QStringLiteral("JP")));
  EXPECT_EQ(claudeVerdict(QStringLiteral("ip=1\n")), unlockFailure(S::claude, R::badResponse));

  // The code is read from a fixed place in the page and must be three capitals with a closing
  // quote. Lowercase "hkg" and the cut-off "US" below are therefore malformed, not regions.
  EXPECT_EQ(geminiVerdict(QStringLiteral(R"(x,2,1,200,"HKG",y)")),
            res(S::gemini, St::unavailable, QStringLiteral("HKG"), R::regionUnsupported));
  EXPECT_EQ(geminiVerdict(QStringLiteral(R"(,2,1,200,"USA")")),
            res(S::gemini, St::available, QStringLiteral("USA")));
  EXPECT_EQ(geminiVerdict(QStringLiteral(R"(,2,1,200,"hkg")")),
            unlockFailure(S::gemini, R::badResponse));
  EXPECT_EQ(geminiVerdict(QStringLiteral(R"(,2,1,200,"US)")),
            unlockFailure(S::gemini, R::badResponse));
}

TEST(UnlockTikTok, FirstAnswerAndTheHomePage) {
  const TikTokAnswer banned{403, QStringLiteral("forbidden")};
  const TikTokAnswer homeJp{200, QStringLiteral(R"({"region":"jp-x"})")};
  // A refusal in the first answer does not settle the check, since the home page can still supply
  // the region. Here the verdict comes from the first answer and "JP" from the second, cut from
  // "jp-x".
  EXPECT_FALSE(tiktokFirstDecides(banned));
  EXPECT_EQ(tiktokVerdict(banned, homeJp), res(S::tiktok, St::unavailable, QStringLiteral("JP")));
  const TikTokAnswer traceUs{200, QStringLiteral(R"("region":"US")")};
  // A region in a good first answer is enough, so the verdict stands without a home page.
  EXPECT_TRUE(tiktokFirstDecides(traceUs));
  EXPECT_EQ(tiktokVerdict(traceUs, std::nullopt),
            res(S::tiktok, St::available, QStringLiteral("US")));
  // When both answers fail, the detail names the later one, 503 and not 502.
  EXPECT_EQ(tiktokVerdict(TikTokAnswer{502, {}}, TikTokAnswer{503, {}}),
            res(S::tiktok, St::failed, std::nullopt, R::httpStatus, QStringLiteral("503")));
  EXPECT_EQ(tiktokVerdict(std::nullopt, std::nullopt),
            res(S::tiktok, St::failed, std::nullopt, R::network));
  // A refusal is recognized by its text even under status 200, and by status 451 with an empty
  // body below.
  EXPECT_EQ(tiktokVerdict(std::nullopt, TikTokAnswer{200, QStringLiteral("Access Denied")}),
            res(S::tiktok, St::unavailable));
  EXPECT_EQ(tiktokVerdict(TikTokAnswer{200, QStringLiteral("ok")}, TikTokAnswer{451, {}}),
            res(S::tiktok, St::unavailable));
}

TEST(UnlockOthers, PrimeSpotifyBilibili) {
  // The restriction flag is judged first, and the territory is left out of the refusal even though
  // the body names CN.
  EXPECT_EQ(
      primeVideoVerdict(QStringLiteral(R"({"isServiceRestricted":true,"currentTerritory":"CN"})")),
      res(S::primeVideo, St::unavailable, std::nullopt, R::regionUnsupported));
  EXPECT_EQ(primeVideoVerdict(QStringLiteral(R"({"currentTerritory":"de"})")),
            res(S::primeVideo, St::available, QStringLiteral("DE")));
  EXPECT_EQ(primeVideoVerdict(QStringLiteral(R"({"currentTerritory":""})")),
            res(S::primeVideo, St::available));
  EXPECT_EQ(primeVideoVerdict(QStringLiteral("<html>")),
            unlockFailure(S::primeVideo, R::badResponse));

  // The first path segment here is "api", which must not be taken for a region. The cases using
  // this address therefore rest on the body and the status.
  const QUrl api(QStringLiteral("https://www.spotify.com/api/content/v1/country-selector"));
  // The region in the final address wins over the one in the body: "hk-zh" gives HK although the
  // body says SE.
  EXPECT_EQ(spotifyVerdict(200, QStringLiteral(R"({"countryCode":"SE"})"),
                           QUrl(QStringLiteral("https://www.spotify.com/hk-zh/api/x"))),
            res(S::spotify, St::available, QStringLiteral("HK")));
  EXPECT_EQ(spotifyVerdict(200, QStringLiteral(R"({"countryCode":"se"})"), api),
            res(S::spotify, St::available, QStringLiteral("SE")));
  EXPECT_EQ(spotifyVerdict(200, QStringLiteral("Spotify is NOT available in your country"), api),
            res(S::spotify, St::unavailable));
  // Status 451 is a refusal, while 500 says nothing about the region and stays a failure.
  EXPECT_EQ(spotifyVerdict(451, {}, api), res(S::spotify, St::unavailable));
  EXPECT_EQ(spotifyVerdict(500, {}, api),
            res(S::spotify, St::failed, std::nullopt, R::httpStatus, QStringLiteral("500")));

  EXPECT_EQ(bilibiliVerdict(QStringLiteral(R"({"code":0})")),
            res(S::bilibiliHkMcTw, St::available));
  EXPECT_EQ(bilibiliVerdict(QStringLiteral(R"({"code":-10403})")),
            res(S::bilibiliHkMcTw, St::unavailable, std::nullopt, R::regionUnsupported));
  // The code must be a number inside an object. Neither the text "0" nor the array [0] may be read
  // as success.
  EXPECT_EQ(bilibiliVerdict(QStringLiteral(R"({"code":"0"})")),
            unlockFailure(S::bilibiliHkMcTw, R::badResponse));
  EXPECT_EQ(bilibiliVerdict(QStringLiteral("[0]")),
            unlockFailure(S::bilibiliHkMcTw, R::badResponse));
}

}  // namespace
}  // namespace vusk::screens::tools
