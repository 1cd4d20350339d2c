#include "gx/renderer.h"

#include <algorithm>
#include <cmath>

#include "gx/clipper.h"
#include "gx/pixel_engine.h"
#include "gx/tev.h"
#include "gx/texture_sampler.h"

namespace gx {

void Renderer::BeginDraw() {
    PrepareTextures();
    CompileTev(state_, tev_);
    int stages = std::clamp<int>(state_.numTevStages, 1, 16);
    colours_ = 0;
    for (int n = 0; n < stages; ++n) {
        const TevStageConfig& stage = state_.stages[n];
        if (stage.channel <= 5) {
            colours_ = std::max(colours_, (stage.channel & 1) + 1);
        }
        sameSample_[n] = -1;
        for (int k = 0; k < n && stage.texEnabled; ++k) {
            const TevStageConfig& earlier = state_.stages[k];
            if (earlier.texEnabled && (earlier.texMap & 7) == (stage.texMap & 7) &&
                (earlier.texCoord & 7) == (stage.texCoord & 7)) {
                sameSample_[n] = static_cast<int8_t>(k);
                break;
            }
        }
    }
}

void Renderer::PrepareTextures() {
    needsDerivatives_ = false;
    for (int m = 0; m < 8; ++m) {
        const TextureMap& map = state_.textures[m];
        MemorySpan span = memory_.Resolve24(map.image);
        TextureImage& image = images_[m];
        image.data = span.data;
        image.size = span.size;
        image.format = map.format;
        image.width = map.width;
        image.height = map.height;
        image.tlut = map.colourIndexed ? &state_.tluts[map.tlut & 15] : nullptr;
        caches_[m].Bind(image);
    }
    int stages = std::clamp<int>(state_.numTevStages, 1, 16);
    for (int n = 0; n < stages; ++n) {
        const TevStageConfig& stage = state_.stages[n];
        if (stage.texEnabled && NeedsLod(state_.textures[stage.texMap & 7])) {
            needsDerivatives_ = true;
        }
    }
}

RasterBounds Renderer::Bounds() const {
    // The scissor box in screen pixels, cut to the frame buffer at its offset.
    RasterBounds b;
    b.left = std::max(state_.scissorLeft, state_.scissorOffsetX);
    b.top = std::max(state_.scissorTop, state_.scissorOffsetY);
    b.right = std::min(state_.scissorRight, state_.scissorOffsetX + Efb::kWidth - 1);
    b.bottom = std::min(state_.scissorBottom, state_.scissorOffsetY + Efb::kHeight - 1);
    return b;
}

void Renderer::RasterizeScreen(const ScreenVertex& a, const ScreenVertex& b,
                               const ScreenVertex& c) {
    RasterizeTriangle(a, b, c, Bounds(), std::min<int>(state_.numTexGens, 8), colours_,
                      needsDerivatives_, [this](const Fragment& f) { ShadeFragment(f); });
}

void Renderer::DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    std::vector<ClipVertex> polygon = ClipPolygon({a, b, c});
    if (polygon.empty()) {
        return;
    }
    std::vector<ScreenVertex> screen;
    screen.reserve(polygon.size());
    for (const ClipVertex& v : polygon) {
        screen.push_back(ToScreen(state_, v));
    }
    // Culling looks at the whole (unclipped) triangle's winding, which the
    // clipped polygon keeps.
    Winding winding = Winding::Degenerate;
    for (size_t i = 1; i + 1 < screen.size() && winding == Winding::Degenerate; ++i) {
        winding = WindingOf(screen[0], screen[i], screen[i + 1]);
    }
    if (winding == Winding::Degenerate) {
        return;
    }
    switch (state_.cullMode) {
        case 1:
            if (winding == Winding::Front)
                return;
            break;
        case 2:
            if (winding == Winding::Back)
                return;
            break;
        case 3:
            return;
        default:
            break;
    }
    for (size_t i = 1; i + 1 < screen.size(); ++i) {
        RasterizeScreen(screen[0], screen[i], screen[i + 1]);
    }
}

void Renderer::DrawLine(const ClipVertex& a, const ClipVertex& b) {
    ClipVertex p = a, q = b;
    if (!ClipSegment(p, q)) {
        return;
    }
    ScreenVertex s = ToScreen(state_, p);
    ScreenVertex e = ToScreen(state_, q);
    // A one-pixel-wide quad, widened across the line's minor axis.
    float dx = e.x - s.x, dy = e.y - s.y;
    bool horizontal = std::fabs(dx) >= std::fabs(dy);
    float ox = horizontal ? 0.0f : 0.5f, oy = horizontal ? 0.5f : 0.0f;
    ScreenVertex c[4] = {s, e, e, s};
    c[0].x -= ox;
    c[0].y -= oy;
    c[1].x -= ox;
    c[1].y -= oy;
    c[2].x += ox;
    c[2].y += oy;
    c[3].x += ox;
    c[3].y += oy;
    RasterizeScreen(c[0], c[1], c[2]);
    RasterizeScreen(c[0], c[2], c[3]);
}

void Renderer::DrawPoint(const ClipVertex& a) {
    if (!PointVisible(a)) {
        return;
    }
    ScreenVertex p = ToScreen(state_, a);
    ScreenVertex c[4] = {p, p, p, p};
    c[0].x -= 0.5f;
    c[0].y -= 0.5f;
    c[1].x += 0.5f;
    c[1].y -= 0.5f;
    c[2].x += 0.5f;
    c[2].y += 0.5f;
    c[3].x -= 0.5f;
    c[3].y += 0.5f;
    RasterizeScreen(c[0], c[1], c[2]);
    RasterizeScreen(c[0], c[2], c[3]);
}

void Renderer::ShadeFragment(const Fragment& f) {
    int ex = f.x - state_.scissorOffsetX;
    int ey = f.y - state_.scissorOffsetY;
    if (!Efb::Inside(ex, ey)) {
        return;
    }
    ++pixelsShaded_;
    bool early = state_.depthEnable && state_.depthBeforeTexturing;
    if (early) {
        if (!CompareValues(state_.depthFunction, f.z, efb_.depth(ex, ey))) {
            return;
        }
        // Early depth writes even for pixels the alpha test rejects later.
        if (state_.depthUpdate) {
            efb_.setDepth(ex, ey, f.z);
        }
    }

    TevInputs inputs;
    int stages = std::clamp<int>(state_.numTevStages, 1, 16);
    for (int n = 0; n < stages; ++n) {
        const TevStageConfig& stage = state_.stages[n];
        if (stage.texEnabled && sameSample_[n] >= 0) {
            inputs.texture[n] = inputs.texture[sameSample_[n]];
        } else if (stage.texEnabled) {
            int map = stage.texMap & 7;
            int coord = stage.texCoord & 7;
            float s = f.texCoord[coord][0], t = f.texCoord[coord][1];
            float lod = 0.0f;
            const TextureMap& texture = state_.textures[map];
            if (NeedsLod(texture)) {
                TexDerivatives d{f.texCoordRight[coord][0] - s, f.texCoordRight[coord][1] - t,
                                 f.texCoordDown[coord][0] - s, f.texCoordDown[coord][1] - t};
                lod = ComputeLod(texture, d);
            }
            inputs.texture[n] = SampleTexture(texture, caches_[map], s, t, lod);
        }
        uint8_t channel = stage.channel;
        if (channel <= 5) {
            int c = channel & 1;
            inputs.rasterised[n] =
                Rgba{f.colour[c][0], f.colour[c][1], f.colour[c][2], f.colour[c][3]};
        }
    }
    Rgba colour = RunTevProgram(tev_, inputs);
    if (!AlphaTest(state_, colour.a)) {
        return;
    }
    if (state_.depthEnable && !early) {
        if (!CompareValues(state_.depthFunction, f.z, efb_.depth(ex, ey))) {
            return;
        }
        if (state_.depthUpdate) {
            efb_.setDepth(ex, ey, f.z);
        }
    }
    colour = ApplyFog(state_, colour, f.z);
    colour = Blend(state_, colour, efb_.colour(ex, ey));
    WriteColour(state_, efb_, ex, ey, colour);
}

}  // namespace gx
