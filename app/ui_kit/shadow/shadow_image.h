#pragma once

// The pictures behind ShadowBox: one blurred rounded rectangle per look, made on the CPU and
// kept for the life of the process. A box large enough is drawn as a nine-patch (corners fixed,
// a one-pixel middle row and column stretched), so boxes of any size that share a look share
// one picture; a box too small for that gets a picture of its exact size.

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QRgb>
#include <QSizeF>

namespace vusk::ui {

struct CornerRadii {
  double topLeft = 0;
  double topRight = 0;
  double bottomRight = 0;
  double bottomLeft = 0;
  bool operator==(const CornerRadii&) const = default;
};

// One box shadow, in logical pixels: the box's rounded rectangle grown by `spread` (negative
// shrinks it), moved by the offset, filled with `colour` and blurred with sigma blurSigma(blur).
// With `cutOut` the box's own outline is cleared from the picture, so that the shadow never
// darkens a translucent box.
struct ShadowLook {
  QRgb colour = 0;
  double offsetX = 0;
  double offsetY = 0;
  double blur = 0;
  double spread = 0;
  CornerRadii radii;
  bool cutOut = false;
  bool operator==(const ShadowLook&) const = default;
};

// The picture and where it goes. `target` is relative to the box's top-left corner in logical
// pixels. When `ninePatch` is set, `fixedLeft`/`fixedTop`/`fixedRight`/`fixedBottom` are the
// widths in image pixels of the corner columns and rows, with one stretched pixel between them.
struct ShadowPicture {
  QImage image;  // null: nothing to draw
  QRectF target;
  double scale = 1;  // image pixels per logical pixel
  bool ninePatch = false;
  int fixedLeft = 0;
  int fixedTop = 0;
  int fixedRight = 0;
  int fixedBottom = 0;
};

// The picture for a box of `boxSize` at `devicePixelRatio`, from the cache when a box of the same
// look has asked before.
ShadowPicture shadowPicture(const ShadowLook& look, QSizeF boxSize, double devicePixelRatio);

// How many pictures the cache has made so far (a look seen before makes none), and a way to
// start afresh.
int shadowPicturesMade();
void clearShadowPictures();

// The rounded rectangle with four radii, each at most half the shorter side.
QPainterPath roundedRectPath(const QRectF& rect, const CornerRadii& radii);

}  // namespace vusk::ui
