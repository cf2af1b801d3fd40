// The unlock check page: before a check, while it runs (some rows done, the others still
// spinning) and finished with every kind of verdict. The services are outside the loopback
// world, so the probes answer from a script; the page and its run are the real ones.

#include <memory>

#include "foundation/gate.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "screens/tools/unlock/unlock_check_page.h"

namespace vusk::gallery {

namespace {

using namespace screens::tools;
// The page's own kinds, not the stored records' of the same names.
using screens::tools::UnlockReason;
using screens::tools::UnlockResult;
using screens::tools::UnlockService;
using screens::tools::UnlockStatus;

UnlockResult scripted(UnlockService s) {
  switch (s) {
    case UnlockService::netflix:
      return {s, UnlockStatus::available, QStringLiteral("HK")};
    case UnlockService::disneyPlus:
      return {s, UnlockStatus::partial, QStringLiteral("GB"), UnlockReason::comingSoon,
              std::nullopt};
    case UnlockService::youtubePremium:
      return {s, UnlockStatus::available, QStringLiteral("HK")};
    case UnlockService::chatgpt:
      return unlockFailure(s, UnlockReason::network);
    case UnlockService::claude:
      return {s, UnlockStatus::unavailable, QStringLiteral("HK"), UnlockReason::regionUnsupported,
              std::nullopt};
    case UnlockService::gemini:
      return {s, UnlockStatus::unavailable, QStringLiteral("HKG"), UnlockReason::regionUnsupported,
              std::nullopt};
    case UnlockService::tiktok:
      return {s, UnlockStatus::available, QStringLiteral("JP")};
    case UnlockService::primeVideo:
      return {s, UnlockStatus::available, QStringLiteral("HK")};
    case UnlockService::spotify:
      return unlockFailure(s, UnlockReason::httpStatus, QStringLiteral("500_502"));
    case UnlockService::bilibiliHkMcTw:
      return {s, UnlockStatus::available};
    case UnlockService::bahamutAnime:
      return {s, UnlockStatus::unavailable, std::nullopt, UnlockReason::ipBanned, std::nullopt};
  }
  return unlockFailure(s, UnlockReason::badResponse);
}

// The page with scripted probes; those held answer only when the page goes (their results are
// then dropped, as after leaving the page).
class ScriptedUnlockPage final : public UnlockCheckPage {
 public:
  ScriptedUnlockPage(UnlockCheckSources sources, std::shared_ptr<Gate> held)
      : UnlockCheckPage(std::move(sources)), held_(std::move(held)) {}
  ~ScriptedUnlockPage() override {
    dispose();
    held_->open();
  }

 private:
  std::shared_ptr<Gate> held_;
};

// Mid-run, the first five services have answered; in every other state all of them answer.
ModelFactory unlockPage() {
  return [](ShotContext& c) -> std::unique_ptr<QObject> {
    const size_t answeredAtOnce = c.state == u"mid-run" ? 5 : kUnlockServices.size();
    auto held = std::make_shared<Gate>();
    UnlockCheckSources sources;
    sources.clock = &c.clock;
    sources.mixedPort = [] { return std::optional<int>(7890); };
    UnlockProbeTable table;
    for (size_t i = 0; i < kUnlockServices.size(); ++i) {
      const UnlockService s = kUnlockServices[i];
      const bool waits = i >= answeredAtOnce;
      table.emplace_back(s, [s, waits, held](ProbeContext) -> QCoro::Task<UnlockResult> {
        std::shared_ptr<Gate> gate = held;
        if (waits) co_await Gate::wait(gate);
        co_return scripted(s);
      });
    }
    sources.probes = std::move(table);
    return std::make_unique<ScriptedUnlockPage>(std::move(sources), held);
  };
}

GalleryState started(QString name) {
  return {.name = std::move(name), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
            static_cast<UnlockCheckPage*>(c.model)->runUnlockChecks();
            co_return;
          }};
}

}  // namespace

void registerToolsUnlockPages(GalleryRegistry& registry) {
  const QUrl url(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/UnlockCheckPage.qml"));
  registry.add({
      .id = QStringLiteral("unlock-check"),
      .url = url,
      .factory = unlockPage(),
      .states = {plainState(QStringLiteral("idle")), started(QStringLiteral("mid-run")),
                 started(QStringLiteral("finished"))},
  });
}

}  // namespace vusk::gallery
