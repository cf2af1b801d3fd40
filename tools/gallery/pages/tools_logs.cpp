// The logs page: the whole list at its end, and narrowed by a level chip and a search text,
// also at its end, over a log of the core's connection lines and the client's own lines.

#include <QCoreApplication>
#include <memory>
#include <string>

#include "pages/all.h"
#include "screens/tools/logs/logs_page.h"
#include "state/app_holders.h"

namespace vusk::gallery {

namespace {

using screens::tools::LogsPageInputs;
using screens::tools::LogsPageModel;

// What the page reads, of its own: the shot's log and no remembered scroll place.
struct LogsParts {
  state::Container container;
  GlobalAppState global;

  LogsParts() {
    container.overrideValue(holders::isMobileViewProvider, false);
    updateRuntimeState(container, [](const AppState& s) {
      AppState next = s;
      next.logs = {};
      for (int i = 0; i < 120; ++i) next.logs = next.logs.added(sampleLine(i));
      return next;
    });
  }

  static Log sampleLine(int i) {
    const std::string time = "2027-01-01 05:" + std::to_string(10 + i / 60) + ":" +
                             (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + ".412";
    const std::string port = std::to_string(51200 + i);
    switch (i % 6) {
      case 0:
        return Log{LogLevel::error,
                   "[TCP] dial Proxy (match DomainSuffix(example.org)) 10.0.0.1:" + port +
                       " --> api.example.org:443 error: connect timed out after 5s",
                   time};
      case 1:
        return Log{LogLevel::warning, "[DNS] upstream 1.1.1.1 slow: 1840ms for cdn.example.net",
                   time};
      case 2:
        return Log{LogLevel::app, "[setup] profile applied, 38 nodes", time};
      case 3:
        return Log{
            LogLevel::error,
            "[UDP] dial DIRECT 10.0.0.1:" + port + " --> 8.8.8.8:53 error: network unreachable",
            time};
      default:
        return Log{LogLevel::info,
                   "[TCP] 10.0.0.1:" + port + " --> www.example.com:443 match Match using Proxy",
                   time};
    }
  }
};

class ShownLogs : private LogsParts, public LogsPageModel {
 public:
  explicit ShownLogs(Clock& clock)
      : LogsPageModel(LogsPageInputs{clock, container, global, nullptr, nullptr}) {}
};

}  // namespace

void registerToolsLogsPages(GalleryRegistry& registry) {
  GalleryState filtered{
      .name = QStringLiteral("filtered"), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        auto* page = static_cast<ShownLogs*>(c.model);
        QCoreApplication::processEvents();  // the page finds its scaffold after its first frame
        page->tapLevel(QStringLiteral("error"));
        if (ui::PageScaffoldState* scaffold = page->scaffold()) {
          scaffold->openSearch();
          scaffold->setSearchText(QStringLiteral("tcp"));
        }
        co_return;
      }};
  registry.add({
      .id = QStringLiteral("logs"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/LogsScene.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<ShownLogs>(c.clock);
      },
      .states = {plainState(QStringLiteral("at-end")), filtered},
  });
}

}  // namespace vusk::gallery
