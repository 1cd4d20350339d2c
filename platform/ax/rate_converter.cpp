#include "ax/rate_converter.h"

#include "ax/adpcm.h"

namespace host::ax {

int16_t Interpolate(uint16_t type, const int16_t history[4], uint32_t fraction) {
    const int64_t t = fraction & 0xFFFF;
    switch (type) {
        case AX_SRC_TYPE_NONE:
            return history[3];
        case AX_SRC_TYPE_LINEAR: {
            const int64_t s0 = history[2];
            const int64_t s1 = history[3];
            return Clamp16(s0 + (((s1 - s0) * t) >> 16));
        }
        default: {
            // p(t) = s1 + t/2 (s2 - s0 + t (2 s0 - 5 s1 + 4 s2 - s3
            //                                + t (3 (s1 - s2) + s3 - s0)))
            const int64_t s0 = history[0];
            const int64_t s1 = history[1];
            const int64_t s2 = history[2];
            const int64_t s3 = history[3];
            const int64_t a = 3 * (s1 - s2) + s3 - s0;
            const int64_t b = 2 * s0 - 5 * s1 + 4 * s2 - s3 + ((a * t) >> 16);
            const int64_t c = s2 - s0 + ((b * t) >> 16);
            return Clamp16(s1 + ((c * t) >> 17));
        }
    }
}

}  // namespace host::ax
