// The CPU blur and the shadow pictures: the blur keeps the colour's amount and ends at the blur
// radius, and a look seen before makes no new picture whatever the box size it is asked for.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ui_kit/shadow/gaussian_blur.h"
#include "ui_kit/shadow/shadow_image.h"

namespace vusk::ui {
namespace {

TEST(GaussianBlur, SigmaAndReachFollowTheBlurRadius) {
  EXPECT_DOUBLE_EQ(blurSigma(0), 0);
  EXPECT_DOUBLE_EQ(blurSigma(-3), 0);
  EXPECT_NEAR(blurSigma(14), 8.5829, 1e-4);
  // The kernel ends at the radius the sigma stands for.
  for (int r : {1, 2, 6, 14, 16, 20, 28}) EXPECT_EQ(gaussianKernelRadius(blurSigma(r)), r) << r;
  EXPECT_EQ(gaussianKernelRadius(0), 0);
  EXPECT_EQ(gaussianKernelRadius(0.3), 1);
}

TEST(GaussianBlur, SpreadsAPointWithinItsReachAndKeepsItsWeight) {
  QImage image(41, 41, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // A 5x5 opaque red square in the middle.
  for (int y = 18; y < 23; ++y)
    for (int x = 18; x < 23; ++x) image.setPixel(x, y, qRgba(255, 0, 0, 255));
  const double sigma = blurSigma(6);
  gaussianBlur(image, sigma);
  double total = 0;
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) {
      const QRgb px = image.pixel(x, y);
      total += qAlpha(image.pixel(x, y));
      EXPECT_LE(qGreen(px), qAlpha(px));
      const bool beyond = x < 18 - 6 || x > 22 + 6 || y < 18 - 6 || y > 22 + 6;
      if (beyond) {
        EXPECT_EQ(qAlpha(px), 0) << x << "," << y;
      }
    }
  EXPECT_NEAR(total, 25 * 255, 25 * 255 * 0.02);
  EXPECT_GT(qAlpha(image.pixel(20, 20)), 0);
  EXPECT_LT(qAlpha(image.pixel(20, 20)), 255);
  EXPECT_GT(qAlpha(image.pixel(20 - 7, 20)), 0);  // inside the reach
  // A sigma of 0 leaves the image alone; another format is converted first.
  QImage rgb(4, 4, QImage::Format_RGB32);
  rgb.fill(Qt::white);
  gaussianBlur(rgb, 0);
  EXPECT_EQ(rgb.format(), QImage::Format_RGB32);
  gaussianBlur(rgb, 1.2);
  EXPECT_EQ(rgb.format(), QImage::Format_ARGB32_Premultiplied);
}

ShadowLook blackShadow(double blur, double spread = 0) {
  ShadowLook look;
  look.colour = qRgba(0, 0, 0, 89);  // black at 35 %
  look.blur = blur;
  look.spread = spread;
  look.radii = {12, 12, 12, 12};
  return look;
}

TEST(ShadowPicture, ASeenLookMakesNoPictureForAnyBoxThatFits) {
  clearShadowPictures();
  const ShadowLook look = blackShadow(14);
  const ShadowPicture first = shadowPicture(look, QSizeF(200, 120), 1);
  ASSERT_FALSE(first.image.isNull());
  EXPECT_TRUE(first.ninePatch);
  EXPECT_EQ(shadowPicturesMade(), 1);
  const ShadowPicture again = shadowPicture(look, QSizeF(480, 90), 1);
  EXPECT_EQ(shadowPicturesMade(), 1);
  EXPECT_EQ(again.image.cacheKey(), first.image.cacheKey());
  EXPECT_EQ(again.target, QRectF(-14, -14, 480 + 28, 90 + 28));
  // Another look, another scale or a box too small for the patches each make one.
  shadowPicture(blackShadow(10), QSizeF(200, 120), 1);
  EXPECT_EQ(shadowPicturesMade(), 2);
  shadowPicture(look, QSizeF(200, 120), 2);
  EXPECT_EQ(shadowPicturesMade(), 3);
  // Without a cut-out, offset and spread only place and size a nine-patch.
  ShadowLook moved = look;
  moved.offsetX = 5;
  moved.offsetY = 10;
  moved.spread = -3;
  const ShadowPicture placed = shadowPicture(moved, QSizeF(200, 120), 1);
  EXPECT_EQ(shadowPicturesMade(), 3);
  EXPECT_EQ(placed.target, QRectF(5 + 3 - 14, 10 + 3 - 14, 194 + 28, 114 + 28));
  moved.cutOut = true;
  shadowPicture(moved, QSizeF(200, 120), 1);
  EXPECT_EQ(shadowPicturesMade(), 4);
  const ShadowPicture small = shadowPicture(look, QSizeF(20, 20), 1);
  EXPECT_FALSE(small.ninePatch);
  EXPECT_EQ(shadowPicturesMade(), 5);
  EXPECT_EQ(small.target, QRectF(-14, -14, 48, 48));
  shadowPicture(look, QSizeF(20, 20), 1);
  EXPECT_EQ(shadowPicturesMade(), 5);
}

TEST(ShadowPicture, NothingToDrawMakesNothing) {
  clearShadowPictures();
  ShadowLook clear = blackShadow(10);
  clear.colour = qRgba(0, 0, 0, 0);
  EXPECT_TRUE(shadowPicture(clear, QSizeF(100, 100), 1).image.isNull());
  // A spread that shrinks the box to nothing.
  EXPECT_TRUE(shadowPicture(blackShadow(10, -60), QSizeF(100, 100), 1).image.isNull());
  EXPECT_EQ(shadowPicturesMade(), 0);
}

TEST(ShadowPicture, CutOutClearsTheBoxEvenWhenMoved) {
  clearShadowPictures();
  ShadowLook look = blackShadow(8);
  look.offsetY = 6;
  look.cutOut = true;
  const ShadowPicture pic = shadowPicture(look, QSizeF(100, 80), 1);
  ASSERT_FALSE(pic.image.isNull());
  // Inside the box, in picture pixels: the box sits 6 above the shadow's shape.
  const QImage& drawn = pic.image;
  const QPoint centre(drawn.width() / 2, (drawn.height() - 6) / 2);
  EXPECT_EQ(qAlpha(drawn.pixel(centre)), 0);
  // Below the box the moved shadow still shows.
  EXPECT_GT(qAlpha(drawn.pixel(centre.x(), drawn.height() - 8)), 0);
}

TEST(RoundedRectPath, RadiiAreLimitedToHalfTheShorterSide) {
  const QPainterPath path = roundedRectPath(QRectF(0, 0, 40, 20), {50, 0, 0, 0});
  EXPECT_FALSE(path.contains(QPointF(1, 1)));
  EXPECT_TRUE(path.contains(QPointF(39, 1)));
  EXPECT_TRUE(path.contains(QPointF(10, 10)));
  EXPECT_TRUE(roundedRectPath(QRectF(), {}).isEmpty());
}

}  // namespace
}  // namespace vusk::ui
