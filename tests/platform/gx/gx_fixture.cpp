/*
 * Sets up and drives the graphics pipe for tests, then reads back what was drawn. InitPixelPipe is
 * the base that both GxTest::SetUp and InitBlendedDepthPipe build on, each after resetting the
 * context. InitBlendedDepthPipe and FinishBlendedDepthPipe bracket a test's drawing: the count the
 * first returns is the baseline the second subtracts. Pixels and counters are read only after a
 * depth read has made the raster threads finish. The remaining functions make test data: seeded
 * bytes, one pixel's TEV inputs taken from a span, and tiled textures.
 */
#include "gx_fixture.h"

#include "gx/gx_context.h"
#include "gx/raster_workers.h"

void InitPixelPipe(std::vector<uint8_t>& fifo) {
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    Mtx44 ortho;
    // Top is 0 and bottom 480, so y grows downwards and a vertex at (10, 20) lands on pixel (10,
    // 20). With near 0 and far 1, visible z runs from 0 down to -1.
    C_MTXOrtho(ortho, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    GXSetScissor(0, 0, 640, 480);
    GXSetCullMode(GX_CULL_NONE);
}

uint64_t InitBlendedDepthPipe(int threads, bool antiAliased, std::vector<uint8_t>& fifo) {
    gx::ResetContext();
    gx::SetRasterThreads(threads);
    InitPixelPipe(fifo);
    SetColourPassThrough();
    if (antiAliased) {
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
        GXSetCopyFilter(TRUE, GXNtsc480IntAa.sample_pattern, FALSE, nullptr);
    }
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    host::gx::ReadEfbDepth(0, 0);  // the set-up's run done
    // The counter runs on across draws, so this value serves as a baseline, not as a count of the
    // caller's pixels.
    return host::gx::Stats().pixels;
}

CountedFrame FinishBlendedDepthPipe(uint64_t before) {
    GXFlush();
    host::gx::ReadEfbDepth(0, 0);  // waits for the raster threads
    CountedFrame frame;
    frame.pixels = host::gx::Stats().pixels - before;
    // Assigns only the EfbPlanes base, which leaves the pixel count set above untouched.
    static_cast<EfbPlanes&>(frame) = ReadEfbPlanes();
    gx::SetRasterThreads(0);
    return frame;
}

std::vector<uint8_t> LcgBytes(size_t size, uint32_t seed) {
    Lcg r{seed};
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        // Next() has already dropped the state's low eight bits, so each byte is bits 8 to 15 of
        // the state.
        b = static_cast<uint8_t>(r.Next());
    }
    return bytes;
}

gx::TevInputs PixelTevInputs(const gx::TevSpanInputs& span, int stages, int p) {
    gx::TevInputs pixel;
    for (int n = 0; n < stages; ++n) {
        // Rows are stored channel first, then pixel, so one pixel is gathered from four arrays at
        // the same index; `p` must be below gx::kSpan.
        if (const uint8_t(*t)[gx::kSpan] = span.texture[n]) {
            pixel.texture[n] = gx::Rgba{t[0][p], t[1][p], t[2][p], t[3][p]};
        }
        if (const uint8_t(*r)[gx::kSpan] = span.rasterised[n]) {
            pixel.rasterised[n] = gx::Rgba{r[0][p], r[1][p], r[2][p], r[3][p]};
        }
    }
    return pixel;
}

EfbPlanes ReadEfbPlanes() {
    EfbPlanes planes;
    gx::Efb& efb = gx::Ctx().efb;
    const int samples = efb.hasSamples() ? gx::Efb::kSamples : 1;
    for (int s = 0; s < samples; ++s) {
        for (int y = 0; y < gx::Efb::kHeight; ++y) {
            const auto* colour = reinterpret_cast<const uint8_t*>(
                s == 0 ? efb.colourRow(y) : efb.sampleColourRow(s, y));
            const uint32_t* depth = s == 0 ? efb.depthRow(y) : efb.sampleDepthRow(s, y);
            // Planes are appended whole, so with rows of 640 pixel (3, 2) of the first plane has
            // depth index 2 * 640 + 3 = 1283 and its colour starts at byte 5132.
            planes.colour.insert(planes.colour.end(), colour, colour + gx::Efb::kWidth * 4);
            planes.depth.insert(planes.depth.end(), depth, depth + gx::Efb::kWidth);
        }
    }
    return planes;
}

void SetTexturedVertexFormat() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void GxTest::SetUp() {
    gx::ResetContext();
    InitPixelPipe(fifo_);
}

void GxTest::DrawColourQuad(float x0, float y0, float x1, float y1, GXColor c, float z) {
    // Widened before shifting, since a uint8_t would promote to int and a red of 128 or more would
    // reach the sign bit.
    uint32_t rgba = uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a;
    // The corners go round the edge, each sending position then colour, so the active vertex
    // description must hold exactly those two.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x0, y0, z);
    GXColor1u32(rgba);
    GXPosition3f32(x1, y0, z);
    GXColor1u32(rgba);
    GXPosition3f32(x1, y1, z);
    GXColor1u32(rgba);
    GXPosition3f32(x0, y1, z);
    GXColor1u32(rgba);
    GXEnd();
}

std::vector<uint8_t> EncodeTiled(uint32_t format, uint32_t width, uint32_t height,
                                 uint32_t (*texel)(uint32_t x, uint32_t y)) {
    // Tile shapes: 4-bit formats 8×8, 8-bit 8×4, 16-bit 4×4 (32 bytes),
    // RGBA8 and Z24X8 4×4 in two 32-byte halves (AR then GB; for depth
    // X and Z high, then Z middle and Z low).
    uint32_t bits = format == GX_TF_I4 || format == GX_TF_C4         ? 4
                    : format == GX_TF_I8 || format == GX_TF_C8       ? 8
                    : format == GX_TF_RGBA8 || format == GX_TF_Z24X8 ? 32
                                                                     : 16;
    uint32_t tw = bits == 4 ? 8 : bits == 8 ? 8 : 4;
    uint32_t th = bits == 4 ? 8 : 4;
    uint32_t tileBytes = bits == 32 ? 64 : 32;
    uint32_t across = (width + tw - 1) / tw, down = (height + th - 1) / th;
    std::vector<uint8_t> out(size_t{across} * down * tileBytes, 0);
    size_t o = 0;
    for (uint32_t ty = 0; ty < down; ++ty) {
        for (uint32_t tx = 0; tx < across; ++tx) {
            for (uint32_t y = 0; y < th; ++y) {
                for (uint32_t x = 0; x < tw; ++x) {
                    // Sizes round up to whole tiles, so `texel` is also called past the edge: a
                    // 16-bit texture 10 wide takes 3 tiles and asks for x up to 11.
                    uint32_t v = texel(tx * tw + x, ty * th + y);
                    uint32_t i = y * tw + x;
                    if (bits == 4) {
                        // The even texel takes the high nibble; the OR relies on the buffer
                        // starting at zero.
                        out[o + i / 2] |= static_cast<uint8_t>(i % 2 ? (v & 15) : (v & 15) << 4);
                    } else if (bits == 8) {
                        out[o + i] = static_cast<uint8_t>(v);
                    } else if (bits == 16) {
                        out[o + 2 * i] = static_cast<uint8_t>(v >> 8);
                        out[o + 2 * i + 1] = static_cast<uint8_t>(v);
                    } else {  // v = 0xAARRGGBB, or 0xXXZZZZZZ for depth
                        // For i = 1, 0x11223344 puts 11 22 at bytes 2 and 3 and 33 44 at bytes 34
                        // and 35.
                        out[o + 2 * i] = static_cast<uint8_t>(v >> 24);
                        out[o + 2 * i + 1] = static_cast<uint8_t>(v >> 16);
                        out[o + 32 + 2 * i] = static_cast<uint8_t>(v >> 8);
                        out[o + 32 + 2 * i + 1] = static_cast<uint8_t>(v);
                    }
                }
            }
            o += tileBytes;
        }
    }
    return out;
}
