#include "screens/home/controls/recommended_apps.h"

#include <QPointer>
#include <QQmlEngine>

#include "foundation/started_task.h"
#include "panel/app_http.h"
#include "panel/panel_startup.h"
#include "panel_api/commerce/plan_list.h"
#include "panel_api/screen_actions/home_actions.h"

namespace vusk::screens::home {

std::vector<board::RecommendedApp> recommendedApps(const board::BoardConfig* config) {
  const board::BoardConfig* c = config ? config : board::boardConfigInstance();
  if (!c) return {};
  return c->fields().recommendedApps;
}

const state::HolderDef<bool> isPanelReady{
    QStringLiteral("isPanelReady"),
    [](state::Ref& ref) {
      return ref.watch(panel_api::panelStartupStatusProvider) == board::InitializationStatus::ready;
    },
    /*computed=*/true};

quint32 stableNameHash(const QString& text) {
  // FNV-1a over the UTF-16 code units: the same name gives the same hue in every run.
  quint32 h = 2166136261u;
  for (const QChar c : text) {
    h ^= c.unicode();
    h *= 16777619u;
  }
  return h;
}

LetterAvatar letterAvatar(const QString& name, bool dark) {
  LetterAvatar a;
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return a;
  a.hasLetter = true;
  // The first character, a surrogate pair kept whole.
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  a.letter = trimmed.left(length).toUpper();
  a.hue = static_cast<int>(stableNameHash(trimmed) % 360u);
  a.fill = QColor::fromHslF(a.hue / 360.0, 0.45, dark ? 0.30 : 0.86);
  a.ink = QColor::fromHslF(a.hue / 360.0, 0.65, dark ? 0.85 : 0.28);
  return a;
}

QColor tilePlaceholderColour(bool dark) {
  return dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 10);
}

// ---- one tile ----

struct TileLogoLoad {
  // The fetcher (and the network access behind it) is held for the whole download.
  static QCoro::Task<void> run(std::shared_ptr<board::ImageFetcher> fetcher, QString logo,
                               QPointer<RecommendedAppTileModel> tile) {
    QImage image;
    try {
      ImageRequestSpec request;
      request.url = QUrl(logo);
      request.followRedirects = true;
      request.maxRedirects = 5;
      const board::ImageAnswer answer = co_await fetcher->fetchImageWithFallback(request);
      if (answer.status == 200) image = QImage::fromData(answer.body);
    } catch (...) {
      image = QImage();  // a failed fetch shows the letter avatar
    }
    if (tile) tile->logoArrived(image);
  }
};

RecommendedAppTileModel::RecommendedAppTileModel(board::RecommendedApp app,
                                                 std::shared_ptr<board::ImageFetcher> fetcher,
                                                 LinkOpener open,
                                                 bool dark, QObject* parent)
    : QObject(parent), app_(std::move(app)), open_(std::move(open)), dark_(dark) {
  if (!open_) open_ = [](const QString& link) { return panel_api::openHttpLink(link); };
  const QUrl logo(app_.logo);
  if (app_.logo.trimmed().isEmpty() || !fetcher || !logo.isValid()) return;
  loading_ = true;
  startDetached(
      TileLogoLoad::run(std::move(fetcher), app_.logo, QPointer<RecommendedAppTileModel>(this)));
}

RecommendedAppTileModel::~RecommendedAppTileModel() = default;

void RecommendedAppTileModel::setDark(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  emit lookChanged();
}

QString RecommendedAppTileModel::face() const {
  if (loading_) return QStringLiteral("loading");
  if (!image_.isNull()) return QStringLiteral("image");
  return QStringLiteral("letter");
}

void RecommendedAppTileModel::logoArrived(const QImage& image) {
  loading_ = false;
  image_ = image;
  emit faceChanged();
}

bool RecommendedAppTileModel::open() { return open_(app_.url); }

// ---- the strip ----

RecommendedAppsStripModel::RecommendedAppsStripModel(
    state::Container& container, std::shared_ptr<board::ImageFetcher> fetcher,
    std::function<std::vector<board::RecommendedApp>()> apps, LinkOpener open, QObject* parent)
    : QObject(parent),
      container_(container),
      fetcher_(std::move(fetcher)),
      apps_(std::move(apps)),
      open_(std::move(open)) {
  if (!apps_) apps_ = [] { return recommendedApps(); };
  ready_ = container_.holder(isPanelReady).listen([this](bool, bool) { rebuild(); });
  rebuild();
}

RecommendedAppsStripModel::~RecommendedAppsStripModel() { ready_.reset(); }

void RecommendedAppsStripModel::setDark(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  for (auto& tile : tiles_) tile->setDark(dark);
  emit darkChanged();
}

void RecommendedAppsStripModel::rebuild() {
  std::vector<board::RecommendedApp> apps = apps_();
  if (builds_ > 0 && apps == shownApps_) return;
  ++builds_;
  shownApps_ = std::move(apps);
  std::vector<std::unique_ptr<RecommendedAppTileModel>> old = std::move(tiles_);
  tiles_.clear();
  // Fewer than two apps show nothing: no tile is built, no logo fetched.
  if (static_cast<int>(shownApps_.size()) >= kStripMinimumApps)
    for (const auto& app : shownApps_) {
      auto tile = std::make_unique<RecommendedAppTileModel>(app, fetcher_, open_, dark_);
      // Handed to the views by tileAt: they must never take it over.
      QQmlEngine::setObjectOwnership(tile.get(), QQmlEngine::CppOwnership);
      tiles_.push_back(std::move(tile));
    }
  emit tilesChanged();
  // The views of the old tiles let go of them in the change above; they go on the next turn.
  for (auto& tile : old) tile.release()->deleteLater();
}

QObject* RecommendedAppsStripModel::tileAt(int index) const {
  if (!shown() || index < 0 || index >= static_cast<int>(tiles_.size())) return nullptr;
  return tiles_[static_cast<std::size_t>(index)].get();
}

}  // namespace vusk::screens::home
