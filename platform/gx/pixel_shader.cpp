#include "gx/pixel_shader.h"

#include "gx/pixel_engine.h"
#include "gx/texture_sampler.h"

namespace gx {

void PixelShader::Bind(const DrawState& draw) {
    if (draw_ == &draw && serial_ == draw.serial) {
        return;
    }
    draw_ = &draw;
    serial_ = draw.serial;
    for (int m = 0; m < 8; ++m) {
        if (draw.sampledMaps & (1u << m)) {
            caches_[m].Bind(draw.images[m], draw.epoch);
        }
    }
}

void PixelShader::ShadeTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                                Efb& efb, int bandShift, int bandCount, int band) {
    TriangleSetup setup;
    const DrawState& d = *draw_;
    if (!SetUpTriangle(a, b, c, d.bounds, setup)) {
        return;
    }
    RasterizeRows(setup, d.texCoords, d.colours, d.derivatives, bandShift, bandCount, band,
                  [this, &efb](const Fragment& f) { Shade(f, efb); });
}

void PixelShader::Shade(const Fragment& f, Efb& efb) {
    const DrawState& d = *draw_;
    const PixelState& ps = d.pixel;
    int ex = f.x - ps.scissorOffsetX;
    int ey = f.y - ps.scissorOffsetY;
    if (!Efb::Inside(ex, ey)) {
        return;
    }
    bool early = ps.depthEnable && ps.depthBeforeTexturing;
    if (early) {
        if (!CompareValues(ps.depthFunction, f.z, efb.depth(ex, ey))) {
            return;
        }
        // Early depth writes even for pixels the alpha test rejects later.
        if (ps.depthUpdate) {
            efb.setDepth(ex, ey, f.z);
        }
    }

    TevInputs inputs;
    for (int n = 0; n < d.stages; ++n) {
        const DrawState::StageInput& stage = d.stage[n];
        if (stage.texEnabled && stage.sameSample >= 0) {
            inputs.texture[n] = inputs.texture[stage.sameSample];
        } else if (stage.texEnabled) {
            int map = stage.map;
            int coord = stage.coord;
            float s = f.texCoord[coord][0], t = f.texCoord[coord][1];
            float lod = 0.0f;
            const TextureMap& texture = d.textures[map];
            if (stage.lod) {
                TexDerivatives dv{f.texCoordRight[coord][0] - s, f.texCoordRight[coord][1] - t,
                                  f.texCoordDown[coord][0] - s, f.texCoordDown[coord][1] - t};
                lod = ComputeLod(texture, dv);
            }
            inputs.texture[n] = SampleTexture(texture, caches_[map], s, t, lod);
        }
        if (stage.channel >= 0) {
            int c = stage.channel;
            inputs.rasterised[n] =
                Rgba{f.colour[c][0], f.colour[c][1], f.colour[c][2], f.colour[c][3]};
        }
    }
    Rgba colour = RunTevProgram(d.tev, inputs);
    if (!AlphaTest(ps, colour.a)) {
        return;
    }
    if (ps.depthEnable && !early) {
        if (!CompareValues(ps.depthFunction, f.z, efb.depth(ex, ey))) {
            return;
        }
        if (ps.depthUpdate) {
            efb.setDepth(ex, ey, f.z);
        }
    }
    colour = ApplyFog(ps, colour, f.z);
    colour = Blend(ps, colour, efb.colour(ex, ey));
    WriteColour(ps, efb, ex, ey, colour);
}

}  // namespace gx
