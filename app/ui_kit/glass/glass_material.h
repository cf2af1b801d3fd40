#pragma once

// The scene-graph side of a glass shape: the material that runs the glass shaders over the
// shape's quad, with the captures' textures as its samplers and the 209 floats in its uniform
// block, and the painted standalone form for where no shader runs.

#include <QImage>
#include <QPointer>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTextureProvider>
#include <memory>

#include "ui_kit/glass/glass_shader_inputs.h"
#include "ui_kit/glass/glass_shader_program.h"
#include "ui_kit/theme/glass.h"

class QSGTexture;

namespace vusk::ui {

// Bytes of the uniform block: qt_Matrix (64), qt_Opacity (4, padded to 16) and vec4[53].
inline constexpr int kGlassUniformBytes = 80 + 53 * 16;

class GlassMaterial : public QSGMaterial {
 public:
  explicit GlassMaterial(GlassProgram program);

  QSGMaterialType* type() const override;
  QSGMaterialShader* createShader(QSGRendererInterface::RenderMode mode) const override;
  int compare(const QSGMaterial* other) const override;

  const GlassProgram& program() const { return program_; }
  GlassFloatBlock block{};
  QPointer<QSGTextureProvider> mainPass;
  QPointer<QSGTextureProvider> frostPass;
  QSGTexture* fallback = nullptr;  // bound while a capture has no texture yet

  QSGTexture* mainTexture() const;
  QSGTexture* frostTexture() const;

 private:
  GlassProgram program_;
};

// The shape's quad: scene position and shape-layer point per vertex. Before each frame it lets
// the captures it samples re-render when their source changed.
class GlassNode : public QSGGeometryNode {
 public:
  explicit GlassNode(GlassProgram program);
  ~GlassNode() override;
  void setRect(const QRectF& rect);
  void preprocess() override;
  GlassMaterial& glassMaterial() { return material_; }
  std::unique_ptr<QSGTexture> fallback;

 private:
  QSGGeometry geometry_;
  GlassMaterial material_;
};

// The standalone form: the tint (its alpha raised by 0.2, at most 1), the rim gradient stroke and
// the dark hairline, painted at `devicePixelRatio`.
QImage paintStandaloneGlass(QSizeF size, double radius, const GlassSettings& settings,
                            double devicePixelRatio);

}  // namespace vusk::ui
