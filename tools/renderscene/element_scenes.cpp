#include "element_scenes.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "font_writer.h"
#include "queued_quads.h"
#include "render/DeferMan.h"
#include "render/Shader.h"
#include "render/c2DRender.h"
#include "render/cFont.h"
#include "render/ngc_graphics_man.h"

namespace renderscene {

namespace {

// Texel memory the registry copies from.
std::vector<uint8_t> Bytes(size_t n) {
    return std::vector<uint8_t>(n, 0);
}

// A w × h RGB5A3 checker of two opaque colours in 4 × 4 tiles (w, h
// multiples of 4), 8 texels to a square.
int AddCheckerRGB5A3(int w, int h, uint16_t a, uint16_t b) {
    auto texels = Bytes(static_cast<size_t>(w * h * 2));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int tile = (y / 4) * (w / 4) + x / 4;
            const size_t at = static_cast<size_t>(tile * 32 + ((y % 4) * 4 + x % 4) * 2);
            JX::Endian::big_put(&texels[at], ((x / 8 + y / 8) & 1) != 0 ? a : b, 2);
        }
    }
    return TheGraphicsMan->AddTexture(reinterpret_cast<const char*>(texels.data()), "checker",
                                      static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                      GM_TEXFMT_RGB5A3, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE,
                                      true, true, -1);
}

// A 32 × 32 C8 texture of diagonal bands through an IA8 palette: index i is
// intensity 8i, alpha falling from 255 at the left.
int AddBandsC8() {
    constexpr int kSide = 32;
    auto texels = Bytes(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int tile = (y / 4) * (kSide / 8) + x / 8;
            texels[static_cast<size_t>(tile * 32 + (y % 4) * 8 + x % 8)] =
                static_cast<uint8_t>(((x + y) / 2) & 31);
        }
    }
    auto palette = Bytes(512);
    for (int i = 0; i < 256; ++i) {
        const int intensity = (i * 8) & 0xFF;
        const int alpha = 255 - (i & 31) * 4;
        JX::Endian::big_put(&palette[static_cast<size_t>(2 * i)],
                            static_cast<uint32_t>(alpha << 8 | intensity), 2);
    }
    return TheGraphicsMan->AddTexture(reinterpret_cast<const char*>(texels.data()), "bands", kSide,
                                      kSide, 0, GM_TEXFMT_C8, GM_CLUT_IA8,
                                      reinterpret_cast<const char*>(palette.data()),
                                      GM_TEXLOCK_NONE, true, true, -1);
}

void TexturedState(int texture, uint32_t layer) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, layer);
    DS_SET(state, 1, ASORT, 1u);
    DS_SET(state, 1, ABLEND, 1u);
    DS_SET(state, 1, ATEST, 0u);
    DS_SET(state, 0, CLAMP, 0u);
    man.SetTexture(texture, 0);
}

std::unique_ptr<cFont> GeneratedFont(const char* face, int pixelSize, const char* name) {
    fontwriter::FontRequest request;
    request.face = face;
    request.pixelSize = pixelSize;
    std::vector<uint8_t> image;
    std::string error;
    if (!fontwriter::WriteFont(request, image, &error)) {
        std::fprintf(stderr, "renderscene: font %s: %s; its text is left out\n", name,
                     error.c_str());
        return nullptr;
    }
    return std::make_unique<cFont>(name, reinterpret_cast<const char*>(image.data()),
                                   static_cast<int>(image.size()), 0);
}

struct SceneFonts {
    cNGCGraphicsMan* owner = nullptr;
    std::unique_ptr<cFont> text, title, hud;

    void Replace() {
        for (std::unique_ptr<cFont>* font : {&text, &title, &hud}) {
            if (*font && owner != TheGraphicsMan) {
                (*font)->m_TextureId = -1;
            }
            font->reset();
        }
    }
    ~SceneFonts() {
        owner = nullptr;
        Replace();
    }
};

}  // namespace

// Two textures through c2DRender: a checker upright and turned about its
// corners, and palette bands blended over them.
void DrawTexturedRects() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.1f, 0.1f, 0.15f});
    UseScreenProjection();
    const int checker = AddCheckerRGB5A3(32, 32, 0xFC00, 0x83FF);  // red, light blue
    const int bands = AddBandsC8();
    c2DRender r2d;
    man.PushDrawState();
    TexturedState(checker, 3);
    r2d.drawRect(t2Vector(40.0f, 40.0f), t2Vector(200.0f, 200.0f), tARGB(1, 1, 1, 1), 0.0f);
    const tRect uv{0.0f, 0.0f, 2.0f, 1.0f};
    r2d.drawRect(tRect{300.0f, 60.0f, 160.0f, 80.0f}, uv, tARGB(1, 1, 1, 1), 0.0f, 0.5f, 0);
    r2d.drawRect(tRect{300.0f, 260.0f, 160.0f, 80.0f}, uv, tARGB(1, 1, 1, 1), 0.0f, -0.3f, 3);
    TexturedState(bands, 4);
    DS_SET(*man.CurrentDrawState(), 1, ABLEND, 5u);
    const tRect whole{0.0f, 0.0f, 1.0f, 1.0f};
    r2d.drawRect(tRect{120.0f, 120.0f, 256.0f, 256.0f}, whole, tARGB(1, 1, 1, 1), 0.0f, 0.0f, 0);
    man.PopDrawState();
}

// A 64 × 32 texture blitted at scale 2 to (10, 20)-(138, 84), and at scale 1.
void DrawBlit() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
    const int texture = AddCheckerRGB5A3(64, 32, 0xFFE0, 0x801F);  // yellow, blue
    man.BlitTexture(texture, 2.0f, 10.0f, 20.0f, static_cast<eGMDrawLayer>(14));
    man.BlitTexture(texture, 1.0f, 300.0f, 200.0f, static_cast<eGMDrawLayer>(14));
}

// The three generated fonts: shadowed, scaled and turned.
void DrawFontText() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.15f, 0.3f, 0.45f});
    UseScreenProjection();
    static const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // The fonts outlive the frame that queued their text. Fonts of a machine
    // that has ended lose their texture ids first: that registry is gone.
    static SceneFonts fonts;
    fonts.Replace();
    fonts.owner = &man;
    fonts.text = GeneratedFont(kFace, 20, "_VandelText.gfn");
    fonts.title = GeneratedFont(kBold, 32, "_VandelTitle.gfn");
    fonts.hud = GeneratedFont(kBold, 24, "_VandelHud.gfn");
    cFont* text = fonts.text.get();
    cFont* title = fonts.title.get();
    cFont* hud = fonts.hud.get();
    man.PushDrawState();
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, 14u);
    DS_SET(state, 1, ASORT, 1u);
    DS_SET(state, 1, ABLEND, 5u);
    DS_SET(state, 1, ATEST, 0u);
    if (title) {
        title->m_ShadowOffset = t2Vector(3.0f, 3.0f);
        title->m_Colour = tARGB(1.0f, 1.0f, 0.85f, 0.2f);
        t4Vector pos(40.0f, 30.0f, 0.0f, 1.0f);
        title->text(pos, u"Encore \u20AC 2026");
    }
    if (text) {
        text->m_ShadowOffset = t2Vector(2.0f, 2.0f);
        t4Vector pos(40.0f, 110.0f, 0.0f, 1.0f);
        text->text(pos, "Sing, dance: \xC0 bient\xF4t! \x80 \x7F");
        text->m_Angle = 0.35f;
        text->m_Colour = tARGB(1.0f, 0.6f, 1.0f, 0.6f);
        t4Vector turned(60.0f, 180.0f, 0.0f, 1.0f);
        text->text(turned, "Rotated text, with a shadow");
        text->m_Angle = 0.0f;
        text->m_Colour = tARGB(1.0f, 1.0f, 1.0f, 1.0f);
        text->righttext(600.0f, 400.0f, u"right-aligned");
    }
    if (hud) {
        hud->m_ShadowOffset = t2Vector(2.0f, 2.0f);
        hud->m_Scale = t2Vector(1.5f, 1.5f);
        hud->m_Angle = -0.2f;
        t4Vector pos(330.0f, 260.0f, 0.0f, 1.0f);
        hud->text(pos, "-0123456789");
    }
    man.PopDrawState();
}

// Colour bars drawn on layer 3, grabbed at half size on layer 10, and the
// grab shown on layer 14 inside a frame, beside colour quads of layer 14.
void DrawScreenCapture() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.05f, 0.05f, 0.1f});
    UseScreenProjection();
    QuadStyle bars;
    const uint8_t colours[4][3] = {{230, 40, 40}, {40, 200, 60}, {50, 80, 230}, {240, 220, 40}};
    for (int i = 0; i < 4; ++i) {
        QueueColourQuad(bars, 40.0f + 70.0f * static_cast<float>(i), 40.0f, 60.0f, 300.0f,
                        colours[i][0], colours[i][1], colours[i][2], 255);
    }
    // A fresh grab each frame; the machine's end takes its memory.
    tScreenGrabHandle grab;
    if (man.CreateScreenGrabTexture(grab, 320, 224, -1, GM_TEXFMT_RGB565, nullptr) < 0) {
        return;
    }
    man.TakeScreenGrab(grab, false, static_cast<eGMDrawLayer>(10));
    QuadStyle frame;
    frame.layer = 13;
    QueueColourQuad(frame, 326.0f, 226.0f, 292.0f, 204.0f, 255, 255, 255, 255);
    QuadStyle shown;
    shown.layer = 14;
    shown.blend = 1;
    shown.alphaTest = 0;
    shown.clamp = 3;
    shown.textureId = grab.id;
    QueueTexturedQuad(shown, cShaderMan::kTEX, 330.0f, 230.0f, 284.0f, 196.0f, 1.0f);
    QuadStyle marks;
    marks.layer = 14;
    QueueColourQuad(marks, 360.0f, 40.0f, 100.0f, 100.0f, 230, 60, 200, 255);
    QueueColourQuad(marks, 480.0f, 40.0f, 100.0f, 100.0f, 60, 220, 220, 160);
}

}  // namespace renderscene
