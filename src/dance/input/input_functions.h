#pragma once

// The math of the input-map language. Constant folding in the parser and the
// executor at run time call these same functions, so a folded constant and
// the value computed on the pad agree bit for bit.

#include <cstdint>

namespace inputfn {

float max(float a, float b);
float min(float a, float b);
float pow(float a, float b);
float atan2(float a, float b);
float atan(float a);
float sin(float a);
float cos(float a);
float exp(float a);
float log(float a);
float floor(float a);
float ceil(float a);
float abs(float a);
float sqrt(float a);
float minradian(float a);
// Division as IEEE arithmetic defines it (an infinity or NaN for 0.0),
// written out so that no build treats it as undefined.
float divide(float a, float b);
// A double result narrowed to float32, overflow going to an infinity.
float narrow(double value);

}  // namespace inputfn
