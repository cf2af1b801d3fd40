#pragma once

// The look as QML reads it: the active skin, the brightness, the design tokens, the remaps and
// the accent scope, all answered by the skin code of this folder. The app root sets `dark` on
// every rebuild and calls refresh() after the brand colour changed; bindings that read
// `revision` then read every token afresh.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace vusk::ui {

class ThemeSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Theme)
  QML_SINGLETON

  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
  Q_PROPERTY(QString skinId READ skinId NOTIFY changed)
  Q_PROPERTY(bool classic READ classic NOTIFY changed)
  Q_PROPERTY(bool skinActive READ skinActive NOTIFY changed)
  // The active skin draws dark whatever the theme (views with colours of their own follow it).
  Q_PROPERTY(bool forcesDark READ forcesDark NOTIFY changed)
  // The look drawn: dark in the dark theme and under a skin that forces dark. The kit's
  // controls take it as their default brightness.
  Q_PROPERTY(bool drawsDark READ drawsDark NOTIFY changed)
  Q_PROPERTY(QColor brandColor READ brandColor NOTIFY changed)
  Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed)
  Q_PROPERTY(QColor surfaceVariantColor READ surfaceVariantColor NOTIFY changed)
  Q_PROPERTY(QColor borderColor READ borderColor NOTIFY changed)
  Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed)
  Q_PROPERTY(QColor accentSecondaryColor READ accentSecondaryColor NOTIFY changed)
  Q_PROPERTY(QColor successColor READ successColor NOTIFY changed)
  Q_PROPERTY(QColor warningColor READ warningColor NOTIFY changed)
  Q_PROPERTY(QColor dangerColor READ dangerColor NOTIFY changed)
  Q_PROPERTY(QColor textPrimaryColor READ textPrimaryColor NOTIFY changed)
  Q_PROPERTY(double radiusSmall READ radiusSmall NOTIFY changed)
  Q_PROPERTY(double radiusMedium READ radiusMedium NOTIFY changed)
  Q_PROPERTY(double radiusLarge READ radiusLarge NOTIFY changed)
  // The rest of the palette's tokens, the brand colour's second tone and the icon style.
  Q_PROPERTY(QColor cardColor READ cardColor NOTIFY changed)
  Q_PROPERTY(QColor pageBackgroundColor READ pageBackgroundColor NOTIFY changed)
  Q_PROPERTY(QColor onAccentColor READ onAccentColor NOTIFY changed)
  Q_PROPERTY(QColor textSecondaryColor READ textSecondaryColor NOTIFY changed)
  Q_PROPERTY(QColor dividerColor READ dividerColor NOTIFY changed)
  Q_PROPERTY(bool hasBrandColor READ hasBrandColor NOTIFY changed)
  Q_PROPERTY(QColor brandAccentColor READ brandAccentColor NOTIFY changed)
  Q_PROPERTY(QString iconStyle READ iconStyle NOTIFY changed)
  // The skin puts a backdrop of its own behind every page (its theme's page background is
  // transparent): pages and the main frame then paint no background of their own.
  Q_PROPERTY(bool wrapsPages READ wrapsPages NOTIFY changed)

 public:
  explicit ThemeSingleton(QObject* parent = nullptr);
  ~ThemeSingleton() override;
  // Every live instance refreshes (one per QML engine).
  static void refreshAll();

  int revision() const { return revision_; }
  bool dark() const;
  void setDark(bool dark);
  QString skinId() const;
  bool classic() const;
  bool skinActive() const;
  bool forcesDark() const;
  bool drawsDark() const { return dark() || forcesDark(); }
  bool wrapsPages() const;
  QColor brandColor() const;
  QColor backgroundColor() const;
  QColor surfaceVariantColor() const;
  QColor borderColor() const;
  QColor accentColor() const;
  QColor accentSecondaryColor() const;
  QColor successColor() const;
  QColor warningColor() const;
  QColor dangerColor() const;
  QColor textPrimaryColor() const;
  double radiusSmall() const;
  double radiusMedium() const;
  double radiusLarge() const;
  QColor cardColor() const;
  QColor pageBackgroundColor() const;
  QColor onAccentColor() const;
  QColor textSecondaryColor() const;
  QColor dividerColor() const;
  bool hasBrandColor() const;
  QColor brandAccentColor() const;
  QString iconStyle() const;  // "none", "system" or "iconFont"

  Q_INVOKABLE QColor remapColor(const QColor& stock) const;
  Q_INVOKABLE double remapRadius(double radius) const;
  Q_INVOKABLE double contrastRatio(const QColor& a, const QColor& b) const;
  Q_INVOKABLE QColor foregroundForAccent(const QColor& accent) const;
  Q_INVOKABLE QColor secondaryTone(const QColor& colour) const;
  // `colour` with its lightness moved as far as it must to read `ratio`:1 on the opaque
  // `background`: raised on a dark background, lowered on a light one (kept when it reads).
  Q_INVOKABLE QColor readableOn(const QColor& colour, const QColor& background,
                                double ratio = 4.5) const;
  // The least opacity from `from` at which `colour` reads `ratio`:1 on the opaque `background`
  // (opacityReadingOn), and the colour or the background's own foreground, whichever reads
  // (inkReadingOn).
  Q_INVOKABLE double readableOpacity(const QColor& colour, const QColor& background, double from,
                                     double ratio = 4.5) const;
  Q_INVOKABLE QColor inkReadingOn(const QColor& colour, const QColor& background,
                                  double ratio = 4.5) const;
  // The brand colour readable on `background` in the look drawn (brandColorOn).
  Q_INVOKABLE QColor brandColorOn(const QColor& background, double tint = 0) const;
  // {"wrapped": false} under "classic"; else {"wrapped": true, "primary", "secondary",
  // "foreground", "onPrimary", "primaryContainer", "onPrimaryContainer"} for a screen of that
  // brightness whose background is `background`.
  Q_INVOKABLE QVariantMap accentScope(bool dark, const QColor& background) const;
  // The stock hairline colour through the skin's divider.
  Q_INVOKABLE QColor dividerOrColor(const QColor& stock) const;
  // For a screen whose theme has that brightness.
  Q_INVOKABLE QColor frameBackground(bool dark) const;
  // A page's own background `own`, or transparent where the skin's backdrop lies behind pages.
  Q_INVOKABLE QColor pageColor(const QColor& own) const;
  Q_INVOKABLE QColor homeBackground(bool dark) const;
  Q_INVOKABLE QVariantList brandGradient(bool dark) const;
  // A stock Material icon by name through the active skin's icon style: {"glyph", "family",
  // "mirror"}; an empty map for a name the kit does not know.
  Q_INVOKABLE QVariantMap icon(const QString& stockName) const;
  // A grouped section's frame for "system" (skinCard) or "iconFont" (skinFlatCard):
  // {"inset", "fill", "radius"}; an empty map for another style.
  Q_INVOKABLE QVariantMap sectionFrame(const QString& style, bool dark) const;
  // The active skin's screen piece ("homeShell", "navigationBar", "planCard", "signInLayout",
  // "pageWrapper"): its component address, or an empty one when the skin has none.
  Q_INVOKABLE QUrl skinComponent(const QString& part) const;
  // Every token is read afresh (after a brand colour or skin change).
  Q_INVOKABLE void refresh();

 signals:
  void changed();

 private:
  int revision_ = 0;
};

}  // namespace vusk::ui
