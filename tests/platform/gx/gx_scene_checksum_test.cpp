// A scene that goes through every per-pixel path at once (lit, perspective,
// mipmapped and palette textures, three TEV stages with konst and register
// inputs, a compare stage, fog, alpha test, blending, depth, lines, points,
// a texture copy drawn back and a display copy), reduced to one checksum of
// the frame buffer, the depth buffer and both copies. The checksum was taken
// from the straightforward per-pixel pipeline: the faster paths must give
// the very same bytes.

#include <cstdint>
#include <vector>

#include "gx/raster_workers.h"
#include "gx_fixture.h"

namespace {

using GxSceneChecksum = GxTest;

// FNV-1a over 64 bits: each byte is xored in before the multiply, which wraps modulo 2^64. The
// running hash is passed in and returned, so chained calls give the same result as one call over
// the joined buffers; a size of 0 returns it unchanged.
uint64_t Fnv(uint64_t hash, const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// Texels from a linear congruential generator, so a seed gives the same bytes on each run. The top
// byte is taken because the low bits of such a generator repeat after short periods. Seed 1 steps
// to 1015568748, whose top byte is 60.
std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    uint32_t state = seed;
    for (uint8_t& byte : out) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return out;
}

void Vertex(float x, float y, float z, float nx, float ny, float nz, uint32_t rgba, float s,
            float t) {
    // The vertex stream carries no tags, so these calls must keep the attribute order that the
    // descriptor and GX_VTXFMT1 set up in DrawScene: position, normal, colour, coordinate.
    GXPosition3f32(x, y, z);
    GXNormal3f32(nx, ny, nz);
    GXColor1u32(rgba);
    GXTexCoord2f32(s, t);
}

// Draws the scene and returns the checksum of everything it left; `picture`
// gets two pixels that show it drew something.
uint64_t DrawScene(GXColor picture[2]) {
    // The texture objects below refer to these buffers by address, so they must stay alive and
    // unresized until the drawing is done. The sizes follow the formats: 256 palette entries of
    // two bytes, one byte per C8 texel, half a byte per I4 texel.
    std::vector<uint8_t> mipmapped = Noise(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, TRUE, 0), 1);
    std::vector<uint8_t> indexed = Noise(32 * 32, 2);
    std::vector<uint8_t> palette = Noise(512, 3);
    std::vector<uint8_t> intensity = Noise(16 * 16 / 2, 4);
    std::vector<uint8_t> copied(GXGetTexBufferSize(64, 48, GX_TF_RGB565, FALSE, 0), 0);
    std::vector<uint8_t> xfb(640 * 480 * 2, 0);

    GXSetCopyClear(GXColor{20, 40, 60, 255}, 0xFFFFFF);
    // This first copy is here for its clear: TRUE resets the frame buffer to the copy clear colour
    // and the farthest depth afterwards. What it writes to xfb is replaced by the copy at the end.
    GXCopyDisp(xfb.data(), TRUE);

    // --- a lit, textured ground plane in perspective
    Mtx44 perspective;
    C_MTXPerspective(perspective, 60.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    GXSetProjection(perspective, GX_PERSPECTIVE);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXLoadNrmMtxImm(identity, GX_PNMTX0);
    Mtx scroll;
    // Shifts s by a quarter of the texture. Coordinate 0 goes through this matrix and coordinate 1
    // through the identity, so the two textures get different coordinates from the same vertex
    // input.
    PSMTXTrans(scroll, 0.25f, 0.0f, 0.0f);
    GXLoadTexMtxImm(scroll, GX_TEXMTX0, GX_MTX2x4);
    GXSetCurrentMtx(GX_PNMTX0);

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);

    GXLightObj light;
    GXInitLightPos(&light, 0.0f, 30.0f, -10.0f);
    GXInitLightColor(&light, GXColor{255, 230, 200, 255});
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXSetNumChans(1);
    // The vertex colour is the material, multiplied by the ambient register plus the diffuse
    // light. GX_DF_CLAMP makes normals turned away from the light add nothing instead of
    // subtracting.
    GXSetChanCtrl(GX_COLOR0A0, TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{40, 40, 60, 255});

    GXSetNumTexGens(2);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, FALSE, GX_PTIDENTITY);

    GXTexObj ground;
    GXInitTexObj(&ground, mipmapped.data(), 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, TRUE);
    // A 64 by 64 texture has levels 0 to 6, hence the upper limit of 6. The bias of 0.5 moves the
    // choice half a level towards the smaller ones.
    GXInitTexObjLOD(&ground, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 6.0f, 0.5f, FALSE, FALSE, GX_ANISO_1);
    GXLoadTexObj(&ground, GX_TEXMAP0);
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, palette.data(), GX_TL_RGB5A3, 256);
    GXLoadTlut(&tlut, 0);
    GXTexObj decal;
    // The last argument names palette slot 0, the one GXLoadTlut filled just above; the two must
    // agree.
    GXInitTexObjCI(&decal, indexed.data(), 32, 32, GX_TF_C8, GX_CLAMP, GX_CLAMP, FALSE, 0);
    GXLoadTexObj(&decal, GX_TEXMAP1);

    GXSetNumTevStages(3);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // A stage computes d plus the mix of a and b by c. With a and d zero this leaves texture times
    // lit colour, which the scale then doubles and the clamp holds to 0-255.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR0A0);
    GXSetTevKColor(GX_KCOLOR0, GXColor{90, 160, 220, 128});
    GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K0_A);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_CPREV, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_APREV, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
    // The result goes to register 0, not PREV, so the next stage has to read it as C0 and A0.
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVREG0);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVREG0);
    GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    // The signed 10-bit setter allows values outside 0-255, so red -40 and blue 300 exercise how a
    // stage reads such registers.
    GXSetTevColorS10(GX_TEVREG1, GXColorS10{-40, 20, 300, 255});
    GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_C1, GX_CC_ZERO, GX_CC_HALF, GX_CC_C0);
    // Gives (C0 - C1 / 2 + half) / 2. For green, C1 is 20, so a C0 of 100 becomes about (100 - 10
    // + 128) / 2 = 109. The last stage must write PREV, since that is what goes on to fog and
    // blending.
    GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_DIVIDE_2, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);

    // The 1 and 100 repeat the near and far planes of the projection above, from which fog
    // recovers eye distance; change them together. The plane runs from 2 to 80 away, so it lies on
    // both sides of the 5 to 60 fog range.
    GXSetFog(GX_FOG_PERSP_EXP2, 5.0f, 60.0f, 1.0f, 100.0f, GXColor{180, 190, 200, 255});
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);

    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    Vertex(-20.0f, -2.0f, -2.0f, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f);
    Vertex(20.0f, -2.0f, -2.0f, 0.0f, 1.0f, 0.0f, 0xFF8080FFu, 8.0f, 0.0f);
    Vertex(20.0f, -2.0f, -80.0f, 0.0f, 1.0f, 0.0f, 0x80FF80FFu, 8.0f, 24.0f);
    Vertex(-20.0f, -2.0f, -80.0f, 0.0f, 1.0f, 0.0f, 0x8080FFFFu, 0.0f, 24.0f);
    GXEnd();
    // A sphere-like fan of normals facing the camera.
    GXBegin(GX_TRIANGLEFAN, GX_VTXFMT1, 10);
    Vertex(0.0f, 1.0f, -8.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.5f, 0.5f);
    // Nine rim points and the centre make the ten vertices announced to GXBegin. The ninth repeats
    // the first to close the ring.
    for (int i = 0; i <= 8; ++i) {
        static const float kRing[9][2] = {{2, 0},        {1.4f, 1.4f},  {0, 2},
                                          {-1.4f, 1.4f}, {-2, 0},       {-1.4f, -1.4f},
                                          {0, -2},       {1.4f, -1.4f}, {2, 0}};
        float x = kRing[i][0], y = kRing[i][1];
        // The factor 0.4 keeps the normals about unit length: at x = 2 the normal is (0.8, 0,
        // 0.6). The coordinates stay within 0.1 to 0.9.
        Vertex(x, 1.0f + y, -9.0f, x * 0.4f, y * 0.4f, 0.6f, 0xC0C0C0FFu, 0.5f + x * 0.2f,
               0.5f + y * 0.2f);
    }
    GXEnd();

    // --- copy a piece of it to a texture (halved) and draw it back in 2D
    GXSetTexCopySrc(64, 64, 128, 96);
    // TRUE halves the 128 by 96 source to 64 by 48. That size and format must match the buffer
    // allocated for the copy and the texture object made from it below.
    GXSetTexCopyDst(64, 48, GX_TF_RGB565, TRUE);
    // FALSE leaves the frame buffer as it is, so the 2D part is drawn over the scene.
    GXCopyTex(copied.data(), FALSE);
    // Holds back later primitives until the copy has gone through the pixel engine, because the
    // quads below sample its result.
    GXPixModeSync();

    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{0, 0, 0, 0});
    Mtx44 ortho;
    // Top 0 and bottom 480 make y run downwards with one unit per pixel. The position matrix is
    // still the identity, so vertices are given directly in screen pixels.
    C_MTXOrtho(ortho, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, FALSE, GX_PTIDENTITY);
    GXTexObj back;
    GXInitTexObj(&back, copied.data(), 64, 48, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, FALSE);
    GXInitTexObjLOD(&back, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);
    GXLoadTexObj(&back, GX_TEXMAP2);
    GXTexObj grain;
    GXInitTexObj(&grain, intensity.data(), 16, 16, GX_TF_I4, GX_REPEAT, GX_CLAMP, FALSE);
    GXLoadTexObj(&grain, GX_TEXMAP3);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP2, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP3, GX_COLOR_NULL);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    // The compare yields c where the red of a exceeds that of b, and otherwise zero, plus d. An I4
    // grain texel of 8 expands to 136, above half, and keeps the colour; 7 expands to 119 and
    // turns it black. Alpha passes through, so black pixels blend too.
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_COMP_R8_GT, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_TEXC, GX_CC_HALF, GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetAlphaCompare(GX_GREATER, 30, GX_AOP_AND, GX_ALWAYS, 0);
    // Without depth writes the overlapping quads do not hide one another, so each blends over
    // those drawn before it.
    GXSetZMode(TRUE, GX_LESS, FALSE);

    SetTexturedVertexFormat();
    for (int i = 0; i < 6; ++i) {
        float x = 30.0f + 90.0f * static_cast<float>(i), y = 300.0f - 25.0f * static_cast<float>(i);
        // Alpha runs from 20 to 245, the same at all four corners. The first quad's 20 fails the
        // alpha test (above 30) and the rest pass. A seventh quad would reach 290, which no longer
        // fits in the byte.
        uint32_t rgba = 0xFFFFFF00u | static_cast<uint32_t>(20 + 45 * i);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(x, y, -0.2f);
        GXColor1u32(rgba);
        GXTexCoord2f32(0.0f, 0.0f);
        GXPosition3f32(x + 150.0f, y + 10.0f, -0.2f);
        GXColor1u32(rgba ^ 0x00FF0000u);
        GXTexCoord2f32(1.0f, 0.0f);
        GXPosition3f32(x + 140.0f, y + 120.0f, -0.2f);
        GXColor1u32(rgba);
        GXTexCoord2f32(1.0f, 1.0f);
        GXPosition3f32(x - 5.0f, y + 110.0f, -0.2f);
        GXColor1u32(rgba ^ 0xFF000000u);
        GXTexCoord2f32(0.0f, 1.0f);
        GXEnd();
    }

    // --- lines and points, untextured
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    // With the depth test off, lines and points cover whatever is there and leave the depth buffer
    // holding the plane and the fan.
    GXSetZMode(FALSE, GX_ALWAYS, FALSE);
    GXBegin(GX_LINESTRIP, GX_VTXFMT0, 5);
    const float kPath[5][2] = {{10, 470}, {200, 400}, {210, 460}, {600, 300}, {630, 470}};
    for (const auto& p : kPath) {
        GXPosition3f32(p[0], p[1], -0.1f);
        GXColor1u32(0xFF20A0FFu);
        // The vertex description still includes a coordinate, so one must be sent although no
        // stage samples a texture.
        GXTexCoord2f32(0.0f, 0.0f);
    }
    GXEnd();
    GXBegin(GX_POINTS, GX_VTXFMT0, 8);
    for (int i = 0; i < 8; ++i) {
        GXPosition3f32(20.0f + 70.0f * static_cast<float>(i), 20.0f + 3.0f * static_cast<float>(i),
                       -0.1f);
        GXColor1u32(0x10FF10FFu);
        GXTexCoord2f32(0.0f, 0.0f);
    }
    GXEnd();

    // No clear this time: the frame buffer is read back and hashed below.
    GXCopyDisp(xfb.data(), FALSE);
    GXFlush();

    uint64_t hash = 14695981039346656037ull;
    std::vector<uint8_t> colour = host::gx::ReadEfb(0, 0, 640, 480);
    hash = Fnv(hash, colour.data(), colour.size());
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            uint32_t z = host::gx::ReadEfbDepth(x, y);
            // Depth is 24 bits, split high byte first so the hash does not depend on the host's
            // byte order.
            const uint8_t bytes[3] = {static_cast<uint8_t>(z >> 16), static_cast<uint8_t>(z >> 8),
                                      static_cast<uint8_t>(z)};
            hash = Fnv(hash, bytes, 3);
        }
    }
    // The copies are hashed after the frame buffer reads, as GXFlush itself does not wait for
    // drawing to finish. The order of the four parts belongs to the recorded value.
    hash = Fnv(hash, copied.data(), copied.size());
    hash = Fnv(hash, xfb.data(), xfb.size());
    // The first pixel lies on the bare ground below the quads, the second on the fan.
    picture[0] = host::gx::ReadEfbColour(320, 400);
    picture[1] = host::gx::ReadEfbColour(320, 160);
    return hash;
}

// Shared by both tests. A change to the scene, the noise seeds or the hashing order needs a new
// value; failures print in hexadecimal, while this is decimal.
constexpr uint64_t kRecordedHash = 14243424705392445138ull;

TEST_F(GxSceneChecksum, EveryPathGivesTheRecordedBytes) {
    GXColor picture[2];
    uint64_t hash = DrawScene(picture);
    // Not a trivial picture: the planes, the fan and the blended quads all
    // left something different from the clear colour.
    EXPECT_NE(picture[0].r, 20);
    // 20 is the red of the clear colour set in DrawScene.
    EXPECT_NE(picture[1].r, 20);
    EXPECT_EQ(hash, kRecordedHash) << std::hex << hash;
}

// The raster threads split the frame buffer into bands; however many there
// are, the frame buffer, the depth and both copies come out the same.
TEST_F(GxSceneChecksum, RasterThreadCountNeverChangesTheBytes) {
    for (int threads : {1, 2, 3, 7}) {
        gx::SetRasterThreads(threads);
        // The fixture ran this once before the body; repeating it keeps state left by one thread
        // count out of the next.
        SetUp();  // a fresh graphics processor
        GXColor picture[2];
        uint64_t hash = DrawScene(picture);
        EXPECT_EQ(hash, kRecordedHash) << threads << " threads: " << std::hex << hash;
    }
    // The thread count outlives the test, so it is put back. EXPECT_EQ lets a mismatch continue to
    // this point.
    gx::SetRasterThreads(0);
}

}  // namespace
