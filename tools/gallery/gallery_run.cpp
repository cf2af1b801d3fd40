#include "gallery_run.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

#include "foundation/clock.h"
#include "gallery_client.h"
#include "gallery_fixture.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/qml_warnings.h"
#include "ui_kit/text/language_fonts.h"
#include "ui_kit/theme/app_theme.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

Q_IMPORT_QML_PLUGIN(Vusk_UiKitPlugin)

namespace vusk::gallery {

namespace {

using Millis = std::chrono::milliseconds;

// A whole number of every usual animation period (250 ms to 12 s).
constexpr Millis kAnimationGrid{120000};

// Animation time moves only when the gallery steps it, so every run shoots the same frame.
class SteppingAnimationDriver final : public QAnimationDriver {
 public:
  void step(Millis by) {
    elapsed_ += by.count();
    advance();
  }
  // Moves on to the next whole multiple of `grid`: a control whose phase follows the animation
  // clock (the striped bar of an indeterminate progress bar) then starts at the same phase in
  // every shot, however many shots came before it.
  void alignTo(Millis grid) {
    const qint64 g = grid.count();
    if (elapsed_ % g != 0) step(Millis(g - elapsed_ % g));
  }
  qint64 elapsed() const override { return elapsed_; }

 private:
  qint64 elapsed_ = 0;
};

SteppingAnimationDriver& animationDriver() {
  static SteppingAnimationDriver* driver = [] {
    auto* d = new SteppingAnimationDriver;  // lives as long as the process
    d->install();
    return d;
  }();
  return *driver;
}

struct TaskState {
  bool done = false;
  std::exception_ptr error;
};

QCoro::Task<void> drive(QCoro::Task<void> task, std::shared_ptr<TaskState> state) {
  try {
    co_await std::move(task);
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
}

QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// Runs `task` on the event loop until it ends or `limit` of wall time has gone; the problem
// when it failed or ran out of time. A task that ran out of time is left running (its frame
// may still be resumed), so what it uses is kept alive by the caller.
std::optional<QString> runWithin(QCoro::Task<void> task, Clock& wall, Millis limit,
                                 const QString& what, bool* timedOut) {
  auto state = std::make_shared<TaskState>();
  auto runner = std::make_unique<QCoro::Task<void>>(drive(std::move(task), state));
  const auto start = wall.monotonic();
  // The loop sleeps until an event comes (the task resumes in one), waking every few
  // milliseconds to look at the limit: a wait on the peers takes no processor.
  QTimer wake;
  wake.start(5);
  while (!state->done && wall.monotonic() - start <= limit)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  if (!state->done) {
    *timedOut = true;
    (void)runner.release();
    return QStringLiteral("%1 took more than %2 s").arg(what).arg(limit.count() / 1000);
  }
  if (state->error) return QStringLiteral("%1 failed: %2").arg(what, describe(state->error));
  return std::nullopt;
}

QString sizeText(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

void applyLanguage(const QString& lang) {
  installCatalogueMessageSource();
  if (auto locale = parseLocaleTag(lang)) loadAppMessages(*locale);
  ui::followLanguageFonts();
}

void applyLook(const QString& skin, bool dark) {
  ui::setBuildTimeSkinId(skin.toStdString());
  ui::setDarkActive(dark);
  ui::ThemeSingleton::refreshAll();
}

void place(QQuickItem* item, QQuickWindow& window, Placement placement) {
  item->setParentItem(window.contentItem());
  const QSizeF area = window.size();
  if (placement == Placement::fill) {
    item->setSize(area);
    return;
  }
  // The item keeps its own size, which follows its content as it lays out (a wrapped title
  // grows a dialog after its first layout), and stays in the middle as that size moves.
  if (item->width() <= 0) item->setWidth(item->implicitWidth());
  if (item->height() <= 0) item->setHeight(item->implicitHeight());
  auto centre = [item, area] {
    item->setPosition(QPointF(std::max(0.0, (area.width() - item->width()) / 2),
                              std::max(0.0, (area.height() - item->height()) / 2)));
  };
  centre();
  QObject::connect(item, &QQuickItem::widthChanged, item, centre);
  QObject::connect(item, &QQuickItem::heightChanged, item, centre);
}

// Everything one shot made, released in an order where nothing outlives what it reads. A
// preparation that ran out of time may still be resumed: its shot is then never released.
struct Shot {
  Shot(GalleryFixture& fixture, const GalleryOptions& o, const QString& skin, QSize size)
      : ctx{fixture, clock, o.lang, skin, o.dark, size, nullptr} {}
  VirtualClock clock;
  ShotContext ctx;
  std::unique_ptr<QObject> model;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
  std::unique_ptr<QObject> root;
  // The skin's backdrop behind the page, where the skin puts one behind every page.
  std::unique_ptr<QObject> backdrop;
  ~Shot() {
    backdrop.reset();
    root.reset();
    window.reset();
    engine.reset();
    model.reset();
  }
};

// What the process keeps beside the containers: the app state and settings a new container
// starts from (a container's writes reach them), the lists' scroll offsets and measured rows,
// and the skin (a page drawn under another skin sets it as it builds).
// Each shot starts from what its needs bring, whatever an earlier shot left there: a state that
// needs nothing sees a first start, a signed-in one what the gallery's client holds. What was
// there is put back when the shot is done.
class SeededProcessState {
 public:
  SeededProcessState(GalleryFixture& fixture, Needs needs)
      : appState_(globalAppState().appState),
        config_(globalAppState().config),
        skin_(ui::buildTimeSkinId()) {
    resetProcessState();
    CompositionClient* client = needs == Needs::nothing ? nullptr : fixture.ownClient();
    if (client) {
      GlobalAppState& g = globalAppState();
      g.appState = client->container().read(holders::appStateHolder);
      g.config = client->container().read(holders::configHolder);
    }
  }
  ~SeededProcessState() {
    GlobalAppState& g = globalAppState();
    g.appState = std::move(appState_);
    g.config = std::move(config_);
    g.resetPageCaches();
    if (ui::buildTimeSkinId() != skin_) {
      ui::setBuildTimeSkinId(skin_);
      ui::ThemeSingleton::refreshAll();
    }
  }
  SeededProcessState(const SeededProcessState&) = delete;
  SeededProcessState& operator=(const SeededProcessState&) = delete;

 private:
  AppState appState_;
  Config config_;
  std::string skin_;
};

ShotResult shoot(const GalleryPage& page, const GalleryState& state, const GalleryOptions& o,
                 const QString& skin, QSize size, GalleryFixture& fixture, Clock& wall) {
  ShotResult r{page.id, state.name, skin, size, page.glass, {}, {}};
  test::QmlWarningCollector warnings;
  // Outlives the shot's parts: what they write to the process on their way out is put back too.
  std::optional<SeededProcessState> seeded;
  auto shot = std::make_unique<Shot>(fixture, o, skin, size);
  ShotContext& ctx = shot->ctx;
  ctx.state = state.name;
  bool timedOut = false;
  auto keepIfTimedOut = [&] {
    if (timedOut) (void)shot.release();
  };

  if (auto problem =
          runWithin(fixture.ensure(state.needs), wall, kPreparationLimit,
                    QStringLiteral("bringing up '%1'").arg(toString(state.needs)), &timedOut)) {
    r.problems << *problem;
    keepIfTimedOut();
    return r;
  }
  seeded.emplace(fixture, state.needs);
  try {
    if (page.factory) shot->model = page.factory(ctx);
  } catch (const std::exception& e) {
    r.problems << QStringLiteral("view-model failed: %1").arg(QString::fromUtf8(e.what()));
    return r;
  }
  ctx.model = shot->model.get();
  QVariantMap props = page.properties ? page.properties(ctx) : QVariantMap{};
  for (auto it = state.initial.cbegin(); it != state.initial.cend(); ++it)
    props.insert(it.key(), it.value());
  if (ctx.model) props.insert(page.modelProperty, QVariant::fromValue(ctx.model));

  animationDriver().alignTo(kAnimationGrid);
  shot->engine = std::make_unique<QQmlEngine>();
  shot->engine->addImportPath(QStringLiteral("qrc:/"));
  warnings.watch(*shot->engine);
  QQuickWindow* window = nullptr;
  {
    QQmlComponent component(shot->engine.get(), page.url);
    if (component.isError()) {
      for (const auto& e : component.errors()) warnings.add(e.toString());
    } else {
      shot->root.reset(component.createWithInitialProperties(props));
      if (!shot->root)
        for (const auto& e : component.errors()) warnings.add(e.toString());
    }
  }
  if (shot->root) {
    if (auto* own = qobject_cast<QQuickWindow*>(shot->root.get())) {
      window = own;
      window->resize(size);
    } else if (auto* item = qobject_cast<QQuickItem*>(shot->root.get())) {
      shot->window = std::make_unique<QQuickWindow>();
      window = shot->window.get();
      window->resize(size);
      place(item, *window, page.placement);
      // As in the client, a page of a skin that wraps its pages lies on the skin's backdrop.
      if (qAlpha(ui::adjustThemeForSkin(ui::stockTheme(true)).pageBackground) == 0) {
        QQmlComponent wrapper(shot->engine.get(),
                              QUrl(QStringLiteral("qrc:/Vusk/UiKit/theme/ShieldPageWrapper.qml")));
        shot->backdrop.reset(wrapper.create());
        if (auto* backdrop = qobject_cast<QQuickItem*>(shot->backdrop.get())) {
          backdrop->setParentItem(window->contentItem());
          backdrop->setZ(-1);
          backdrop->setSize(window->size());
        } else {
          for (const auto& e : wrapper.errors()) warnings.add(e.toString());
        }
      }
    } else {
      warnings.add(QStringLiteral("the page's root is neither an item nor a window"));
    }
  } else if (warnings.seen().isEmpty()) {
    warnings.add(QStringLiteral("the page did not load"));
  }
  if (window) {
    window->setColor(QColor::fromRgba(ui::pageBackgroundColor()));
    window->setFlag(Qt::FramelessWindowHint);
    // The software scene graph grabs a window that was never shown, drawing its one frame in
    // the grab itself: the controls that animate by the wall clock (the busy indicator, an
    // indeterminate progress bar) then start and are drawn in the same instant, at their
    // first phase, on every run. The rhi backend draws on the display.
    if (o.rhi) window->show();
    SteppingAnimationDriver& driver = animationDriver();
    QCoreApplication::processEvents();
    ctx.root = shot->root.get();
    if (state.prepare) {
      if (auto problem = runWithin(state.prepare(ctx), wall, kPreparationLimit,
                                   QStringLiteral("preparation"), &timedOut))
        r.problems << *problem;
    }
    if (r.problems.isEmpty()) {
      for (Millis t{0}; t < kSettleTime; t += kAnimationStep) {
        driver.step(kAnimationStep);
        shot->clock.advance(kAnimationStep);
        QCoreApplication::processEvents();
      }
      QImage image = window->grabWindow();
      if (image.isNull()) {
        r.problems << QStringLiteral("the window could not be grabbed");
      } else {
        image.setDevicePixelRatio(1);
        if (o.check) r.findings = checkWindow(*window, image);
        if (image.size() != size)
          r.problems << QStringLiteral("the picture is %1, not %2")
                            .arg(sizeText(image.size()), sizeText(size));
        if (isFlatImage(image)) r.problems << QStringLiteral("the picture is one flat colour");
        const QString rel =
            QStringLiteral("%1/%2-%3/%4/%5@%6.png")
                .arg(o.lang, skin, o.dark ? "dark" : "light", sizeText(size), page.id, state.name);
        const QString path = QDir(o.out).filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (image.convertToFormat(QImage::Format_RGB32).save(path, "PNG"))
          r.file = rel;
        else
          r.problems << QStringLiteral("cannot write %1").arg(path);
      }
    }
    window->hide();
  }
  // The web engine says once, whenever its start-up gets there, that it has no graphics
  // backend of its own (it draws in software): that line belongs to no page.
  for (const QString& w : warnings.seen())
    if (!w.trimmed().startsWith(QLatin1String("No suitable graphics backend found")))
      r.problems << w;
  keepIfTimedOut();
  return r;
}

QJsonArray findingsJson(const std::vector<Finding>& findings) {
  QJsonArray a;
  for (const Finding& f : findings)
    a.append(QJsonObject{{"kind", f.kind}, {"item", f.item}, {"detail", f.detail}});
  return a;
}

AllowList loadAllowLists(const QStringList& files, QStringList* errors) {
  AllowList allow;
  for (const QString& path : files) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      *errors << QStringLiteral("%1: cannot be read").arg(path);
      continue;
    }
    allow.load(QString::fromUtf8(f.readAll()), path, errors);
  }
  return allow;
}

void writeText(const QString& path, const QByteArray& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(text);
  file.commit();
}

// findings.txt: one line a finding, its key and what is wrong; and the report's judgement,
// with the allow-list entries it used in kAllowUsedFile.
void writeFindings(const GalleryOptions& o, GalleryReport& report) {
  AllowList allow = loadAllowLists(o.allowFiles, &report.allowErrors);
  report.judged = !o.allowFiles.isEmpty();
  QByteArray text;
  for (const ShotResult& s : report.shots) {
    for (const Finding& f : s.findings) {
      const QString key = findingKey(f, s.page, s.state, o.lang, sizeText(s.size), s.skin,
                                     o.dark ? QStringLiteral("dark") : QStringLiteral("light"));
      text += (key + u'\t' + f.detail + u'\n').toUtf8();
      if (report.judged && !allow.allows(key)) report.newFindings << key + u'\t' + f.detail;
    }
  }
  QDir().mkpath(o.out);
  writeText(QDir(o.out).filePath(QStringLiteral("findings.txt")), text);
  if (!report.judged) return;
  QByteArray used;
  for (const QString& place : allow.used()) used += (place + u'\n').toUtf8();
  writeText(QDir(o.out).filePath(QString::fromLatin1(kAllowUsedFile)), used);
}

void writeIndex(const GalleryOptions& o, const GalleryReport& report) {
  QJsonArray shots;
  for (const ShotResult& s : report.shots) {
    shots.append(QJsonObject{{"findings", findingsJson(s.findings)},
                             {"page", s.page},
                             {"state", s.state},
                             {"skin", s.skin},
                             {"size", sizeText(s.size)},
                             {"glass", s.glass},
                             {"file", s.file},
                             {"ok", s.problems.isEmpty()},
                             {"problems", QJsonArray::fromStringList(s.problems)}});
  }
  QJsonArray sizes, skins;
  for (QSize s : o.sizes) sizes.append(sizeText(s));
  for (const QString& s : o.skins) skins.append(s);
  const QJsonObject index{{"lang", o.lang},
                          {"theme", o.dark ? "dark" : "light"},
                          {"backend", o.rhi ? "rhi" : "software"},
                          {"skins", skins},
                          {"sizes", sizes},
                          {"failures", report.failures()},
                          {"shots", shots}};
  QDir().mkpath(o.out);
  QSaveFile file(QDir(o.out).filePath(QStringLiteral("index.json")));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(index).toJson());
  file.commit();
}

}  // namespace

int GalleryReport::failures() const {
  int n = 0;
  for (const ShotResult& s : shots) n += s.problems.isEmpty() ? 0 : 1;
  return n;
}

bool isFlatImage(const QImage& image) {
  if (image.isNull()) return true;
  const QImage img = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb first = img.pixel(0, 0);
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (line[x] != first) return false;
  }
  return true;
}

QStringList unmatchedSelection(const GalleryRegistry& registry, const GalleryOptions& o) {
  QStringList wrong;
  std::vector<const GalleryPage*> chosen;
  for (const GalleryPage& p : registry.pages())
    if (globMatches(o.pageGlob, p.id)) chosen.push_back(&p);
  for (const QString& glob : o.pageGlob.split(u',')) {
    const bool any = std::any_of(registry.pages().begin(), registry.pages().end(),
                                 [&](const GalleryPage& p) { return globMatches(glob, p.id); });
    if (glob.isEmpty() || !any) wrong << QStringLiteral("--page: '%1' matches no page").arg(glob);
  }
  // With no page chosen, no state glob can be judged.
  if (chosen.empty()) return wrong;
  for (const QString& glob : o.stateGlob.split(u',')) {
    const bool any = std::any_of(chosen.begin(), chosen.end(), [&](const GalleryPage* p) {
      return std::any_of(p->states.begin(), p->states.end(),
                         [&](const GalleryState& s) { return globMatches(glob, s.name); });
    });
    if (glob.isEmpty() || !any)
      wrong << QStringLiteral("--state: '%1' matches no state of the pages chosen").arg(glob);
  }
  return wrong;
}

StaleLines staleAllowLines(const QStringList& allowFiles, const QString& runs) {
  StaleLines stale;
  const AllowList allow = loadAllowLists(allowFiles, &stale.errors);
  QSet<QString> used;
  QDirIterator it(runs, {QString::fromLatin1(kAllowUsedFile)}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (!f.open(QIODevice::ReadOnly)) {
      stale.errors << QStringLiteral("%1: cannot be read").arg(f.fileName());
      continue;
    }
    ++stale.runs;
    for (const QString& place : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
      used.insert(place);
  }
  if (stale.runs == 0)
    stale.errors << QStringLiteral("%1: no checked run wrote its %2 there")
                        .arg(runs, QString::fromLatin1(kAllowUsedFile));
  if (stale.runs > 0) stale.lines = allow.unusedOf(used);
  return stale;
}

QStringList listPages(const GalleryRegistry& registry, const GalleryOptions& o) {
  QStringList lines;
  for (const GalleryPage& p : registry.pages()) {
    if (!globMatches(o.pageGlob, p.id)) continue;
    lines << (p.glass ? p.id + QStringLiteral(" [glass]") : p.id);
    for (const GalleryState& s : p.states)
      if (globMatches(o.stateGlob, s.name))
        lines << QStringLiteral("  @%1 (needs %2)").arg(s.name, toString(s.needs));
  }
  return lines;
}

void chooseSceneBackend(bool rhi) {
  // Qt takes the choice once, before the first window; a later call only warns.
  static bool chosen = false;
  if (chosen) return;
  chosen = true;
  QQuickWindow::setGraphicsApi(rhi ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
}

GalleryReport runGallery(const GalleryRegistry& registry, const GalleryOptions& o,
                         GalleryFixture& fixture, Clock& wall) {
  GalleryReport report;
  applyLanguage(o.lang);
  fixture.setLanguage(o.lang);
  for (const QString& skin : o.skins) {
    applyLook(skin, o.dark);
    for (const GalleryPage& page : registry.pages()) {
      if (!globMatches(o.pageGlob, page.id)) continue;
      for (const GalleryState& state : page.states) {
        if (!globMatches(o.stateGlob, state.name)) continue;
        for (QSize size : o.sizes)
          report.shots.push_back(shoot(page, state, o, skin, size, fixture, wall));
      }
    }
  }
  if (o.check) writeFindings(o, report);
  writeIndex(o, report);
  return report;
}

}  // namespace vusk::gallery
