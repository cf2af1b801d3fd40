// The journeys program.
//   journeys --list                     every journey and the languages it runs in
//   journeys <journey> [--lang L] [--out DIR]
//                                       runs one journey in language L (default en); its
//                                       pictures and the client's logs go to DIR/<journey>-<L>/
// Run by the journey itself, never by hand: with VUSK_JOURNEY_FD set, this program is the
// client (see client_driver.h).

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "channel.h"
#include "client_driver.h"
#include "journey_run.h"
#include "l10n/message_catalogue.h"

int main(int argc, char** argv) {
  using namespace vusk::journeys;
  if (std::getenv(kChannelFdVariable)) {
    // The client sees only its program name, as when the user starts it.
    char* own[] = {argv[0], nullptr};
    return runClient(1, own);
  }
  std::string id;
  RunOptions options;
  options.out = std::filesystem::path(argv[0]).parent_path().parent_path() / "journeys";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--ctest") {
      for (const Journey& j : allJourneys())
        for (const QString& lang : j.languages)
          std::printf("%s %s\n", j.id.c_str(), lang.toUtf8().constData());
      return 0;
    }
    if (a == "--list") {
      for (const Journey& j : allJourneys())
        std::printf("%-24s %s  %s\n", j.id.c_str(), j.languages.join(u',').toUtf8().constData(),
                    j.story.c_str());
      return 0;
    }
    if (a == "--lang" && i + 1 < argc) {
      options.language = QString::fromUtf8(argv[++i]);
    } else if (a == "--out" && i + 1 < argc) {
      options.out = argv[++i];
    } else if (!a.empty() && a[0] != '-' && id.empty()) {
      id = a;
    } else {
      std::fprintf(stderr, "usage: journeys --list | journeys <journey> [--lang L] [--out DIR]\n");
      return 2;
    }
  }
  // The journey's own side needs no window, only Qt's basic services.
  QCoreApplication application(argc, argv);
  for (const Journey& j : allJourneys()) {
    if (j.id != id) continue;
    if (!vusk::catalogueExists(options.language)) {
      std::fprintf(stderr, "no language %s (en, zh_CN, ru, ja)\n",
                   options.language.toUtf8().constData());
      return 2;
    }
    return runJourney(j, options);
  }
  std::fprintf(stderr, "no journey \"%s\" (journeys --list)\n", id.c_str());
  return 2;
}
