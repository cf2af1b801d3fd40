/*
 * Draws one glass quad through a scene-graph material, and paints a fixed picture of glass with
 * QPainter where no shader is used. GlassNode holds the quad and its material; before a frame its
 * preprocess() brings the captured textures up to date. The renderer then has GlassMaterialShader
 * copy the material's float block into the uniform buffer and bind the main and frost textures.
 * paintStandaloneGlass() shares none of that state and works from its arguments alone.
 */
#include "ui_kit/glass/glass_material.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSGDynamicTexture>
#include <QSGTexture>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui_kit/shadow/shadow_image.h"

namespace vusk::ui {

namespace {

class GlassMaterialShader : public QSGMaterialShader {
 public:
  explicit GlassMaterialShader(const GlassProgram& program) {
    setShaderFileName(VertexStage, program.vertexShader);
    setShaderFileName(FragmentStage, program.fragmentShader);
  }

  // The buffer layout is fixed: matrix at byte 0, opacity at 64, the float block from 80. The 209
  // floats take 836 bytes and end at 916, within the 928 asserted. The return value tells the
  // renderer whether the buffer changed, so each write must set it.
  bool updateUniformData(RenderState& state, QSGMaterial* newMaterial,
                         QSGMaterial* oldMaterial) override {
    QByteArray* buf = state.uniformData();
    Q_ASSERT(buf->size() >= kGlassUniformBytes);
    bool changed = false;
    if (state.isMatrixDirty()) {
      const QMatrix4x4 m = state.combinedMatrix();
      std::memcpy(buf->data(), m.constData(), 64);
      changed = true;
    }
    if (state.isOpacityDirty()) {
      const float opacity = state.opacity();
      std::memcpy(buf->data() + 64, &opacity, 4);
      changed = true;
    }
    auto* material = static_cast<GlassMaterial*>(newMaterial);
    auto* previous = static_cast<GlassMaterial*>(oldMaterial);
    // The same material can come back with an edited block, so equal pointers are not enough and
    // the bytes are compared too.
    if (!previous || previous != material ||
        std::memcmp(buf->constData() + 80, material->block.data(), sizeof(float) * 209) != 0) {
      std::memcpy(buf->data() + 80, material->block.data(), sizeof(float) * 209);
      changed = true;
    }
    return changed;
  }

  void updateSampledImage(RenderState& state, int binding, QSGTexture** texture,
                          QSGMaterial* newMaterial, QSGMaterial*) override {
    auto* material = static_cast<GlassMaterial*>(newMaterial);
    // Binding 1 is the main capture; any other binding gets the frost one.
    QSGTexture* t = binding == 1 ? material->mainTexture() : material->frostTexture();
    if (!t) t = material->fallback;
    if (!t) return;
    // Pending uploads must be queued here, before the draw that samples the texture.
    t->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    *texture = t;
  }
};

const QSGGeometry::AttributeSet& glassAttributes() {
  // Static because QSGGeometry keeps a reference to the set, which must outlive every node. The
  // stride of four floats has to match GlassVertex.
  static const QSGGeometry::Attribute attributes[] = {
      QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType,
                                                      QSGGeometry::PositionAttribute),
      QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType,
                                                      QSGGeometry::TexCoordAttribute)};
  static const QSGGeometry::AttributeSet set = {2, 4 * sizeof(float), attributes};
  return set;
}

struct GlassVertex {
  float x, y, u, v;
};

}  // namespace

GlassMaterial::GlassMaterial(GlassProgram program) : program_(std::move(program)) {
  setFlag(Blending, true);
}

QSGMaterialType* GlassMaterial::type() const {
  static QSGMaterialType type;
  return &type;
}

QSGMaterialShader* GlassMaterial::createShader(QSGRendererInterface::RenderMode) const {
  return new GlassMaterialShader(program_);
}

int GlassMaterial::compare(const QSGMaterial* other) const {
  // Every shape samples its own captures with its own block: shapes never share a draw.
  const auto* o = static_cast<const GlassMaterial*>(other);
  if (o == this) return 0;
  // Address order gives the renderer a stable sort; returning 0 would allow two shapes to be
  // merged into one batch.
  return this < o ? -1 : 1;
}

QSGTexture* GlassMaterial::mainTexture() const { return mainPass ? mainPass->texture() : nullptr; }

QSGTexture* GlassMaterial::frostTexture() const {
  // Without a frost texture the main capture stands in, so the result is null only when both are
  // missing.
  if (frostPass && frostPass->texture()) return frostPass->texture();
  return mainTexture();
}

GlassNode::GlassNode(GlassProgram program)
    : geometry_(glassAttributes(), 4), material_(std::move(program)) {
  geometry_.setDrawingMode(QSGGeometry::DrawTriangleStrip);
  // Geometry and material are members, so the ownership flags stay unset and the node does not
  // delete them.
  setGeometry(&geometry_);
  setMaterial(&material_);
  // Without this flag the renderer never calls preprocess().
  setFlag(UsePreprocess, true);
}

GlassNode::~GlassNode() = default;

void GlassNode::setRect(const QRectF& r) {
  auto* v = static_cast<GlassVertex*>(geometry_.vertexData());
  const float l = float(r.left()), t = float(r.top()), rt = float(r.right()), b = float(r.bottom());
  // Strip order is top left, bottom left, top right, bottom right; the second pair repeats the
  // position in item units, not 0 to 1.
  v[0] = {l, t, l, t};
  v[1] = {l, b, l, b};
  v[2] = {rt, t, rt, t};
  v[3] = {rt, b, rt, b};
  markDirty(DirtyGeometry);
}

void GlassNode::preprocess() {
  // A live capture re-renders only when asked; it is asked here too, so that it is current
  // whatever order the scene graph preprocesses in.
  for (QSGTextureProvider* provider : {material_.mainPass.data(), material_.frostPass.data()}) {
    if (!provider) continue;
    if (auto* dynamic = qobject_cast<QSGDynamicTexture*>(provider->texture()))
      dynamic->updateTexture();
  }
}

QImage paintStandaloneGlass(QSizeF size, double radius, const GlassSettings& s, double dpr) {
  // Rounding up keeps a partly covered last pixel: 100.5 wide at ratio 1.5 is 150.75, so 151
  // pixels. An empty size yields a null image.
  const int w = static_cast<int>(std::ceil(size.width() * dpr));
  const int h = static_cast<int>(std::ceil(size.height() * dpr));
  if (w <= 0 || h <= 0) return {};
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF rect(QPointF(0, 0), size);
  // At most half the shorter side: radius 30 on a 100 by 40 shape becomes 20.
  const double r = std::clamp(radius, 0.0, std::min(size.width(), size.height()) / 2);
  const auto inset = [&](double by) {
    // Shrinking the radius with the inset keeps the corners concentric.
    const double ri = std::max(r - by, 0.0);
    return roundedRectPath(rect.adjusted(by, by, -by, -by), {ri, ri, ri, ri});
  };
  QColor tint = QColor::fromRgba(s.tint);
  tint.setAlphaF(std::min(1.0, tint.alphaF() + 0.2));
  p.fillPath(inset(0), tint);
  if (s.rimWidth > 0 && s.rimOpacity > 0) {
    QLinearGradient rim(rect.topLeft(), rect.bottomRight());
    rim.setColorAt(0.0, QColor::fromRgbF(1, 1, 1, float(std::clamp(s.rimOpacity, 0.0, 1.0))));
    rim.setColorAt(0.5,
                   QColor::fromRgbF(1, 1, 1, float(std::clamp(0.15 * s.rimOpacity, 0.0, 1.0))));
    rim.setColorAt(1.0, QColor::fromRgbF(1, 1, 1, float(std::clamp(0.5 * s.rimOpacity, 0.0, 1.0))));
    // A stroke is centred on its path, so insetting by half its width keeps the rim inside the
    // shape's edge.
    p.strokePath(inset(s.rimWidth / 2), QPen(QBrush(rim), s.rimWidth));
  }
  if (s.edgeShade > 0)
    p.strokePath(
        inset(0.335),
        QPen(QColor::fromRgbF(0, 0, 0, float(std::clamp(0.3 * s.edgeShade, 0.0, 1.0))), 0.67));
  return image;
}

}  // namespace vusk::ui
