#pragma once

// The small stateless tiles other pages are built from (the about page's section and row, the
// theme colour swatch, the per-app routing page's section title and empty state) as QML reads
// their rules (`SmallTiles.swatchLook(...)` and the rest).

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace vusk::ui {

// ---- the colour swatch ----

struct SwatchLook {
  QColor foreground;    // the given one, else white or dark text on the colour
  QString spokenLabel;  // the label, else "#" and six upper-case hex digits
  QColor border;        // the outline colour: full when selected, else at 12 %
  double borderWidth = 1;
  bool showLabel = false;
  bool showCheck = false;  // selected and without a label
};
SwatchLook swatchLook(const QColor& colour, bool selected, const std::optional<QString>& label,
                      const std::optional<QColor>& foreground, const QColor& outline);

// ---- the QML face ----

class SmallTilesSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SmallTiles)
  QML_SINGLETON
 public:
  explicit SmallTilesSingleton(QObject* parent = nullptr) : QObject(parent) {}

  // {"foreground", "spokenLabel", "border", "borderWidth", "showLabel", "showCheck"}; an empty
  // label, or a foreground that is not a colour (null, undefined), counts as none.
  Q_INVOKABLE QVariantMap swatchLook(const QColor& colour, bool selected, const QString& label,
                                     const QVariant& foreground, const QColor& outline) const;
  // The routing page's empty state texts.
  Q_INVOKABLE QString routingEmptyText() const;
  Q_INVOKABLE QString routingAddText() const;
  // The stale-data line's stock message and its retry word.
  Q_INVOKABLE QString staleDataText() const;
  Q_INVOKABLE QString retryText() const;
};

}  // namespace vusk::ui
