#pragma once

// The pages the screenshot gallery renders. A page is a QML view with the view-model it is
// shown over and its named states; each area of the client registers its pages by one
// function that pages/all.cpp calls (a static registrar in a static library would be dropped
// by the linker).

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vusk {
class Clock;
}

namespace vusk::gallery {

class GalleryFixture;

// What a state needs of the stand-in peers and the client before it can be shown.
enum class Needs { nothing, signedIn, connected };
QString toString(Needs needs);

// What a factory, a preparation and the properties see of the shot being made.
struct ShotContext {
  GalleryFixture& fixture;
  Clock& clock;              // the virtual clock the view-models run on
  QString lang;              // en, zh_CN, ru, ja
  QString skin;              // a skin id
  bool dark = false;         // the theme
  QSize size;                // the window
  QString state;             // the name of the state being shot
  QObject* model = nullptr;  // what the page's factory made (null without a factory)
  QObject* root = nullptr;   // the page's root object, once loaded (for a preparation)
};

using ModelFactory = std::function<std::unique_ptr<QObject>(ShotContext&)>;
using Preparation = std::function<QCoro::Task<void>(ShotContext&)>;
using PropertiesFor = std::function<QVariantMap(const ShotContext&)>;

struct GalleryState {
  QString name;
  Needs needs = Needs::nothing;
  Preparation prepare;  // may be empty
  QVariantMap initial;  // over the page's properties
};

// How the page's root item sits in the window: stretched over it, or at its own size in the
// middle (dialogs, cards).
enum class Placement { fill, centre };

struct GalleryPage {
  QString id;
  QUrl url;              // qrc:/<URI>/<File>.qml
  ModelFactory factory;  // may be empty
  bool glass = false;    // draws glass: real only on the rhi backend
  std::vector<GalleryState> states;
  Placement placement = Placement::fill;
  // The initial property the view-model is handed in.
  QString modelProperty = QStringLiteral("model");
  PropertiesFor properties;  // may be empty
  // Shows a web engine's page: its pixels depend on the engine's own timing, so two runs are
  // not compared picture for picture.
  bool webContent = false;
};

class GalleryRegistry {
 public:
  // Refuses an empty or repeated id, a page without states and a repeated state name.
  void add(GalleryPage page);
  const std::vector<GalleryPage>& pages() const { return pages_; }
  const GalleryPage* find(const QString& id) const;

 private:
  std::vector<GalleryPage> pages_;
};

// A state that needs nothing and does nothing: the page as its factory made it.
GalleryState plainState(QString name = QStringLiteral("default"), QVariantMap initial = {});

// Shell-style pattern match (*, ?, [...]) of a whole id; "a*,b" matches what either glob does.
bool globMatches(const QString& pattern, const QString& text);

}  // namespace vusk::gallery
