#pragma once

// The CPU blur behind the kit's soft shadows: a separable Gaussian over a premultiplied image.

#include <QImage>

namespace vusk::ui {

// The Gaussian sigma for a shadow's blur radius: radius x 0.57735 + 0.5, 0 when the radius is
// not above 0.
double blurSigma(double blurRadius);

// The half-width, in pixels, of the kernel for `sigma`: the blur radius that sigma stands for
// (the inverse of blurSigma), at least 1 for any sigma above 0, 0 otherwise. A shadow therefore
// ends where its blur radius says: a pixel further than that from the shape stays empty.
int gaussianKernelRadius(double sigma);

// Blurs `image` in place, rows then columns, with the normalised Gaussian of `sigma` cut at
// gaussianKernelRadius(sigma); pixels outside the image count as transparent. The image is
// converted to premultiplied ARGB32 first when it is in another format. Sigma 0 or less leaves
// it unchanged.
void gaussianBlur(QImage& image, double sigma);

}  // namespace vusk::ui
