#pragma once

// The karaoke round's TEV programs as its draws set their combiners (konst
// colours, their selections and the registers are the caller's), for the
// TEV's benchmark and its tests.

#include <cstdint>

#include "gx/tev.h"
#include "rvl/gx.h"

namespace tev_round {

using Combiner = gx::TevStageConfig::Combiner;

// An adding, clamping combiner.
inline Combiner Form(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t scale = 0,
                     uint8_t dest = 0, uint8_t bias = 0) {
    Combiner k;
    k.a = a;
    k.b = b;
    k.c = c;
    k.d = d;
    k.bias = bias;
    k.scale = scale;
    k.subtract = false;
    k.clamp = true;
    k.dest = dest;
    return k;
}

inline Combiner KonstAlpha() {
    return Form(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
}

// The streaks: `stages` taps, each its texture times its konst colour
// added to PREV, the alpha a konst.
inline void TapSum(gx::GpuState& s, int stages) {
    s.numTevStages = static_cast<uint8_t>(stages);
    for (int n = 0; n < stages; ++n) {
        s.stages[n].colour =
            Form(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, n == 0 ? GX_CC_ZERO : GX_CC_CPREV);
        s.stages[n].alpha = KonstAlpha();
    }
}

// The full-screen pass's six stages: the first texture doubled with the
// second into C1; the third's inverse times the first's, doubled, then
// inverted into C2; C2's alpha the konst alpha where it is greater than the
// fifth texture's alpha (else 0); PREV C2 to C1 by that alpha.
inline void MaskedBlend(gx::GpuState& s) {
    s.numTevStages = 6;
    gx::TevStageConfig* st = s.stages;
    st[0].colour = Form(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    st[0].alpha = KonstAlpha();
    st[1].colour = Form(GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO, GX_CS_SCALE_2, GX_TEVREG1);
    st[1].alpha = Form(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST, 0, GX_TEVREG1);
    st[2].colour = Form(GX_CC_ONE, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ZERO, 0, GX_TEVREG2);
    st[2].alpha = Form(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST, 0, GX_TEVREG2);
    st[3].colour = Form(GX_CC_C2, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ZERO, GX_CS_SCALE_2);
    st[3].alpha = KonstAlpha();
    st[4].colour = Form(GX_CC_ONE, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ZERO, 0, GX_TEVREG2);
    // The alpha's compare: greater, one component (A8).
    st[4].alpha =
        Form(GX_CA_KONST, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO, GX_CS_DIVIDE_2, GX_TEVREG2, 3);
    st[5].colour = Form(GX_CC_C2, GX_CC_C1, GX_CC_A2, GX_CC_ZERO);
    st[5].alpha = KonstAlpha();
}

// A texture doubled by a second one's colour, its alpha by a konst's and
// C0's.
inline void DoubledTexture(gx::GpuState& s) {
    s.numTevStages = 2;
    gx::TevStageConfig* st = s.stages;
    st[0].colour = Form(GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO);
    st[0].alpha = Form(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
    st[1].colour = Form(GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_CS_SCALE_2);
    st[1].alpha = Form(GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO);
}

// Two textures' half sum brightened four times, inverted four times, times
// a third texture.
inline void Brightened(gx::GpuState& s) {
    s.numTevStages = 4;
    gx::TevStageConfig* st = s.stages;
    st[0].colour = Form(GX_CC_ZERO, GX_CC_TEXC, GX_CC_HALF, GX_CC_ZERO);
    st[1].colour = Form(GX_CC_ZERO, GX_CC_TEXC, GX_CC_HALF, GX_CC_CPREV, GX_CS_SCALE_4);
    st[2].colour = Form(GX_CC_ONE, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ZERO, GX_CS_SCALE_4);
    st[3].colour = Form(GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
    for (int n = 0; n < 4; ++n) {
        st[n].alpha = KonstAlpha();
    }
}

// C0 by a texture, then by a second one into C1; PREV C1 plus C2 by C1's
// alpha (C2's alpha by the rasterised alpha's inverse, then by its own
// weight).
inline void ShadowMix(gx::GpuState& s) {
    s.numTevStages = 3;
    gx::TevStageConfig* st = s.stages;
    st[0].colour = Form(GX_CC_ZERO, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO);
    st[0].alpha = Form(GX_CA_A2, GX_CA_ZERO, GX_CA_RASA, GX_CA_ZERO);
    st[1].colour = Form(GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, 0, GX_TEVREG1);
    st[1].alpha = Form(GX_CA_ZERO, GX_CA_APREV, GX_CA_APREV, GX_CA_ZERO, 0, GX_TEVREG1);
    st[2].colour = Form(GX_CC_ZERO, GX_CC_C2, GX_CC_A1, GX_CC_C1);
    st[2].alpha = KonstAlpha();
}

}  // namespace tev_round
