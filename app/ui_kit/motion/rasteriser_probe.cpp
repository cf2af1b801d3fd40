/*
 * Decides whether windows are drawn by the processor or by graphics hardware and hands the answer
 * to the shared rasteriser setting. A kind stated in the environment wins; otherwise the scene
 * graph API decides, and only OpenGL needs the driver's renderer name as well. Any step that fails
 * yields an empty name, which ends as Unknown.
 */
#include "ui_kit/motion/rasteriser_probe.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

namespace vusk::ui {

Rasteriser rasteriserOfGlRenderer(QByteArrayView renderer) {
  if (renderer.isEmpty()) return Rasteriser::Unknown;
  // Drivers add details around the name and vary its case, so a lower-case copy is searched for a
  // known part: "llvmpipe (LLVM ...)" counts as software.
  const QByteArray name = renderer.toByteArray().toLower();
  for (const char* software :
       {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast", "gdi generic"})
    if (name.contains(software)) return Rasteriser::Software;
  return Rasteriser::Hardware;
}

Rasteriser statedRasteriser(QByteArrayView text) {
  if (text == "software") return Rasteriser::Software;
  if (text == "hardware") return Rasteriser::Hardware;
  return Rasteriser::Unknown;
}

namespace {

QByteArray glRendererName() {
  QOpenGLContext context;
  if (!context.create()) return {};
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
  const auto* name = context.functions()->glGetString(GL_RENDERER);
  // The driver owns the string, so its bytes are copied while the context is still current.
  QByteArray text = name ? QByteArray(reinterpret_cast<const char*>(name)) : QByteArray();
  context.doneCurrent();
  return text;
}

Rasteriser found() {
  if (const Rasteriser stated = statedRasteriser(qgetenv("VUSK_RASTERISER"));
      stated != Rasteriser::Unknown)
    return stated;
  switch (QQuickWindow::graphicsApi()) {
    case QSGRendererInterface::Software:
      return Rasteriser::Software;
    case QSGRendererInterface::OpenGL:
      return rasteriserOfGlRenderer(glRendererName());
    case QSGRendererInterface::Unknown:
    case QSGRendererInterface::Null:
      return Rasteriser::Unknown;
    default:
      return Rasteriser::Hardware;
  }
}

}  // namespace

void noteRasteriser() {
  // Found once: a renderer that cannot be told stays unknown, and the loops step slowly.
  static bool probed = false;
  // A kind that is already set is kept, and the costly OpenGL context is not created.
  if (probed || rasteriser() != Rasteriser::Unknown) return;
  probed = true;
  setRasteriser(found());
}

}  // namespace vusk::ui
