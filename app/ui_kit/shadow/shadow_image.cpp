#include "ui_kit/shadow/shadow_image.h"

#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui_kit/shadow/gaussian_blur.h"

namespace vusk::ui {

namespace {

// What makes two pictures the same: the look, the scale and, for a picture of exact size, that
// size. Without a cut-out the offset only places the picture, and the spread only sizes a
// nine-patch's target, so neither is part of the key then.
struct PictureKey {
  ShadowLook look;
  double scale = 1;
  QSizeF exactSize;  // empty for a nine-patch
  bool operator==(const PictureKey&) const = default;
};

size_t qHash(const PictureKey& k, size_t seed = 0) {
  const ShadowLook& l = k.look;
  return qHashMulti(seed, l.colour, l.offsetX, l.offsetY, l.blur, l.spread, l.radii.topLeft,
                    l.radii.topRight, l.radii.bottomRight, l.radii.bottomLeft, l.cutOut, k.scale,
                    k.exactSize.width(), k.exactSize.height());
}

// Old looks are dropped all at once past this many; screens use a handful.
constexpr qsizetype kMaxPictures = 256;

struct Cache {
  QHash<PictureKey, ShadowPicture> pictures;
  int made = 0;
};

Cache& cache() {
  static Cache c;
  return c;
}

CornerRadii scaled(const CornerRadii& r, double s) {
  return {std::max(0.0, r.topLeft) * s, std::max(0.0, r.topRight) * s,
          std::max(0.0, r.bottomRight) * s, std::max(0.0, r.bottomLeft) * s};
}

int up(double v) { return static_cast<int>(std::ceil(v - 1e-9)); }

// Draws the look's shape at `shape` (image pixels) and, when cut out, clears the box.
QImage render(const ShadowLook& look, QSize imageSize, const QRectF& shape, const QRectF& box,
              const CornerRadii& radii, double sigma) {
  QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedRectPath(shape, radii), QColor::fromRgba(look.colour));
  }
  gaussianBlur(image, sigma);
  if (look.cutOut) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(roundedRectPath(box, radii), Qt::black);
  }
  return image;
}

// Where a look's picture goes for a box, worked out without drawing anything.
struct Layout {
  bool empty = true;
  QRectF shapeLogical;  // the grown, moved box, relative to the box
  double sigma = 0;
  int reach = 0;      // kernel radius in image pixels
  CornerRadii radii;  // in image pixels
  bool ninePatch = false;
  QSizeF drawn;                    // the shape's size in the picture
  int a = 0, b = 0, c = 0, d = 0;  // corner columns and rows, from the shape's edges inward
};

Layout layoutFor(const ShadowLook& look, QSizeF boxSize, double s) {
  Layout l;
  l.shapeLogical = QRectF(look.offsetX - look.spread, look.offsetY - look.spread,
                          boxSize.width() + 2 * look.spread, boxSize.height() + 2 * look.spread);
  if (l.shapeLogical.width() <= 0 || l.shapeLogical.height() <= 0 || qAlpha(look.colour) == 0)
    return l;
  l.empty = false;
  l.sigma = blurSigma(look.blur) * s;
  l.reach = gaussianKernelRadius(l.sigma);
  l.radii = scaled(look.radii, s);
  // Distances (image pixels) from the shape's edges inward that the corners and the blur
  // touch; a cut-out box also keeps its corners inside them.
  const double insetL = look.cutOut ? std::max(0.0, (look.spread - look.offsetX) * s) : 0;
  const double insetR = look.cutOut ? std::max(0.0, (look.spread + look.offsetX) * s) : 0;
  const double insetT = look.cutOut ? std::max(0.0, (look.spread - look.offsetY) * s) : 0;
  const double insetB = look.cutOut ? std::max(0.0, (look.spread + look.offsetY) * s) : 0;
  l.a = up(std::max(l.radii.topLeft, l.radii.bottomLeft) + insetL) + l.reach + 1;
  l.b = up(std::max(l.radii.topRight, l.radii.bottomRight) + insetR) + l.reach + 1;
  l.c = up(std::max(l.radii.topLeft, l.radii.topRight) + insetT) + l.reach + 1;
  l.d = up(std::max(l.radii.bottomLeft, l.radii.bottomRight) + insetB) + l.reach + 1;
  const double shapeW = l.shapeLogical.width() * s;
  const double shapeH = l.shapeLogical.height() * s;
  l.ninePatch = shapeW >= l.a + 1 + l.b && shapeH >= l.c + 1 + l.d;
  l.drawn = l.ninePatch ? QSizeF(l.a + 1 + l.b, l.c + 1 + l.d) : QSizeF(shapeW, shapeH);
  return l;
}

ShadowPicture makePicture(const ShadowLook& look, const Layout& l, double s) {
  ShadowPicture pic;
  const QSize imageSize(up(l.drawn.width()) + 2 * l.reach, up(l.drawn.height()) + 2 * l.reach);
  const QRectF shape(l.reach, l.reach, l.drawn.width(), l.drawn.height());
  const double grow = look.spread * s;
  const QRectF box =
      shape.adjusted(grow, grow, -grow, -grow).translated(-look.offsetX * s, -look.offsetY * s);
  pic.image = render(look, imageSize, shape, box, l.radii, l.sigma);
  pic.ninePatch = l.ninePatch;
  if (l.ninePatch) {
    pic.fixedLeft = l.reach + l.a;
    pic.fixedRight = imageSize.width() - pic.fixedLeft - 1;
    pic.fixedTop = l.reach + l.c;
    pic.fixedBottom = imageSize.height() - pic.fixedTop - 1;
  }
  return pic;
}

// Where the picture lands for this box: the shape grown by the blur's reach; a nine-patch
// stretches to it, an exact picture has that size already.
QRectF targetFor(const Layout& l, double s) {
  const double m = l.reach / s;
  return l.shapeLogical.adjusted(-m, -m, m, m);
}

}  // namespace

ShadowPicture shadowPicture(const ShadowLook& look, QSizeF boxSize, double devicePixelRatio) {
  const double s = devicePixelRatio > 0 ? devicePixelRatio : 1;
  const Layout l = layoutFor(look, boxSize, s);
  if (l.empty) return {};
  // A nine-patch serves every box size that fits it; a smaller box has a picture of its own.
  PictureKey key{look, s, l.ninePatch ? QSizeF() : boxSize};
  if (!look.cutOut) {
    key.look.offsetX = key.look.offsetY = 0;
    if (l.ninePatch) key.look.spread = 0;
  }
  Cache& c = cache();
  auto it = c.pictures.constFind(key);
  if (it == c.pictures.constEnd()) {
    if (c.pictures.size() >= kMaxPictures) c.pictures.clear();
    ++c.made;
    it = c.pictures.insert(key, makePicture(look, l, s));
  }
  ShadowPicture pic = *it;
  pic.scale = s;
  pic.target = targetFor(l, s);
  if (!pic.ninePatch) pic.target.setSize(QSizeF(pic.image.width() / s, pic.image.height() / s));
  return pic;
}

int shadowPicturesMade() { return cache().made; }

void clearShadowPictures() {
  cache().pictures.clear();
  cache().made = 0;
}

QPainterPath roundedRectPath(const QRectF& rect, const CornerRadii& radii) {
  QPainterPath path;
  if (rect.isEmpty()) return path;
  const double limit = std::min(rect.width(), rect.height()) / 2;
  const auto r = [limit](double v) { return std::clamp(v, 0.0, limit); };
  const double tl = r(radii.topLeft), tr = r(radii.topRight), br = r(radii.bottomRight),
               bl = r(radii.bottomLeft);
  path.moveTo(rect.left() + tl, rect.top());
  path.lineTo(rect.right() - tr, rect.top());
  if (tr > 0) path.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
  path.lineTo(rect.right(), rect.bottom() - br);
  if (br > 0) path.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
  path.lineTo(rect.left() + bl, rect.bottom());
  if (bl > 0) path.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
  path.lineTo(rect.left(), rect.top() + tl);
  if (tl > 0) path.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
  path.closeSubpath();
  return path;
}

}  // namespace vusk::ui
