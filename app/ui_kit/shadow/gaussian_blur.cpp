#include "ui_kit/shadow/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vusk::ui {

namespace {

constexpr double kRadiusToSigma = 0.57735;

// One pass over `count` lines of `length` pixels, `step` apart inside a line and `stride`
// apart between lines; the four channels are kept premultiplied.
void blurLines(uchar* bits, int count, int length, qsizetype step, qsizetype stride,
               const std::vector<float>& kernel, int radius) {
  std::vector<float> line(static_cast<size_t>(length) * 4);
  for (int l = 0; l < count; ++l) {
    uchar* base = bits + l * stride;
    for (int i = 0; i < length; ++i) {
      const QRgb px = *reinterpret_cast<const QRgb*>(base + i * step);
      line[i * 4 + 0] = qAlpha(px);
      line[i * 4 + 1] = qRed(px);
      line[i * 4 + 2] = qGreen(px);
      line[i * 4 + 3] = qBlue(px);
    }
    for (int i = 0; i < length; ++i) {
      float acc[4] = {0, 0, 0, 0};
      const int from = std::max(0, i - radius);
      const int to = std::min(length - 1, i + radius);
      for (int j = from; j <= to; ++j) {
        const float w = kernel[static_cast<size_t>(j - i + radius)];
        for (int c = 0; c < 4; ++c) acc[c] += w * line[j * 4 + c];
      }
      const auto byte = [](float v) { return std::clamp(static_cast<int>(v + 0.5f), 0, 255); };
      const int a = byte(acc[0]);
      // Premultiplied channels never exceed alpha.
      *reinterpret_cast<QRgb*>(base + i * step) =
          qRgba(std::min(byte(acc[1]), a), std::min(byte(acc[2]), a), std::min(byte(acc[3]), a), a);
    }
  }
}

}  // namespace

double blurSigma(double blurRadius) {
  return blurRadius > 0 ? blurRadius * kRadiusToSigma + 0.5 : 0.0;
}

int gaussianKernelRadius(double sigma) {
  if (!(sigma > 0)) return 0;
  // A small tolerance keeps a whole radius whole after the round trip through sigma.
  const double radius = (sigma - 0.5) / kRadiusToSigma;
  return std::max(1, static_cast<int>(std::floor(radius + 1e-6)));
}

void gaussianBlur(QImage& image, double sigma) {
  if (!(sigma > 0) || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int radius = gaussianKernelRadius(sigma);
  std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const float w = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
    kernel[static_cast<size_t>(i + radius)] = w;
    sum += w;
  }
  for (float& w : kernel) w /= sum;
  uchar* bits = image.bits();
  const qsizetype bpl = image.bytesPerLine();
  blurLines(bits, image.height(), image.width(), 4, bpl, kernel, radius);
  blurLines(bits, image.width(), image.height(), bpl, 4, kernel, radius);
}

}  // namespace vusk::ui
