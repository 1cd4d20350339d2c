// Immediate drawing: strips, sprites, strings and blits recorded as display
// lists into the frame's buffer and queued as elements; plus the small
// geometric services (screen projection, net matrix, box clipping).

#include <algorithm>
#include <cmath>

#include "render/DeferMan.h"
#include "render/ImmediateTypes.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/cFont.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"

namespace {

constexpr int kFmtCLRTEX = 4;
constexpr int kFmtTEX = 16;
// Quads per GXBegin batch: the vertex count field holds 16 bits.
constexpr int kQuadsPerBatch = 0xFFFF / 4;

uint8_t HalfScale(uint32_t c) {
    return c <= 127 ? static_cast<uint8_t>(2 * c) : uint8_t{255};
}

// truncate(255 × component), saturating.
uint8_t ColourByte(float component) {
    const float v = 255.0f * component;
    if (!(v > 0.0f)) {
        return 0;
    }
    return v >= 255.0f ? uint8_t{255} : static_cast<uint8_t>(v);
}

struct Bytes {
    uint8_t r, g, b, a;
};

Bytes ToBytes(const tARGB& c) {
    return {ColourByte(c.r), ColourByte(c.g), ColourByte(c.b), ColourByte(c.a)};
}

struct Axis {
    float x, y, z;
};

Axis Scaled(const Axis& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

// The camera's right and up axes: the view matrix's first two columns.
void CameraAxes(const t4Matrix& view, Axis& right, Axis& up) {
    right = {view.m[0][0], view.m[1][0], view.m[2][0]};
    up = {view.m[0][1], view.m[1][1], view.m[2][1]};
}

bool SlotZeroTextured(const sDrawState& state) {
    return static_cast<int16_t>(state.tex.TexId(0)) >= 0;
}

// Takes the element for the current draw state (CLRTEX when slot 0 holds a
// texture, else CLR), fills its header and starts its list; null when the
// pool or the buffer is full.
tListElement* BeginElement(bool& textured, bool forceColourOnly = false) {
    const sDrawState& state = *TheGraphicsMan->CurrentDrawState();
    textured = !forceColourOnly && SlotZeroTextured(state);
    tListElement* element = nullptr;
    if (textured) {
        element = tDeferredElement::New<tCLRTEXElement>();
    } else {
        element = tDeferredElement::New<tCLRElement>();
    }
    if (element == nullptr) {
        return nullptr;
    }
    gDeferMan.FillHeader(*element, textured ? cShaderMan::kCLRTEX : cShaderMan::kCLR, -1);
    if (!textured) {
        element->mTextureStateIdx = 0xFFFF;
    }
    if (!element->BeginList()) {
        return nullptr;
    }
    tDeferredElement::SetVertexDesc(textured ? kFmtCLRTEX : VTXFMT_CLR);
    return element;
}

void FinishElement(tListElement& element) {
    if (element.EndList()) {
        gDeferMan.Queue(element);
    }
}

void Vertex(const Axis& p, const Bytes& c, bool textured, float u, float v) {
    GXPosition3f32(p.x, p.y, p.z);
    GXColor4u8(c.r, c.g, c.b, c.a);
    if (textured) {
        GXTexCoord2f32(u, v);
    }
}

// Four corners from a centre and the two scaled axes, A B C D.
void Quad(const Axis& centre, const Axis& r, const Axis& u, const Bytes& c, bool textured,
          const t2vect& uv0, const t2vect& uv1) {
    const Axis a{centre.x - r.x - u.x, centre.y - r.y - u.y, centre.z - r.z - u.z};
    const Axis b{centre.x + r.x - u.x, centre.y + r.y - u.y, centre.z + r.z - u.z};
    const Axis cc{centre.x + r.x + u.x, centre.y + r.y + u.y, centre.z + r.z + u.z};
    const Axis d{centre.x - r.x + u.x, centre.y - r.y + u.y, centre.z - r.z + u.z};
    Vertex(a, c, textured, uv0.x, uv0.y);
    Vertex(b, c, textured, uv1.x, uv0.y);
    Vertex(cc, c, textured, uv1.x, uv1.y);
    Vertex(d, c, textured, uv0.x, uv1.y);
}

template <class Char>
int StringLength(const Char* s) {
    int n = 0;
    while (s[n] != 0 && n < 0x7FFFFFFF) {
        ++n;
    }
    return n;
}

template <class Char>
void WriteGlyphQuads(const cFont& font, float x, float y, const Char* text, int count, float sx,
                     float sy, float tu, float tv, const Bytes& colour, float z, float angle,
                     const Axis& right, const Axis& up) {
    float s = 0.0f;
    float c = 1.0f;
    Axis r = right;
    Axis u = up;
    if (angle != 0.0f) {
        s = FastSin(angle);
        c = FastCos(angle);
        r = {c * right.x + s * up.x, c * right.y + s * up.y, c * right.z + s * up.z};
        u = {c * up.x - s * right.x, c * up.y - s * right.y, c * up.z - s * right.z};
    }
    const Bytes none{0, 0, 0, 0};
    for (int start = 0; start < count; start += kQuadsPerBatch) {
        const int batch = std::min(kQuadsPerBatch, count - start);
        GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(4 * batch));
        for (int i = start; i < start + batch; ++i) {
            const uint32_t code = static_cast<std::make_unsigned_t<Char>>(text[i]);
            const tFontGlyph* glyph = font.FindGlyph(code);
            if (glyph == nullptr) {
                for (int k = 0; k < 4; ++k) {
                    Vertex(Axis{0, 0, 0}, none, true, 0.0f, 0.0f);
                }
                continue;
            }
            const t2vect uv0{glyph->u * tu, glyph->v * tv};
            const t2vect uv1{(glyph->u + glyph->width) * tu, (glyph->v + glyph->height) * tv};
            const float hx = 0.5f * glyph->width * sx;
            const float hy = 0.5f * glyph->height * sy;
            const float dx = glyph->xOffset * sx + hx;
            const float dy = glyph->yOffset * sy + hy;
            Axis centre{};
            const float step = glyph->advance * sx;
            if (angle == 0.0f) {
                centre = {x + dx, y + dy, z};
                x += step;
            } else {
                centre = {x + c * dx - s * dy, y + s * dx + c * dy, z};
                x += c * step;
                y += s * step;
            }
            Quad(centre, Scaled(r, hx), Scaled(u, hy), colour, true, uv0, uv1);
        }
        GXEnd();
    }
}

float FoldedSin(float a) {
    const float a2 = a * a;
    return a * (1.0f - 0.16605f * a2 + 0.00761f * a2 * a2);
}

float FoldedCos(float a) {
    const float a2 = a * a;
    return 1.0f - 0.4967f * a2 + 0.03705f * a2 * a2;
}

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831850f;

}  // namespace

float FastSin(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    const float x = std::fmod(angle, kTwoPi);
    const float a = std::fabs(x);
    float s = 0.0f;
    if (a <= kHalfPi) {
        s = FoldedSin(a);
    } else if (a <= kPi) {
        s = FoldedSin(kPi - a);
    } else if (a < 1.5f * kPi) {
        s = -FoldedSin(a - kPi);
    } else {
        s = -FoldedSin(kTwoPi - a);
    }
    return x < 0.0f ? -s : s;
}

float FastCos(float angle) {
    if (!std::isfinite(angle)) {
        return 1.0f;
    }
    const float a = std::fabs(std::fmod(angle, kTwoPi));
    if (a <= kHalfPi) {
        return FoldedCos(a);
    }
    if (a <= kPi) {
        return -FoldedCos(kPi - a);
    }
    if (a < 1.5f * kPi) {
        return -FoldedCos(a - kPi);
    }
    return FoldedCos(kTwoPi - a);
}

uint32_t getOutCodeAsm(float x, float y, float z, float w) {
    uint32_t code = 0;
    if (w >= 0.0f) {
        code |= x > w ? 1u : 0u;
        code |= x < -w ? 2u : 0u;
        code |= y > w ? 4u : 0u;
        code |= y < -w ? 8u : 0u;
        code |= z > 0.0f ? 0x10u : 0u;
        code |= z < -w ? 0x20u : 0u;
    } else {
        code |= x < w ? 1u : 0u;
        code |= x > -w ? 2u : 0u;
        code |= y < w ? 4u : 0u;
        code |= y > -w ? 8u : 0u;
        code |= z < 0.0f ? 0x10u : 0u;
        code |= z > -w ? 0x20u : 0u;
    }
    return code;
}

void cNGCGraphicsMan::SetCullingEnabled(bool enabled) {
    DS_SET(*CurrentDrawState(), 0, CULL, enabled ? 1u : 0u);
}

void cNGCGraphicsMan::RenderTriStrip(int count, const tVkVertex* vertices, bool rawColours, bool) {
    if (cRenderToggles::m_DisableTriStrips || count <= 0 || count > 0xFFFF || vertices == nullptr) {
        return;
    }
    bool textured = false;
    tListElement* element = BeginElement(textured);
    if (element == nullptr) {
        return;
    }
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        const tVkVertex& v = vertices[i];
        Bytes c{};
        if (rawColours) {
            c = {static_cast<uint8_t>(v.colour[0]), static_cast<uint8_t>(v.colour[1]),
                 static_cast<uint8_t>(v.colour[2]), static_cast<uint8_t>(v.colour[3])};
        } else {
            c = {HalfScale(v.colour[0]), HalfScale(v.colour[1]), HalfScale(v.colour[2]),
                 HalfScale(v.colour[3])};
        }
        Vertex(Axis{v.pos.x, v.pos.y, v.pos.z}, c, textured, v.uv[0], v.uv[1]);
    }
    GXEnd();
    FinishElement(*element);
}

void cNGCGraphicsMan::RenderLineStrip(int count, const tVkVertex* vertices, bool, const tARGB*,
                                      const t4Vector*) {
    if (count <= 0 || count > 0xFFFF || vertices == nullptr) {
        return;
    }
    bool textured = false;
    tListElement* element = BeginElement(textured, true);
    if (element == nullptr) {
        return;
    }
    GXBegin(GX_LINESTRIP, GX_VTXFMT0, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        const tVkVertex& v = vertices[i];
        const Bytes c{static_cast<uint8_t>(v.colour[0]), static_cast<uint8_t>(v.colour[1]),
                      static_cast<uint8_t>(v.colour[2]), static_cast<uint8_t>(v.colour[3])};
        Vertex(Axis{v.pos.x, v.pos.y, v.pos.z}, c, false, 0.0f, 0.0f);
    }
    GXEnd();
    FinishElement(*element);
}

void cNGCGraphicsMan::DrawSprite(const t4Vector& centre, const t2Vector& halfSize,
                                 const t2Vector& uv0, const t2Vector& uv1, const tARGB& colour) {
    DrawRotatedSprite(centre, halfSize, uv0, uv1, colour, 0.0f, 1);
}

void cNGCGraphicsMan::DrawRotatedSprite(const t4Vector& centre, const t2Vector& halfSize,
                                        const t2Vector& uv0, const t2Vector& uv1,
                                        const tARGB& colour, float angle, int repeat) {
    if (repeat <= 0 || repeat > kQuadsPerBatch) {
        return;
    }
    Axis right{};
    Axis up{};
    CameraAxes(*GetView(), right, up);
    if (angle != 0.0f) {
        const float s = FastSin(angle);
        const float c = FastCos(angle);
        const Axis r{c * right.x - s * up.x, c * right.y - s * up.y, c * right.z - s * up.z};
        const Axis u{c * up.x + s * right.x, c * up.y + s * right.y, c * up.z + s * right.z};
        right = r;
        up = u;
    }
    right = Scaled(right, halfSize.x);
    up = Scaled(up, halfSize.y);
    bool textured = false;
    tListElement* element = BeginElement(textured);
    if (element == nullptr) {
        return;
    }
    const Bytes c = ToBytes(colour);
    GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(4 * repeat));
    for (int i = 0; i < repeat; ++i) {
        Quad(Axis{centre.x, centre.y, centre.z}, right, up, c, textured, uv0, uv1);
    }
    GXEnd();
    FinishElement(*element);
}

void cNGCGraphicsMan::DrawString3D(cFont& font, float x, float y, const void* text, float sx,
                                   float sy, float tu, float tv, const tARGB& colour, float z,
                                   float angle, int charWidth) {
    if (text == nullptr) {
        return;
    }
    const bool wide = charWidth != 1;
    const int count = wide ? StringLength(static_cast<const char16_t*>(text))
                           : StringLength(static_cast<const char*>(text));
    if (count == 0) {
        return;
    }
    tCLRTEXElement* element = tDeferredElement::New<tCLRTEXElement>();
    if (element == nullptr) {
        return;
    }
    gDeferMan.FillHeader(*element, cShaderMan::kCLRTEX, -1);
    if (!element->BeginList()) {
        return;
    }
    tDeferredElement::SetVertexDesc(kFmtCLRTEX);
    Axis right{};
    Axis up{};
    CameraAxes(*GetView(), right, up);
    const Bytes c = ToBytes(colour);
    if (wide) {
        WriteGlyphQuads(font, x, y, static_cast<const char16_t*>(text), count, sx, sy, tu, tv, c, z,
                        angle, right, up);
    } else {
        WriteGlyphQuads(font, x, y, static_cast<const char*>(text), count, sx, sy, tu, tv, c, z,
                        angle, right, up);
    }
    FinishElement(*element);
}

void cNGCGraphicsMan::BlitTexture(int id, float scale, float x, float y, eGMDrawLayer layer) {
    if (id == -1) {
        return;
    }
    const float w = scale * static_cast<float>(GetTextureWidth(id));
    const float h = scale * static_cast<float>(GetTextureHeight(id));
    const GXRenderModeObj& mode = *GetRenderMode();
    const auto fbWidth = static_cast<float>(mode.fbWidth);
    const auto efbHeight = static_cast<float>(mode.efbHeight);
    PushViewport();
    PushView();
    PushDrawState();
    SetViewportOrthographic(0.0f, 0.0f, fbWidth, efbHeight, 0.0f, 1.0f, false, false);
    SetViewportWindow(0.0f, 0.0f, fbWidth, efbHeight, true);
    IdentityView();
    SetTexture(id, 0);
    sDrawState& state = *CurrentDrawState();
    DS_SET(state, 1, ZWRITE, 0u);
    SetPixelTest(static_cast<eGMDepthTestMode>(4), static_cast<eGMAlphaTestMode>(0), 20);
    DS_SET(state, 1, ABLEND, 1u);
    DS_SET(state, 0, CLAMP, 3u);
    DS_SET(state, 2, LAYER, static_cast<uint32_t>(layer) & 31u);
    DS_SET(state, 1, ASORT, 1u);
    DS_SET(state, 2, ALPHASORTKEY, 0u);
    tTEXElement* element = tDeferredElement::New<tTEXElement>();
    if (element != nullptr) {
        gDeferMan.FillHeader(*element, cShaderMan::kTEX, -1);
        if (element->BeginList()) {
            tDeferredElement::SetVertexDesc(kFmtTEX);
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const float xs[4] = {x, x + w, x + w, x};
            const float ys[4] = {y, y, y + h, y + h};
            const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
            const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            for (int i = 0; i < 4; ++i) {
                GXPosition3f32(xs[i], ys[i], 0.0f);
                GXTexCoord2f32(us[i], vs[i]);
            }
            GXEnd();
            FinishElement(*element);
        }
    }
    PopDrawState();
    PopView();
    PopViewport();
}

namespace {

t4Vector RowTimes(const t4Vector& v, const t4mat& m) {
    t4Vector out{0, 0, 0, 0};
    const float in[4] = {v.x, v.y, v.z, v.w};
    float r[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 4; ++k) {
            r[c] += in[k] * m.m[k][c];
        }
    }
    out = {r[0], r[1], r[2], r[3]};
    return out;
}

float SafeDivide(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

}  // namespace

t4Vector cNGCGraphicsMan::GetScreenCoord(const t4Vector& point) {
    t4Vector v = RowTimes(point, *GetView());
    v.z = -v.z;
    const sViewportStack& top = TopViewport();
    const t4Vector c = RowTimes(v, top.rowMatrix);
    const float x = SafeDivide(c.x, c.w);
    const float y = SafeDivide(c.y, c.w);
    const float z = SafeDivide(c.z, c.w);
    const sViewportInfo& info = top.info;
    return t4Vector{info.x + 0.5f * info.width * (1.0f + x),
                    info.y + 0.5f * info.height * (1.0f - y), z, c.w};
}

t4Matrix cNGCGraphicsMan::GetNetMatrix() {
    t4mat projection = TopViewport().rowMatrix;
    for (float& e : projection.m[2]) {
        e = -e;
    }
    const t4mat& view = *GetView();
    t4Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += view.m[r][k] * projection.m[k][c];
            }
            out.m[r][c] = sum;
        }
    }
    return out;
}

int cNGCGraphicsMan::ClipBoundBox(const t4Vector& min, const t4Vector& max, const t4Matrix& m) {
    uint32_t all = 0x3F;
    uint32_t any = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const t4Vector p{(corner & 1) != 0 ? max.x : min.x, (corner & 2) != 0 ? max.y : min.y,
                         (corner & 4) != 0 ? max.z : min.z, 1.0f};
        const t4Vector c = RowTimes(p, m);
        const uint32_t code = getOutCodeAsm(c.x, c.y, c.z, c.w);
        all &= code;
        any |= code;
    }
    if (all != 0) {
        return 1;
    }
    return any != 0 ? 2 : 0;
}
