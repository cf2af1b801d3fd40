#include "gallery_check.h"

#include <fnmatch.h>
#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace vusk::gallery {

namespace {

constexpr double kEdge = 2.0;  // what a text's line box may stick out without being cut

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

bool isIconFont(const QFont& f) {
  const QString family = f.family();
  return family.contains(QLatin1String("icon"), Qt::CaseInsensitive) ||
         family.contains(QLatin1String("symbol"), Qt::CaseInsensitive);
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
  const QColor own = text->property("color").value<QColor>();
  const double alpha = own.alphaF() * effectiveOpacity(text);
  const double declared = contrastRatio(blend(own, bg, alpha), bg);
  return std::max(farthest, declared);
}

struct Walk {
  QQuickWindow& window;
  QImage picture;
  QRectF windowRect;
  QQuickItem* overlay = nullptr;
  bool modal = false;
  std::vector<Finding> findings;
  QSet<QString> seen;

  void add(const QString& kind, QQuickItem* item, const QString& detail) {
    Finding f{kind, describe(item), detail};
    if (seen.contains(f.kind + u'\t' + f.item)) return;
    seen.insert(f.kind + u'\t' + f.item);
    findings.push_back(std::move(f));
  }

  bool underOverlay(const QQuickItem* item) const {
    return overlay && (item == overlay || overlay->isAncestorOf(item));
  }

  QQuickItem* dialogOf(QQuickItem* item) const {
    for (QQuickItem* a = item; a; a = a->parentItem())
      if (isDialogOrSheet(a)) return a;
    return nullptr;
  }

  // The press lands on a layer over the item: a catcher over (nearly) the whole window, or a
  // dialog or sheet the item is not part of. What such a layer covers is out of reach by design.
  bool behindLayer(QQuickItem* item, QQuickItem* hit) const {
    const QRectF b = sceneRect(hit) & windowRect;
    if (b.width() * b.height() >= 0.9 * windowRect.width() * windowRect.height() &&
        !hit->isAncestorOf(item))
      return true;
    QQuickItem* layer = dialogOf(hit);
    return layer && layer != dialogOf(item) && !layer->isAncestorOf(item);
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
    QQuickItem* hit = hitAt(window.contentItem(), centre, overlay);
    if (!hit || hit == item || item->isAncestorOf(hit) || hit->isAncestorOf(item)) return;
    // A control that answers over its whole area with one handler on top (a row that toggles
    // its switch, a segmented bar that picks by position) takes the press for its parts.
    const QRectF hitBox = sceneRect(hit);
    if (within(box, hitBox, 1) && hit->parentItem() && hit->parentItem()->isAncestorOf(item))
      return;
    // A catcher under the content (a press beside a dialog or a field) is meant to lie under it.
    if (within(hitBox, box, 1)) return;
    if (behindLayer(item, hit)) return;
    add(QStringLiteral("reach"), item,
        QStringLiteral("a click at its centre reaches %1").arg(describe(hit)));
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
    if (!text->isEnabled()) return;  // a disabled control's text need not stand out
    const QRectF measured = box & sight.all & windowRect;
    if (measured.isEmpty()) return;
    // A text a dialog's scrim or another layer covers is dimmed on purpose.
    if (QQuickItem* hit = hitAt(window.contentItem(), measured.center(), overlay);
        hit && !hit->isAncestorOf(text) && behindLayer(text, hit))
      return;
    const auto ratio = measureContrast(text, picture, measured);
    if (!ratio) return;
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    const bool large = icon || px >= 24 || font.weight() >= QFont::DemiBold;
    const double need = large ? 3.0 : 4.5;
    if (*ratio + 1e-9 < need)
      add(QStringLiteral("contrast"), text,
          QStringLiteral("%1:1, needs %2:1").arg(*ratio, 0, 'f', 2).arg(need, 0, 'f', 1));
  }

  void checkActions(QQuickItem* container) {
    std::vector<QQuickItem*> stack{container};
    while (!stack.empty()) {
      QQuickItem* it = stack.back();
      stack.pop_back();
      if (!it->isVisible() || it->opacity() <= 0.01) continue;
      if (it != container && is(it, "QQuickFlickable")) continue;  // the scrolled body
      if (it != container && is(it, "QQuickAbstractButton")) {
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

  bool isDialogOrSheet(const QQuickItem* item) const {
    if (is(item, "QQuickPopupItem")) return true;
    if (item->objectName() == QLatin1String("dialogCard")) return true;
    // A sheet drawn by a plain item inside a larger view (a picker's bottom sheet) is named so.
    if (item->objectName().endsWith(QLatin1String("Sheet"))) return true;
    const QString type = typeName(item);
    return isQmlType(item) &&
           (type.contains(QLatin1String("Sheet")) || type.contains(QLatin1String("Dialog")));
  }

  void visit(QQuickItem* item, bool insideDialog) {
    if (!item->isVisible() || item->opacity() <= 0.01) return;
    if (item->width() <= 0 && item->height() <= 0 && item->clip()) return;
    const bool blocked = modal && !underOverlay(item) && item != window.contentItem();
    if (!blocked) {
      if (isInteractive(item) && item->width() > 0 && item->height() > 0) checkReach(item);
      if (is(item, "QQuickText")) checkText(item);
      if (!insideDialog && isDialogOrSheet(item)) {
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
  w.visit(root, false);
  return std::move(w.findings);
}

QString findingKey(const Finding& f, const QString& page, const QString& state, const QString& lang,
                   const QString& size, const QString& skin) {
  return QStringList{f.kind, page + u'@' + state, lang, size, skin, f.item}.join(u'\t');
}

void AllowList::load(const QString& text, const QString& source, QStringList* errors) {
  int number = 0;
  for (const QString& raw : text.split(u'\n')) {
    ++number;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    QStringList fields = raw.split(u'\t');
    if (fields.size() < 6) {
      if (errors)
        *errors
            << QStringLiteral("%1:%2: fewer than six tab-separated fields").arg(source).arg(number);
      continue;
    }
    entries_.push_back(fields.mid(0, 6));
  }
}

bool AllowList::allows(const QString& key) const {
  const QStringList fields = key.split(u'\t');
  if (fields.size() < 6) return false;
  for (const QStringList& e : entries_) {
    bool all = true;
    for (int i = 0; i < 6 && all; ++i) {
      const QString& p = e[i];
      all = p == fields[i] ||
            ::fnmatch(p.toUtf8().constData(), fields[i].toUtf8().constData(), 0) == 0;
    }
    if (all) return true;
  }
  return false;
}

}  // namespace vusk::gallery
