#include "gallery_check.h"

#include <fnmatch.h>
#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace vusk::gallery {

namespace {

constexpr double kEdge = 2.0;       // what a text's line box may stick out without being cut
constexpr double kSmallest = 10.0;  // the least pixel size a text may be drawn at
// WCAG's large text: 18 pt, or 14 pt when bold (in pixels at 96 dpi).
constexpr double kLarge = 24.0;
constexpr double kLargeBold = 18.66;
// What share of the window an item must cover to count as one taking the whole page.
constexpr double kPageWide = 0.9;
constexpr int kKeyFields = 7;  // a finding's key: kind, page@state, lang, size, skin, theme, item
// The lines of its next text a starved scrolled body shows at least.
constexpr int kBodyLines = 3;
// How far under a scrolled body a control counts as the action pinned below it.
constexpr double kActionGap = 24.0;

bool is(const QObject* o, const char* cls) { return o && o->inherits(cls); }

// "KitIcon_QMLTYPE_12" → "KitIcon", "QQuickText" → "Text".
QString typeName(const QObject* o) {
  QString n = QString::fromLatin1(o->metaObject()->className());
  for (const char* mark : {"_QMLTYPE_", "_QML_"}) {
    const qsizetype i = n.indexOf(QLatin1String(mark));
    if (i >= 0) n.truncate(i);
  }
  if (n.startsWith(QLatin1String("QQuick"))) n = n.mid(6);
  return n;
}

bool isQmlType(const QObject* o) {
  const char* cls = o->metaObject()->className();
  return std::strstr(cls, "_QMLTYPE_") || std::strstr(cls, "_QML_");
}

QString oneLine(QString s, int limit = 40) {
  s.replace(u'\n', u' ').replace(u'\t', u' ').replace(u'\r', u' ');
  s = s.simplified();
  // A long number (a port picked at run time, an order number) is no part of the item's name.
  static const QRegularExpression longNumber(QStringLiteral("[0-9]{4,}"));
  s.replace(longNumber, QStringLiteral("N"));
  // Nor is a time the clock reads (a connection's duration, an hour of the day).
  static const QRegularExpression time(QStringLiteral("\\b[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?\\b"));
  s.replace(time, QStringLiteral("T"));
  if (s.size() > limit) s = s.left(limit) + QStringLiteral("...");
  return s;
}

QString itemText(QQuickItem* item) {
  const QVariant t = item->property("text");
  if (t.metaType().id() == QMetaType::QString && !t.toString().isEmpty())
    return oneLine(t.toString());
  if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item))
    return oneLine(a->text(QAccessible::Name));
  return {};
}

// The item by the kit's types around it, its own type, its name and its text.
QString describe(QQuickItem* item) {
  QStringList outer;
  for (QQuickItem* a = item->parentItem(); a && outer.size() < 3; a = a->parentItem())
    if (isQmlType(a)) outer.prepend(typeName(a));
  QString self = typeName(item);
  if (!item->objectName().isEmpty()) self += u'#' + item->objectName();
  const QString text = itemText(item);
  if (!text.isEmpty()) self += QStringLiteral(" \"%1\"").arg(text);
  outer << self;
  return outer.join(u'>');
}

double effectiveOpacity(const QQuickItem* item) {
  double o = 1;
  for (const QQuickItem* a = item; a; a = a->parentItem()) o *= a->opacity();
  return o;
}

bool takesClicks(const QQuickItem* item) {
  // A plain text takes a press only on a link, and passes it on elsewhere.
  if (is(item, "QQuickText")) return false;
  if (item->acceptedMouseButtons() & Qt::LeftButton) return true;
  for (const QObject* c : item->children()) {
    if (!is(c, "QQuickPointerHandler") || is(c, "QQuickHoverHandler") ||
        is(c, "QQuickWheelHandler"))
      continue;
    if (c->property("enabled").toBool()) return true;
  }
  return false;
}

bool isInteractive(const QQuickItem* item) {
  if (is(item, "QQuickAbstractButton")) return true;
  if (is(item, "QQuickTextInput") || is(item, "QQuickTextEdit"))
    return !item->property("readOnly").toBool();
  if (is(item, "QQuickMouseArea")) return item->acceptedMouseButtons() & Qt::LeftButton;
  for (const QObject* c : item->children())
    if (is(c, "QQuickTapHandler") && c->property("enabled").toBool()) return true;
  return false;
}

std::vector<QQuickItem*> inPaintOrder(QQuickItem* item) {
  std::vector<QQuickItem*> kids;
  for (QQuickItem* c : item->childItems()) kids.push_back(c);
  std::stable_sort(kids.begin(), kids.end(),
                   [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
  return kids;
}

// The item a press at `scene` would be handed to first: the topmost visible, enabled item
// under the point that takes clicks (what opacity hides still takes them, as in Qt Quick).
QQuickItem* hitAt(QQuickItem* item, QPointF scene, const QQuickItem* overlay) {
  if (!item->isVisible() || !item->isEnabled()) return nullptr;
  const bool inside = item->contains(item->mapFromScene(scene));
  if (item->clip() && !inside) return nullptr;
  const auto kids = inPaintOrder(item);
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (QQuickItem* hit = hitAt(*it, scene, overlay)) return hit;
  if (item != overlay && inside && takesClicks(item)) return item;
  return nullptr;
}

QRectF sceneRect(const QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// What the item's ancestors leave of it in sight.
struct Sight {
  QRectF all;             // every clipping ancestor and scroller's viewport
  QRectF near;            // clipping ancestors up to the nearest scroller
  bool scroller = false;  // the item sits in a scroller's content
};

// With `wholeCopies`, the clip of an item that declares `property bool cutCopy: true` is left
// out: such an item shows one cut of a content that its siblings draw again, each copy clipped
// to its own part, so that the copies together show the content whole.
Sight sightOf(const QQuickItem* item, const QRectF& window, bool wholeCopies = false) {
  Sight s;
  const QRectF huge(-1e7, -1e7, 2e7, 2e7);
  s.all = huge;
  s.near = huge;
  for (const QQuickItem* a = item->parentItem(); a; a = a->parentItem()) {
    const bool flick = is(a, "QQuickFlickable");
    const bool clips = a->clip() && !(wholeCopies && a->property("cutCopy").toBool());
    if (flick || clips) s.all &= sceneRect(a);
    if (flick) s.scroller = true;
    if (!s.scroller && clips) s.near &= sceneRect(a);
  }
  if (!s.scroller) s.near &= window;
  return s;
}

bool within(const QRectF& inner, const QRectF& outer, double tolerance) {
  return outer.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(inner);
}

// A text's glyph box, from its alignment and content size.
QRectF paintedRect(QQuickItem* text) {
  const double w = text->width(), h = text->height();
  const double lp = text->property("leftPadding").toDouble();
  const double rp = text->property("rightPadding").toDouble();
  const double tp = text->property("topPadding").toDouble();
  const double bp = text->property("bottomPadding").toDouble();
  const double cw = text->property("contentWidth").toDouble();
  const double ch = text->property("contentHeight").toDouble();
  QVariant hv = text->property("effectiveHorizontalAlignment");
  if (!hv.isValid()) hv = text->property("horizontalAlignment");
  const int ha = hv.toInt(), va = text->property("verticalAlignment").toInt();
  double x = lp, y = tp;
  if (ha & Qt::AlignRight)
    x = w - rp - cw;
  else if (ha & Qt::AlignHCenter)
    x = lp + (w - lp - rp - cw) / 2;
  if (va & Qt::AlignBottom)
    y = h - bp - ch;
  else if (va & Qt::AlignVCenter)
    y = tp + (h - tp - bp - ch) / 2;
  return text->mapRectToScene(QRectF(x, y, cw, ch));
}

double luminance(QRgb c) {
  auto ch = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
}

QRgb blend(QColor over, QRgb under, double alpha) {
  auto mix = [alpha](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
  return qRgb(mix(over.red(), qRed(under)), mix(over.green(), qGreen(under)),
              mix(over.blue(), qBlue(under)));
}

bool isIconFamily(const QString& family) {
  return family.contains(QLatin1String("icon"), Qt::CaseInsensitive) ||
         family.contains(QLatin1String("symbol"), Qt::CaseInsensitive) ||
         family.contains(QLatin1String("awesome"), Qt::CaseInsensitive) ||
         family.contains(QLatin1String("emoji"), Qt::CaseInsensitive);
}

bool isIconFont(const QFont& f) { return isIconFamily(f.family()); }

// The scale the item is drawn at: its own and its ancestors'.
double drawnScale(const QQuickItem* item) {
  double s = 1;
  for (const QQuickItem* a = item; a; a = a->parentItem()) s *= a->scale();
  return s;
}

// The pixel size a text is drawn at: its font's, shrunk where the text fits itself to its box
// (fontSizeMode), and scaled as its ancestors are.
double drawnPixelSize(QQuickItem* text, const QFont& font, const QString& content) {
  double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
  if (text->property("fontSizeMode").toInt() != 0) {
    const QFontMetricsF metrics(font);
    const int lines = std::max(1, text->property("lineCount").toInt());
    double fit = 1;
    if (lines == 1) {
      const double natural = metrics.horizontalAdvance(content);
      const double drawn = text->property("contentWidth").toDouble();
      if (natural > 0 && drawn > 0) fit = std::min(fit, drawn / natural);
    } else {
      const double natural = lines * metrics.lineSpacing();
      const double drawn = text->property("contentHeight").toDouble();
      if (natural > 0 && drawn > 0) fit = std::min(fit, drawn / natural);
    }
    px *= fit;
  }
  return px * drawnScale(text);
}

// The families a text's glyphs are drawn from, icon and emoji faces left out, and symbols
// (an emoji drawn by whatever face has it, a dingbat) with them.
QSet<QString> glyphFamilies(const QFont& font, const QString& content) {
  QString letters;
  for (const uint c : content.toUcs4())
    if (QChar::category(c) != QChar::Symbol_Other && c != 0xFE0F && c != 0x200D)
      letters += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
  QTextLayout layout(letters, font);
  layout.beginLayout();
  while (layout.createLine().isValid()) {
  }
  layout.endLayout();
  QSet<QString> families;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QString family = run.rawFont().familyName();
    if (!family.isEmpty() && !isIconFamily(family)) families.insert(family);
  }
  return families;
}

// A text's words as drawn: the markup of a styled, rich or Markdown text left out.
QString plainContent(QQuickItem* text) {
  const QString content = text->property("text").toString();
  // Text.PlainText 0, RichText 1, AutoText 2, MarkdownText 3, StyledText 4.
  const int format = text->property("textFormat").toInt();
  if (format == 0 || (format == 2 && !Qt::mightBeRichText(content))) return content;
  QTextDocument doc;
  if (format == 3)
    doc.setMarkdown(content);
  else
    doc.setHtml(content);
  return doc.toPlainText();
}

quint32 binOf(QRgb p) {
  return quint32(qRed(p) >> 3) << 10 | quint32(qGreen(p) >> 3) << 5 | quint32(qBlue(p) >> 3);
}

// The text's contrast: the colour behind it is the picture's commonest colour in its glyph
// box; the text's colour, the box's pixel farthest from that one or, when higher, its own
// colour laid over that background at its opacity (a thin glyph's edge pixels are blended).
std::optional<double> measureContrast(QQuickItem* text, const QImage& picture, const QRectF& box) {
  const QRect r = box.toAlignedRect() & picture.rect();
  if (r.width() * r.height() < 20) return std::nullopt;
  QHash<quint32, int> bins;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = line[x];
      ++bins[binOf(p)];
    }
  }
  quint32 top = 0;
  int most = -1;
  for (auto it = bins.cbegin(); it != bins.cend(); ++it)
    if (it.value() > most) most = it.value(), top = it.key();
  long sr = 0, sg = 0, sb = 0, n = 0;
  double farthest = 1;
  std::vector<QRgb> pixels;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = line[x];
      pixels.push_back(p);
      if (binOf(p) != top) continue;
      sr += qRed(p), sg += qGreen(p), sb += qBlue(p), ++n;
    }
  }
  const QRgb bg = qRgb(int(sr / n), int(sg / n), int(sb / n));
  for (QRgb p : pixels) farthest = std::max(farthest, contrastRatio(p, bg));
  if (!text) return farthest;
  // Nothing in the box stands out: the text is not drawn there (an opaque item lies over it).
  if (farthest < 1.1) return farthest;
  const QColor own = text->property("color").value<QColor>();
  const double alpha = own.alphaF() * effectiveOpacity(text);
  const double declared = contrastRatio(blend(own, bg, alpha), bg);
  return std::max(farthest, declared);
}

// A graphic that is not a text: a busy or progress indicator, whose strokes must reach 3:1.
bool isGraphic(const QQuickItem* item) {
  return is(item, "QQuickBusyIndicator") || item->property("graphic").toBool();
}

struct Walk {
  QQuickWindow& window;
  QImage picture;
  QRectF windowRect;
  QQuickItem* overlay = nullptr;
  bool modal = false;
  std::vector<Finding> findings;
  QSet<QString> seen;

  QHash<const QQuickItem*, int> paintOrder;  // each shown item's place in the drawing order
  QHash<const QQuickItem*, QRectF> controlBoxes;  // what answers presses in each item, in sight

  void numberInPaintOrder(QQuickItem* item) {
    paintOrder.insert(item, int(paintOrder.size()));
    for (QQuickItem* c : inPaintOrder(item)) numberInPaintOrder(c);
  }

  // Whether `over` is drawn after `item` (a press on a text lands on what lies under it too).
  bool drawnOver(const QQuickItem* over, const QQuickItem* item) const {
    return paintOrder.value(over, -1) > paintOrder.value(item, -1);
  }

  void add(const QString& kind, QQuickItem* item, const QString& detail) {
    Finding f{kind, describe(item), detail};
    if (seen.contains(f.kind + u'\t' + f.item)) return;
    seen.insert(f.kind + u'\t' + f.item);
    findings.push_back(std::move(f));
  }

  bool underOverlay(const QQuickItem* item) const {
    return overlay && (item == overlay || overlay->isAncestorOf(item));
  }

  // The layer an item is part of: an open pop-up (or what the pop-ups' overlay holds), a dialog,
  // sheet, drawer or overlay, or an item declaring `property bool scrim: true`.
  QQuickItem* layerOf(QQuickItem* item) const {
    for (QQuickItem* a = item; a; a = a->parentItem())
      if (isLayer(a)) return a;
    return nullptr;
  }

  bool pageWide(const QQuickItem* item) const {
    const QRectF b = sceneRect(item) & windowRect;
    return b.width() * b.height() >= kPageWide * windowRect.width() * windowRect.height();
  }

  // The press lands on a layer the item is not part of: what a layer covers is out of reach by
  // design. A page-wide taker that is no layer hides the page from the user: a finding of its
  // own, and what it covers is judged as if it were not there.
  bool behindLayer(QQuickItem* item, QQuickItem* hit) {
    QQuickItem* layer = layerOf(hit);
    if (layer && layer != layerOf(item) && !layer->isAncestorOf(item)) return true;
    if (!layer && pageWide(hit) && !hit->isAncestorOf(item))
      add(QStringLiteral("taker"), hit, QStringLiteral("a page-wide click area over the page"));
    return false;
  }

  // Where a click on the item is tried: its centre, and halfway from there to either side.
  static std::vector<QPointF> clickPoints(const QRectF& box) {
    const QPointF c = box.center();
    return {c, QPointF(box.left() + box.width() / 4, c.y()),
            QPointF(box.right() - box.width() / 4, c.y())};
  }

  // Whose press a click at `point` on `item` is, when not the item's: the item it reaches.
  QQuickItem* strayAt(QQuickItem* item, const QRectF& box, QPointF point) {
    QQuickItem* hit = hitAt(window.contentItem(), point, overlay);
    if (!hit || hit == item || hit->isAncestorOf(item)) return nullptr;
    const QRectF hitBox = sceneRect(hit);
    // A handler inside the item that answers over its whole area stands for it, as do the
    // control's own parts (a switch's track); a smaller handler of another takes its presses.
    if (item->isAncestorOf(hit)) {
      for (const char* part : {"indicator", "contentItem", "background"})
        if (item->property(part).value<QQuickItem*>() == hit) return nullptr;
      return within(box, hitBox, 1) ? nullptr : hit;
    }
    // A control that answers over its whole area with one handler on top (a row that toggles
    // its switch, a segmented bar that picks by position) takes the press for its parts.
    if (within(box, hitBox, 1) && hit->parentItem() && hit->parentItem()->isAncestorOf(item))
      return nullptr;
    // A catcher under the content (a press beside a dialog or a field) is meant to lie under
    // what it holds; a button is no catcher.
    if (within(hitBox, box, 1) && !is(item, "QQuickAbstractButton")) return nullptr;
    if (behindLayer(item, hit)) return nullptr;
    return hit;
  }

  void checkReach(QQuickItem* item) {
    const QRectF box = sceneRect(item);
    const QPointF centre = box.center();
    const Sight sight = sightOf(item, windowRect);
    if (!sight.all.contains(centre)) return;  // scrolled or folded away
    if (!windowRect.contains(centre)) {
      add(QStringLiteral("reach"), item,
          QStringLiteral("centre (%1,%2) outside the window").arg(centre.x()).arg(centre.y()));
      return;
    }
    if (!item->isEnabled()) return;
    for (const QPointF& p : clickPoints(box)) {
      if (!windowRect.contains(p) || !sight.all.contains(p)) continue;
      if (QQuickItem* hit = strayAt(item, box, p)) {
        add(QStringLiteral("reach"), item,
            QStringLiteral("a click at (%1,%2) reaches %3")
                .arg(p.x())
                .arg(p.y())
                .arg(describe(hit)));
        return;
      }
    }
  }

  void checkText(QQuickItem* text) {
    const QString content = text->property("text").toString();
    if (content.trimmed().isEmpty()) return;
    const QRectF box = paintedRect(text);
    if (box.width() < 1 || box.height() < 1) return;
    const Sight sight = sightOf(text, windowRect);
    if (!box.intersects(sight.all)) return;  // scrolled or folded away
    const QFont font = text->property("font").value<QFont>();
    // An icon is a graphic, not a text: it needs the contrast of a large text whatever its font.
    const bool icon = isIconFont(font) || typeName(text) == QLatin1String("KitIcon");
    if (!icon && text->property("truncated").toBool() && !text->property("mayElide").toBool())
      add(QStringLiteral("cut"), text, QStringLiteral("elided"));
    QRectF sightBox = sightOf(text, windowRect, true).near;
    if (text->clip()) sightBox &= sceneRect(text);
    if (!within(box, sightBox, kEdge)) {
      const QRectF shown = box & sightBox;
      add(QStringLiteral("cut"), text,
          QStringLiteral("%1 of %2 px shown")
              .arg(int(shown.width() * shown.height()))
              .arg(int(box.width() * box.height())));
    }
    const QString words = plainContent(text);
    const double px = drawnPixelSize(text, font, words);
    if (!icon) {
      if (px + 1e-9 < kSmallest)
        add(QStringLiteral("size"), text,
            QStringLiteral("drawn at %1 px, needs %2 px").arg(px, 0, 'f', 1).arg(kSmallest));
      const QSet<QString> faces = glyphFamilies(font, words);
      if (faces.size() > 1) {
        QStringList names(faces.begin(), faces.end());
        names.sort();
        add(QStringLiteral("face"), text,
            QStringLiteral("glyphs from %1").arg(names.join(QStringLiteral(", "))));
      }
    }
    if (!text->isEnabled()) return;  // a disabled control's text need not stand out
    const QRectF measured = box & sight.all & windowRect;
    if (measured.isEmpty()) return;
    // A text scrolled mostly out of view (a field at the window's or a list's edge) shows a
    // sliver that may hold no glyph at all: its colours are judged where it scrolls into view.
    if (measured.width() * measured.height() < 0.5 * box.width() * box.height()) return;
    // A text a dialog's scrim or another layer covers is dimmed on purpose.
    if (QQuickItem* hit = hitAt(window.contentItem(), measured.center(), overlay);
        hit && !hit->isAncestorOf(text) && drawnOver(hit, text) && behindLayer(text, hit))
      return;
    const auto ratio = measureContrast(text, picture, measured);
    if (!ratio) return;
    const bool bold = font.weight() >= QFont::DemiBold;
    const bool large = icon || px >= kLarge || (bold && px >= kLargeBold);
    const double need = large ? 3.0 : 4.5;
    if (*ratio + 1e-9 < need)
      add(QStringLiteral("contrast"), text,
          QStringLiteral("%1:1, needs %2:1").arg(*ratio, 0, 'f', 2).arg(need, 0, 'f', 1));
  }

  // The texts of a scrolled body, each as far as the clips inside the body leave it, with a
  // nested scroller's left to that one.
  void bodyTexts(QQuickItem* item, QRectF clips, std::vector<std::pair<QQuickItem*, QRectF>>& out) {
    for (QQuickItem* c : item->childItems()) {
      if (!c->isVisible() || c->opacity() <= 0.01 || is(c, "QQuickFlickable")) continue;
      QRectF inner = clips;
      if (c->clip() && !c->property("cutCopy").toBool()) inner &= sceneRect(c);
      if (is(c, "QQuickText") && !c->property("text").toString().trimmed().isEmpty() &&
          !isIconFont(c->property("font").value<QFont>()) &&
          typeName(c) != QLatin1String("KitIcon")) {
        const QRectF drawn = paintedRect(c) & inner;
        if (drawn.width() >= 1 && drawn.height() >= 1) out.emplace_back(c, drawn);
      }
      bodyTexts(c, inner, out);
    }
  }

  // The scrolled body of a page or a layer (a list's rows aside) as it first shows. While it
  // scrolls less than a quarter of its viewport further above a pinned action (a dialog's
  // buttons, a page's confirm bar right under it), the body nearly fits: a text its viewport's
  // edge cuts there, and that the viewport could show whole, leads to the action (a total, the
  // end of a message) and would be whole were it pinned beside the action or the body given a
  // little more room. While the viewport has less than half the height of its page or layer,
  // the body is starved: the first text it does not show whole must show three of its lines
  // (all, when it has fewer), as it would were the body given room before the parts around it.
  void checkScrollBody(QQuickItem* scroller) {
    if (!atFirstPosition(scroller)) return;
    auto* content = scroller->property("contentItem").value<QQuickItem*>();
    if (!content) return;
    const QRectF viewport = sceneRect(scroller) & sightOf(scroller, windowRect).all & windowRect;
    if (viewport.width() < 1 || viewport.height() < 1) return;
    const double overflow = scroller->property("contentHeight").toDouble() +
                            scroller->property("topMargin").toDouble() +
                            scroller->property("bottomMargin").toDouble() - scroller->height();
    if (overflow <= kEdge) return;
    QQuickItem* layer = layerOf(scroller);
    const double room = layer ? (sceneRect(layer) & windowRect).height() : windowRect.height();
    const bool nearFit = overflow <= viewport.height() / 4 && actionBelow(scroller, viewport);
    const bool starved = viewport.height() < room / 2;
    if (!nearFit && !starved) return;
    std::vector<std::pair<QQuickItem*, QRectF>> texts;
    bodyTexts(content, QRectF(-1e7, -1e7, 2e7, 2e7), texts);
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
      return a.second.top() < b.second.top() ||
             (a.second.top() == b.second.top() && a.second.left() < b.second.left());
    });
    for (const auto& [text, drawn] : texts) {
      if (drawn.bottom() <= viewport.top() + kEdge) continue;
      if (drawn.top() >= viewport.top() - kEdge && drawn.bottom() <= viewport.bottom() + kEdge)
        continue;
      const double shown = std::max(
          0.0, std::min(drawn.bottom(), viewport.bottom()) - std::max(drawn.top(), viewport.top()));
      if (nearFit && shown > 0 && drawn.height() <= viewport.height() + kEdge) {
        add(QStringLiteral("edge"), text,
            QStringLiteral("%1 of %2 px high shown where its body scrolls only %3 px further")
                .arg(int(shown))
                .arg(int(drawn.height()))
                .arg(int(overflow)));
      } else if (starved) {
        // The lines of the text the body shows (a text's lines are of one height).
        const int lines = std::max(1, text->property("lineCount").toInt());
        const double lineHeight = std::max(1.0, text->property("contentHeight").toDouble() / lines);
        const int shownLines = int(std::floor((shown + kEdge) / lineHeight));
        if (shownLines < std::min(kBodyLines, lines))
          add(QStringLiteral("edge"), text,
              QStringLiteral("%1 of %2 lines shown where its body has %3 of the %4 px of its %5")
                  .arg(shownLines)
                  .arg(lines)
                  .arg(int(viewport.height()))
                  .arg(int(room))
                  .arg(layer ? QStringLiteral("layer") : QStringLiteral("window")));
        return;
      }
    }
  }

  // Whether a control outside the scroller lies right under its viewport (within kActionGap,
  // across part of its width): the pinned action a body leads to (a dialog's buttons, a page's
  // confirm bar), not the window's edge or more of the page.
  bool actionBelow(const QQuickItem* scroller, const QRectF& viewport) {
    for (auto it = paintOrder.cbegin(); it != paintOrder.cend(); ++it) {
      const QQuickItem* item = it.key();
      if (scroller->isAncestorOf(item) || !isInteractive(item) || !item->isVisible()) continue;
      const QRectF box = sceneRect(item);
      if (box.width() <= 0 || box.height() <= 0 || !windowRect.intersects(box)) continue;
      if (box.top() < viewport.bottom() - 1 || box.top() > viewport.bottom() + kActionGap) continue;
      if (box.right() <= viewport.left() || box.left() >= viewport.right()) continue;
      bool shown = true;
      for (const QQuickItem* a = item; a && shown; a = a->parentItem())
        shown = a->isVisible() && a->opacity() > 0.01;
      if (shown) return true;
    }
    return false;
  }

  static bool atFirstPosition(const QQuickItem* scroller) {
    const double x = scroller->property("contentX").toDouble();
    const double y = scroller->property("contentY").toDouble();
    const double ox = scroller->property("originX").toDouble();
    const double oy = scroller->property("originY").toDouble();
    const double lm = scroller->property("leftMargin").toDouble();
    const double tm = scroller->property("topMargin").toDouble();
    return std::abs(x - (ox - lm)) < 0.5 && std::abs(y - (oy - tm)) < 0.5;
  }

  // A layer, or the toasts' host: what floats over a page is no sibling of what it covers.
  bool floatsOver(const QQuickItem* item) const {
    return isLayer(item) || (isQmlType(item) && typeName(item).startsWith(QLatin1String("Toast")));
  }

  // The box of what answers presses in a sibling: the interactive items it holds, each as far
  // as it is in sight, those of a layer or the toasts it holds left out.
  QRectF controlBox(QQuickItem* item) {
    if (const auto known = controlBoxes.constFind(item); known != controlBoxes.cend())
      return *known;
    QRectF box;
    if (item->isVisible() && item->opacity() > 0.01 && !floatsOver(item)) {
      if (isInteractive(item) && item->width() > 0 && item->height() > 0)
        box = sceneRect(item) & sightOf(item, windowRect).all & windowRect;
      for (QQuickItem* c : item->childItems()) {
        const QRectF inner = controlBox(c);
        if (!inner.isEmpty()) box = box.isEmpty() ? inner : box.united(inner);
      }
    }
    controlBoxes.insert(item, box);
    return box;
  }

  // Sibling controls whose boxes meet: one draws over part of the other, and a press there
  // reaches only one of them. A sibling wholly inside the other (a catcher under a row's
  // button, a clear button in its field) is laid over it on purpose, as is one over a scroller
  // (a floating button or a bar the rows scroll under).
  void checkOverlap(QQuickItem* parent) {
    std::vector<std::pair<QQuickItem*, QRectF>> boxes;
    for (QQuickItem* c : parent->childItems()) {
      const QRectF box = controlBox(c);
      if (box.width() > 0 && box.height() > 0) boxes.emplace_back(c, box);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const QRectF& a = boxes[i].second;
        const QRectF& b = boxes[j].second;
        if (is(boxes[i].first, "QQuickFlickable") || is(boxes[j].first, "QQuickFlickable"))
          continue;
        const QRectF meet = a & b;
        if (meet.width() <= 1 || meet.height() <= 1) continue;
        if (within(a, b, 1) || within(b, a, 1)) continue;
        add(QStringLiteral("overlap"), boxes[i].first,
            QStringLiteral("%1x%2 px of it lie over %3")
                .arg(int(meet.width()))
                .arg(int(meet.height()))
                .arg(describe(boxes[j].first)));
      }
    }
  }

  // A spinner or another graphic: its strokes against what lies behind them, at 3:1.
  void checkGraphic(QQuickItem* item) {
    if (is(item, "QQuickBusyIndicator") && !item->property("running").toBool()) return;
    const Sight sight = sightOf(item, windowRect);
    const QRectF measured = sceneRect(item) & sight.all & windowRect;
    if (measured.isEmpty()) return;
    if (QQuickItem* hit = hitAt(window.contentItem(), measured.center(), overlay);
        hit && !hit->isAncestorOf(item) && drawnOver(hit, item) && behindLayer(item, hit))
      return;
    const auto ratio = measureContrast(nullptr, picture, measured);
    if (ratio && *ratio + 1e-9 < 3.0)
      add(QStringLiteral("contrast"), item,
          QStringLiteral("%1:1, needs 3.0:1").arg(*ratio, 0, 'f', 2));
  }

  // A button of a layer: a control, or a click area drawn as one (a catcher over much of the
  // layer, that swallows presses beside its content, is none).
  static bool isLayerButton(const QQuickItem* layer, const QQuickItem* item) {
    if (is(item, "QQuickAbstractButton")) return true;
    if (!is(item, "QQuickMouseArea") || !isInteractive(item)) return false;
    return item->width() * item->height() < 0.5 * layer->width() * layer->height();
  }

  void checkActions(QQuickItem* container) {
    std::vector<QQuickItem*> stack{container};
    while (!stack.empty()) {
      QQuickItem* it = stack.back();
      stack.pop_back();
      if (!it->isVisible() || it->opacity() <= 0.01) continue;
      // A list's rows may scroll into sight; a layer's own buttons are in the window as it opens.
      if (it != container && is(it, "QQuickItemView")) continue;
      if (it != container && isLayerButton(container, it)) {
        const QRectF box = sceneRect(it);
        if (!within(box, windowRect, 0.5))
          add(QStringLiteral("actions"), it,
              QStringLiteral("button at (%1,%2 %3x%4) not wholly inside the window")
                  .arg(box.x())
                  .arg(box.y())
                  .arg(box.width())
                  .arg(box.height()));
        continue;
      }
      for (QQuickItem* c : it->childItems()) stack.push_back(c);
    }
  }

  bool isLayer(const QQuickItem* item) const {
    if (is(item, "QQuickPopupItem")) return true;
    // The pop-ups' overlay holds their dimmers as well.
    if (overlay && item->parentItem() == overlay) return true;
    if (item->property("scrim").toBool()) return true;
    if (item->objectName() == QLatin1String("dialogCard")) return true;
    // A sheet drawn by a plain item inside a larger view (a picker's bottom sheet) is named so.
    if (item->objectName().endsWith(QLatin1String("Sheet"))) return true;
    const QString type = typeName(item);
    return isQmlType(item) &&
           (type.contains(QLatin1String("Sheet")) || type.contains(QLatin1String("Dialog")) ||
            type.contains(QLatin1String("Drawer")) || type.endsWith(QLatin1String("Overlay")));
  }

  void visit(QQuickItem* item, bool insideDialog) {
    if (!item->isVisible() || item->opacity() <= 0.01) return;
    if (item->width() <= 0 && item->height() <= 0 && item->clip()) return;
    const bool blocked = modal && !underOverlay(item) && item != window.contentItem();
    if (!blocked) {
      if (isInteractive(item) && item->width() > 0 && item->height() > 0) checkReach(item);
      if (is(item, "QQuickText")) checkText(item);
      if (isGraphic(item)) checkGraphic(item);
      if (is(item, "QQuickFlickable") && !is(item, "QQuickItemView")) checkScrollBody(item);
      checkOverlap(item);
      if (!insideDialog && isLayer(item) && !item->property("scrim").toBool()) {
        checkActions(item);
        insideDialog = true;
      }
    }
    for (QQuickItem* c : item->childItems()) visit(c, insideDialog);
  }
};

}  // namespace

double contrastRatio(QRgb a, QRgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<Finding> checkWindow(QQuickWindow& window, const QImage& picture) {
  Walk w{window, picture.convertToFormat(QImage::Format_RGB32),
         QRectF(QPointF(0, 0), QSizeF(window.size()))};
  QQuickItem* root = window.contentItem();
  for (QQuickItem* c : root->childItems())
    if (is(c, "QQuickOverlay")) w.overlay = c;
  if (w.overlay) {
    for (QQuickItem* c : w.overlay->childItems()) {
      if (!c->isVisible() || !is(c, "QQuickPopupItem")) continue;
      for (QObject* p = c->parent(); p; p = p->parent())
        if (is(p, "QQuickPopup")) {
          if (p->property("modal").toBool()) w.modal = true;
          break;
        }
    }
  }
  w.numberInPaintOrder(root);
  w.visit(root, false);
  return std::move(w.findings);
}

QString findingKey(const Finding& f, const QString& page, const QString& state, const QString& lang,
                   const QString& size, const QString& skin, const QString& theme) {
  return QStringList{f.kind, page + u'@' + state, lang, size, skin, theme, f.item}.join(u'\t');
}

void AllowList::load(const QString& text, const QString& source, QStringList* errors) {
  int number = 0;
  for (const QString& raw : text.split(u'\n')) {
    ++number;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    QStringList fields = raw.split(u'\t');
    if (fields.size() < kKeyFields) {
      if (errors)
        *errors << QStringLiteral("%1:%2: fewer than seven tab-separated fields")
                       .arg(source)
                       .arg(number);
      continue;
    }
    entries_.push_back(
        {fields.mid(0, kKeyFields), QStringLiteral("%1:%2").arg(source).arg(number), line});
  }
}

bool AllowList::allows(const QString& key) {
  const QStringList fields = key.split(u'\t');
  if (fields.size() < kKeyFields) return false;
  bool named = false;
  for (Entry& e : entries_) {
    bool all = true;
    for (int i = 0; i < kKeyFields && all; ++i) {
      const QString& p = e.fields[i];
      all = p == fields[i] ||
            ::fnmatch(p.toUtf8().constData(), fields[i].toUtf8().constData(), 0) == 0;
    }
    if (all) e.used = named = true;
  }
  return named;
}

QStringList AllowList::used() const {
  QStringList places;
  for (const Entry& e : entries_)
    if (e.used) places << e.place;
  return places;
}

QStringList AllowList::unusedOf(const QSet<QString>& used) const {
  QStringList lines;
  for (const Entry& e : entries_)
    if (!used.contains(e.place)) lines << e.place + QStringLiteral(": ") + e.line;
  return lines;
}

}  // namespace vusk::gallery
