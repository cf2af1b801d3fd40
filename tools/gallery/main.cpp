// vusk-gallery: renders every registered page in its named states to PNG (see
// gallery_options.h for the command line). Exit status 0 when every shot is good, 1 when any
// page failed, 2 on a bad command line (a page or state glob that matches nothing among them).
// With --stale, 0 when every allow-list line matched a finding of the runs, else 1.
//
// vusk-gallery --near A.png B.png: exit status 0 when the two pictures are the same but for
// edge shading (see nearlySame), 1 when they differ, 2 when either cannot be read.

#include <unistd.h>
#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "foundation/clock.h"
#include "foundation/web_engine_env.h"
#include "gallery_fixture.h"
#include "gallery_options.h"
#include "gallery_run.h"
#include "pages/all.h"
#include "screens/support/docs/doc_page_scheme.h"

namespace {

// Two pictures of one state drawn after different histories may shade a glyph's edge a few
// levels apart (the glyph caches hold what earlier shots drew). They count as the same when
// every channel is within 32 levels and under 2,000 pixels differ: a text, a colour or a
// control that leaked from an earlier state differs by far more.
int nearlySame(const QString& a, const QString& b) {
  const QImage one = QImage(a).convertToFormat(QImage::Format_ARGB32);
  const QImage two = QImage(b).convertToFormat(QImage::Format_ARGB32);
  if (one.isNull() || two.isNull()) {
    std::fprintf(stderr, "vusk-gallery: cannot read %s\n", qPrintable(one.isNull() ? a : b));
    return 2;
  }
  if (one.size() != two.size()) {
    std::printf("sizes differ\n");
    return 1;
  }
  constexpr int kLevels = 32;
  constexpr qsizetype kPixels = 2000;
  qsizetype differing = 0;
  int widest = 0;
  for (int y = 0; y < one.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(one.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(two.constScanLine(y));
    for (int x = 0; x < one.width(); ++x) {
      if (p[x] == q[x]) continue;
      ++differing;
      widest = std::max({widest, std::abs(qRed(p[x]) - qRed(q[x])),
                         std::abs(qGreen(p[x]) - qGreen(q[x])), std::abs(qBlue(p[x]) - qBlue(q[x])),
                         std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
    }
  }
  std::printf("%lld pixels differ, by up to %d levels\n", static_cast<long long>(differing),
              widest);
  return differing <= kPixels && widest <= kLevels ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vusk::gallery;
  if (argc == 4 && std::string_view(argv[1]) == "--near")
    return nearlySame(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  GalleryOptions options;
  try {
    options = parseGalleryOptions(args);
  } catch (const OptionsError& e) {
    std::fprintf(stderr, "vusk-gallery: %s\n%s", e.what(), qPrintable(galleryUsage()));
    return 2;
  }
  if (!options.staleRuns.isEmpty()) {
    const StaleLines stale = staleAllowLines(options.allowFiles, options.staleRuns);
    for (const QString& e : stale.errors) std::fprintf(stderr, "ALLOW %s\n", qPrintable(e));
    for (const QString& l : stale.lines) std::fprintf(stderr, "STALE %s\n", qPrintable(l));
    std::printf("vusk-gallery: stale: %d allow-list lines no finding of the %d runs matched\n",
                int(stale.lines.size()), stale.runs);
    return stale.lines.isEmpty() && stale.errors.isEmpty() ? 0 : 1;
  }
  // The same picture on every machine: one pixel per logical pixel, frames drawn on the GUI
  // thread only when asked for, and the software scene graph unless rhi was chosen (which
  // then runs on the display xvfb-run provides).
  if (!options.rhi) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", "1");
  qputenv("QSG_RENDER_LOOP", "basic");
  chooseSceneBackend(options.rhi);
  // The temporary folders first: the application reads them as it starts.
  FixtureOptions fixtureOptions;
  fixtureOptions.flavour = options.flavour;
  GalleryFixture fixture(fixtureOptions);
  // The captcha dialog's web view: the engine runs without a GPU, and without its sandbox only
  // when it runs as root; its library loads as the client's does, when a web view first shows.
  vusk::prepareWebEngineEnvironment(::geteuid() == 0);
  // The article page's scheme for pages over the inline limit, registered as that library loads.
  vusk::screens::support::registerDocPageScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QGuiApplication app(argc, argv);
  QGuiApplication::styleHints()->setCursorFlashTime(0);

  GalleryRegistry registry;
  registerAllPages(registry);
  if (const QStringList wrong = unmatchedSelection(registry, options); !wrong.isEmpty()) {
    for (const QString& w : wrong) std::fprintf(stderr, "vusk-gallery: %s\n", qPrintable(w));
    return 2;
  }
  if (options.list) {
    for (const QString& line : listPages(registry, options)) std::printf("%s\n", qPrintable(line));
    return 0;
  }
  const GalleryReport report = runGallery(registry, options, fixture, vusk::systemClock());
  // The client's core stops while the application object is still there.
  fixture.shutDown();
  int written = 0;
  for (const ShotResult& s : report.shots) {
    if (!s.file.isEmpty()) ++written;
    if (s.problems.isEmpty()) continue;
    std::fprintf(stderr, "FAIL %s@%s %s %dx%d\n", qPrintable(s.page), qPrintable(s.state),
                 qPrintable(s.skin), s.size.width(), s.size.height());
    for (const QString& p : s.problems) std::fprintf(stderr, "  %s\n", qPrintable(p));
  }
  if (options.check) {
    std::map<QString, int> kinds;
    for (const ShotResult& s : report.shots)
      for (const Finding& f : s.findings) ++kinds[f.kind];
    QStringList counts;
    for (const auto& [kind, n] : kinds) counts << QStringLiteral("%1 %2").arg(kind).arg(n);
    std::printf("vusk-gallery: check: %s\n",
                counts.isEmpty() ? "no findings" : qPrintable(counts.join(QStringLiteral(", "))));
    for (const QString& e : report.allowErrors) std::fprintf(stderr, "ALLOW %s\n", qPrintable(e));
    for (const QString& n : report.newFindings) std::fprintf(stderr, "NEW %s\n", qPrintable(n));
    if (report.judged)
      std::printf("vusk-gallery: check: %d findings no allow-list names\n",
                  int(report.newFindings.size()));
  }
  std::printf("vusk-gallery: %d shots, %d written, %d failed; index in %s/index.json\n",
              int(report.shots.size()), written, report.failures(), qPrintable(options.out));
  return report.exitStatus();
}
