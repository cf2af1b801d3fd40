#pragma once

// Finds what draws the client's windows, for the loops' step (foundation/rasteriser.h).

#include <QByteArrayView>

#include "foundation/rasteriser.h"

namespace vusk::ui {

// An OpenGL driver's renderer name (GL_RENDERER) as the kind of rasteriser behind it: Mesa's
// llvmpipe and softpipe, SwiftShader and the like draw on the processor.
Rasteriser rasteriserOfGlRenderer(QByteArrayView renderer);

// A stated kind ("software" or "hardware", as `VUSK_RASTERISER` holds it); Unknown for anything
// else.
Rasteriser statedRasteriser(QByteArrayView text);

// Tells foundation's rasteriser once per process, while it is still unknown, as a window's motion
// first starts: `VUSK_RASTERISER` where it states one, else Qt Quick's scene graph API (the
// software one, or a graphics API), and for OpenGL the driver's renderer name, read from a
// context of its own.
void noteRasteriser();

}  // namespace vusk::ui
