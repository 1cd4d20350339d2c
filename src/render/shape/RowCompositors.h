#pragma once

// The rows that end a conversion chain asking for blending, compositing or
// shading: each merges a row of ARGB colours onto destination texels that
// already hold an image, in place. One table per operation, nine records
// each, in the destination class order 4-bit index, 8-bit index, 5A3, 565,
// 8888, L4, L8, AL44, AL88.

#include "render/shape/Converter.h"

namespace KilnShape {

constexpr int kCompositorClasses = 9;

extern const Converter alphaBlenders[kCompositorClasses];
extern const Converter compositors[kCompositorClasses];
extern const Converter shadeAlphaBlenders[kCompositorClasses];
extern const Converter shadeCompositors[kCompositorClasses];
extern const Converter shaders[kCompositorClasses];

// The tail record for a request's blend mode and shade flag, or null when the
// request asks for neither or names a destination outside the nine classes.
const Converter* CompositorFor(TexelType type, int blendMode, int shade);

}  // namespace KilnShape
