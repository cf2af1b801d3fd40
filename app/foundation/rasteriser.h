#pragma once

// What draws the client's frames, as far as its looping motion cares: the processor (Qt Quick's
// software scene graph, or an OpenGL driver that rasterises on the processor: llvmpipe, softpipe,
// SwiftShader) or a graphics processor. On a software rasteriser every step of a loop draws the
// whole window again, so a slow loop steps only as often as it must to look the same; on a
// graphics processor a step costs little and a loop runs at the display rate, where a user would
// see the steps.
//
// The kit tells it once, when the first window's renderer is known; a test or the bench may state
// it (`VUSK_RASTERISER`=software|hardware, read by the kit, wins over what it finds).

#include "foundation/clock.h"

namespace vusk {

enum class Rasteriser { Unknown, Software, Hardware };

Rasteriser rasteriser();
void setRasteriser(Rasteriser kind);

// The least time between two steps of a loop that looks the same stepped every `slowStep`:
// `slowStep` on a software rasteriser, and while the renderer is not known yet (no frame drawn);
// `everyFrame` on a graphics processor.
Millis loopStep(Millis slowStep, Millis everyFrame);

}  // namespace vusk
