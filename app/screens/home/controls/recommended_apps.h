#pragma once

// The recommended apps of the remote configuration as the home page shows them: the list, the
// truth value that turns true once the panel start-up is ready (so the strip rebuilds when the
// configuration has arrived), one tile's view-model (a letter avatar while its logo loads or
// when it fails, the logo picture once it came) and the strip's view-model (nothing for fewer
// than two apps).

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/state/state_container.h"
#include "panel/board_config.h"

namespace vusk::board {
class ImageFetcher;
}

namespace vusk::screens::home {

// A copy of the configuration's recommended apps, in its order; empty while no configuration
// holder exists (null: the process-wide one).
std::vector<board::RecommendedApp> recommendedApps(const board::BoardConfig* config = nullptr);

// True exactly while the panel start-up status is ready.
extern const state::HolderDef<bool> isPanelReady;

// The strip shows nothing for fewer apps than this; its tiles stand this far apart.
inline constexpr int kStripMinimumApps = 2;
inline constexpr double kStripGap = 12;
inline constexpr double kStripHeight = 96;
inline constexpr double kTileWidth = 76;
inline constexpr double kTileCircle = 58;

// The letter avatar of an app without a shown logo.
struct LetterAvatar {
  bool hasLetter = false;  // false: the apps icon on the placeholder colour
  QString letter;          // the trimmed name's first character, upper-cased
  int hue = 0;             // 0..359, the same for the same trimmed name
  QColor fill;
  QColor ink;
  bool operator==(const LetterAvatar&) const = default;
};
// A stable non-negative hash of the text (the same in every run).
quint32 stableNameHash(const QString& text);
LetterAvatar letterAvatar(const QString& name, bool dark);
// The circle's fill while a logo loads (and behind the apps icon): white at 26/255 in dark,
// black at 4 % in light.
QColor tilePlaceholderColour(bool dark);

// Opens an http or https link in the browser; false for anything else.
using LinkOpener = std::function<bool(const QString& link)>;

class RecommendedAppTileModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString url READ url CONSTANT)
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY lookChanged)
  // "letter": the avatar; "loading": the placeholder circle; "image": the logo picture.
  Q_PROPERTY(QString face READ face NOTIFY faceChanged)
  Q_PROPERTY(QImage logoImage READ logoImage NOTIFY faceChanged)
  Q_PROPERTY(bool hasLetter READ hasLetter CONSTANT)
  Q_PROPERTY(QString letter READ letter CONSTANT)
  Q_PROPERTY(QColor avatarFill READ avatarFill NOTIFY lookChanged)
  Q_PROPERTY(QColor avatarInk READ avatarInk NOTIFY lookChanged)
  Q_PROPERTY(QColor placeholderColor READ placeholderColor NOTIFY lookChanged)
  Q_PROPERTY(double tileWidth READ tileWidth CONSTANT)
  Q_PROPERTY(double circleSize READ circleSize CONSTANT)

 public:
  // With a logo and a fetcher the logo starts loading at once; without a fetcher a logo
  // counts as failed. `open` defaults to the browser opener of http and https links.
  RecommendedAppTileModel(board::RecommendedApp app, std::shared_ptr<board::ImageFetcher> fetcher,
                          LinkOpener open = {}, bool dark = true, QObject* parent = nullptr);
  ~RecommendedAppTileModel() override;

  const board::RecommendedApp& app() const { return app_; }
  QString name() const { return app_.name; }
  QString url() const { return app_.url; }
  bool dark() const { return dark_; }
  void setDark(bool dark);
  QString face() const;
  QImage logoImage() const { return image_; }
  bool hasLetter() const { return avatar().hasLetter; }
  QString letter() const { return avatar().letter; }
  QColor avatarFill() const { return avatar().fill; }
  QColor avatarInk() const { return avatar().ink; }
  QColor placeholderColor() const { return tilePlaceholderColour(dark_); }
  double tileWidth() const { return kTileWidth; }
  double circleSize() const { return kTileCircle; }
  bool loading() const { return loading_; }

  // A tap anywhere on the tile: hands the app's link to the opener (which takes only http and
  // https links); true when it was opened.
  Q_INVOKABLE bool open();

 signals:
  void faceChanged();
  void lookChanged();

 private:
  friend struct TileLogoLoad;
  LetterAvatar avatar() const { return letterAvatar(app_.name, dark_); }
  void logoArrived(const QImage& image);

  board::RecommendedApp app_;
  LinkOpener open_;
  bool dark_ = true;
  bool loading_ = false;
  QImage image_;
};

// The strip of the recommended apps: rebuilt when the panel start-up becomes ready (or when the
// container's readiness changes), empty for fewer than two apps.
class RecommendedAppsStripModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY tilesChanged)
  Q_PROPERTY(int count READ count NOTIFY tilesChanged)
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
  Q_PROPERTY(double gap READ gap CONSTANT)
  Q_PROPERTY(double stripHeight READ stripHeight CONSTANT)

 public:
  // `apps` reads the current list (none: recommendedApps() of the process's configuration).
  RecommendedAppsStripModel(state::Container& container,
                            std::shared_ptr<board::ImageFetcher> fetcher,
                            std::function<std::vector<board::RecommendedApp>()> apps = {},
                            LinkOpener open = {}, QObject* parent = nullptr);
  ~RecommendedAppsStripModel() override;

  bool shown() const { return static_cast<int>(tiles_.size()) >= kStripMinimumApps; }
  int count() const { return shown() ? static_cast<int>(tiles_.size()) : 0; }
  bool dark() const { return dark_; }
  void setDark(bool dark);
  double gap() const { return kStripGap; }
  double stripHeight() const { return kStripHeight; }
  // How many times the tile list was built.
  int builds() const { return builds_; }

  // The strip's item builder: the i-th tile (null out of range or while nothing is shown).
  Q_INVOKABLE QObject* tileAt(int index) const;

 signals:
  void tilesChanged();
  void darkChanged();

 private:
  void rebuild();

  state::Container& container_;
  std::shared_ptr<board::ImageFetcher> fetcher_;
  std::function<std::vector<board::RecommendedApp>()> apps_;
  LinkOpener open_;
  bool dark_ = true;
  std::vector<board::RecommendedApp> shownApps_;
  std::vector<std::unique_ptr<RecommendedAppTileModel>> tiles_;
  state::Subscription ready_;
  int builds_ = 0;
};

}  // namespace vusk::screens::home
