/*
 * Runs the display timer of a HUD element and draws textured quads for it. A display message
 * starts the timer, Update advances it once per game update, and on expiry a message goes through
 * ProcessMsg, which by default releases the element. The RenderTexture overloads differ in how
 * they place the quad: by anchor, by rotation, by visible fraction, by rectangle or along a line.
 * Each of them ends in DrawQuad, which sets the texture and sends a four-vertex strip at once.
 */
#include "hud/HUDElement.h"

#include <cmath>

#include "core/shell/gx_colour.h"
#include "hud/HUDFXMan.h"
#include "hud/hud_services.h"
#include "render/ImmediateTypes.h"

namespace {

// 1/60 as a float: the timer step of one game update.
constexpr float kUpdateStep = 0.016666668f;
constexpr float kTwoPi = 6.2831855f;

struct tCorner {
    float x, y, u, v;
};

// The four corners as one triangle strip (top-left, top-right, bottom-left,
// bottom-right) with texture slot 0 set.
void DrawQuad(int texture, const tCorner (&corners)[4], const tARGB* colours, bool perVertex) {
    tVkVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        // Without perVertex, colours may point to a single colour, so only entry 0 may be read.
        // With it, four entries are needed in the strip's corner order.
        const tARGB& c = perVertex ? colours[i] : colours[0];
        tVkVertex& v = vertices[i];
        v.uv[0] = corners[i].u;
        v.uv[1] = corners[i].v;
        v.uv[2] = 0.0f;
        v.uv[3] = 0.0f;
        v.colour[0] = HUDColourChannel(c.r);
        v.colour[1] = HUDColourChannel(c.g);
        v.colour[2] = HUDColourChannel(c.b);
        v.colour[3] = HUDColourChannel(c.a);
        v.pos = t4Vector(corners[i].x, corners[i].y, 0.0f, 1.0f);
    }
    iHudGraphics& graphics = HudGraphics();
    graphics.SetTexture(texture, 0);
    graphics.RenderTriStrip(4, vertices);
}

void Swap(float& a, float& b) {
    const float t = a;
    a = b;
    b = t;
}

// Overloads 2 and 3: anchored, optionally turned about the quad's centre.
void DrawTurned(int texture, t2Vector position, const tARGB& colour, t2Vector size, t2Vector anchor,
                const t3Vector& rotation, float u0, float u1, float v0, float v1) {
    tCorner corners[4];
    const float w = size.x;
    const float h = size.y;
    // An unturned quad takes its corners directly. rotation.x and rotation.y are read only in the
    // turned branch, where they shift the quad's centre before the turn.
    if (rotation.z == 0.0f) {
        const float x = position.x + anchor.x;
        const float y = position.y + anchor.y;
        corners[0] = {x, y, u0, v0};
        corners[1] = {x + w, y, u1, v0};
        corners[2] = {x, y + h, u0, v1};
        corners[3] = {x + w, y + h, u1, v1};
    } else {
        // Brings a steadily growing angle, in radians, back within one turn before sine and
        // cosine. fmod keeps the sign, so negative angles still turn the other way.
        const float a = std::fmod(rotation.z, kTwoPi);
        const float s = std::sin(a);
        const float c = std::cos(a);
        auto turn = [s, c](float x, float y) { return t2Vector(x * c - y * s, x * s + y * c); };
        // The centre's offset is turned about the position and the corners then about the centre,
        // so with no extra shift the quad turns rigidly around the position. A 10 by 10 quad with
        // no anchor at 90 degrees has its centre offset go from (5, 5) to (-5, 5), and its
        // top-left corner stays on the position. With a centred anchor it spins in place.
        const t2Vector centre =
            position + turn(anchor.x + rotation.x + w / 2.0f, anchor.y + rotation.y + h / 2.0f);
        const t2Vector tl = centre + turn(-w / 2.0f, -h / 2.0f);
        const t2Vector tr = centre + turn(w / 2.0f, -h / 2.0f);
        const t2Vector bl = centre + turn(-w / 2.0f, h / 2.0f);
        const t2Vector br = centre + turn(w / 2.0f, h / 2.0f);
        corners[0] = {tl.x, tl.y, u0, v0};
        corners[1] = {tr.x, tr.y, u1, v0};
        corners[2] = {bl.x, bl.y, u0, v1};
        corners[3] = {br.x, br.y, u1, v1};
    }
    DrawQuad(texture, corners, &colour, false);
}

// The anchor offset of flags 4/8 and 16/32 for a quad of the given size.
t2Vector AnchorOffset(unsigned flags, float w, float h) {
    t2Vector o(0.0f, 0.0f);
    if ((flags & 4u) != 0) {
        o.x = -w / 2.0f;
    } else if ((flags & 8u) != 0) {
        o.x = -w;
    }
    if ((flags & 16u) != 0) {
        o.y = -h / 2.0f;
    } else if ((flags & 32u) != 0) {
        o.y = -h;
    }
    return o;
}

t2Vector TextureSize(int texture) {
    iHudGraphics& graphics = HudGraphics();
    return t2Vector(static_cast<float>(graphics.GetTextureWidth(texture)),
                    static_cast<float>(graphics.GetTextureHeight(texture)));
}

}  // namespace

// Maps 1.0 to 128, so 0.5 gives 64. Negative components become 0, but nothing here caps the top:
// 2.0 gives 256.
uint32_t HUDColourChannel(float component) {
    const int32_t value = shell::SaturateToInt(128.0f * component);
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

void cHUDElement::StartTimer(float seconds) {
    // A negative time asks for the element's own entry in the decay table. An ID outside the
    // table, or an entry of 0, leaves the timer as it was, so an idle element stays up until
    // something else ends it.
    if (seconds < 0.0f) {
        seconds =
            (mID >= 0 && mID < cHUDFXMan::kDecayEntries) ? cHUDFXMan::HUDfxDecaySec[mID] : 0.0f;
        if (seconds == 0.0f) {
            return;
        }
    }
    mProgress = 0.0f;
    // An explicit 0 expires at the next update; a whole step does that
    // without dividing by zero.
    mRate = seconds > 0.0f ? kUpdateStep / seconds : 1.0f;
}

// Clearing the ID marks the element as free, and Update skips it from then on.
void cHUDElement::Finish() {
    mID = HUD_NONE;
    mRate = 0.0f;
    mProgress = 1.0f;
}

void cHUDElement::Update() {
    if (mID == HUD_NONE || mRate == 0.0f) {
        return;
    }
    // Progress runs from 0 to 1. A timer of 0.5 seconds adds about 1/30 per update and so expires
    // after about 30 updates.
    mProgress += mRate;
    if (mProgress >= 1.0f) {
        // The rate is cleared before the message is sent, so a timer started while the message is
        // handled is not wiped out again. It also keeps the expiry from being sent a second time.
        mRate = 0.0f;
        mProgress = 1.0f;
        ProcessMsg(HUDMSG_TIMER_EXPIRED, tUniVar32(0), tUniVar32(0));
    }
}

void cHUDElement::ProcessMsg(eHUDMessage message, tUniVar32, tUniVar32) {
    switch (message) {
        case HUDMSG_DISPLAY:
        // Showing the element again restarts its progress from 0 when it has a decay time.
        case HUDMSG_REDISPLAY:
            StartTimer(-1.0f);
            break;
        case HUDMSG_TIMER_EXPIRED:
            Finish();
            break;
        default:
            break;
    }
}

void cHUDElement::RenderTexture(int texture, t2Vector position, tARGB colour, t2Vector scale,
                                unsigned flags) {
    if (texture < 0) {
        return;
    }
    const t2Vector size = TextureSize(texture);
    const float w = size.x * scale.x;
    const float h = size.y * scale.y;
    // The anchor uses the full size, not the shortened one below. A texture 64 wide, centred at x
    // = 100 with scale 1, runs from 68 to 131.
    const t2Vector o = AnchorOffset(flags, w, h);
    const float x = position.x + o.x;
    const float y = position.y + o.y;
    // The far edges lie one unit inside the full size.
    const float x1 = x + w - 1.0f;
    const float y1 = y + h - 1.0f;
    float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
    if ((flags & 1u) != 0) {
        Swap(u0, u1);
    }
    if ((flags & 2u) != 0) {
        Swap(v0, v1);
    }
    const tCorner corners[4] = {{x, y, u0, v0}, {x1, y, u1, v0}, {x, y1, u0, v1}, {x1, y1, u1, v1}};
    DrawQuad(texture, corners, &colour, false);
}

// Unlike the overload without rotation, this one draws the quad at its full scaled size, even at
// angle 0.
void cHUDElement::RenderTexture(int texture, t2Vector position, tARGB colour, t2Vector scale,
                                const t3Vector& rotation, unsigned flags) {
    if (texture < 0) {
        return;
    }
    const t2Vector tex = TextureSize(texture);
    const t2Vector o = AnchorOffset(flags, tex.x, tex.y);
    const t2Vector anchor(o.x * scale.x, o.y * scale.y);
    float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
    if ((flags & 1u) != 0) {
        Swap(u0, u1);
    }
    if ((flags & 2u) != 0) {
        Swap(v0, v1);
    }
    DrawTurned(texture, position, colour, t2Vector(tex.x * scale.x, tex.y * scale.y), anchor,
               rotation, u0, u1, v0, v1);
}

void cHUDElement::RenderTexture(int texture, t2Vector position, tARGB colour, t2Vector scale,
                                const t3Vector& rotation, t2Vector fraction, unsigned flags) {
    if (texture < 0) {
        return;
    }
    const t2Vector tex = TextureSize(texture);
    const t2Vector o = AnchorOffset(flags, tex.x, tex.y);
    // The quad shrinks with the visible fraction, so the texture is cropped rather than squashed.
    // The anchor follows the shrunken size, which keeps the anchored edge in place as the fraction
    // changes.
    const t2Vector shown(scale.x * fraction.x, scale.y * fraction.y);
    const t2Vector anchor(o.x * shown.x, o.y * shown.y);
    // Bits 1 and 2 choose the part of the texture shown; nothing mirrors.
    const float u0 = (flags & 1u) != 0 ? 1.0f - fraction.x : 0.0f;
    const float u1 = (flags & 1u) != 0 ? 1.0f : fraction.x;
    // Without bit 2 the lower part shows, with it the upper part. A fraction of 0.25 on a texture
    // 64 high gives a quad 16 high at scale 1, showing v from 0.75 to 1, or from 0 to 0.25 with
    // the bit set.
    const float v0 = (flags & 2u) != 0 ? 0.0f : 1.0f - fraction.y;
    const float v1 = (flags & 2u) != 0 ? fraction.y : 1.0f;
    DrawTurned(texture, position, colour, t2Vector(tex.x * shown.x, tex.y * shown.y), anchor,
               rotation, u0, u1, v0, v1);
}

void cHUDElement::RenderTexture(int texture, const t2Vector* rectangle,
                                const t2Vector* textureRectangle, tARGB colour, unsigned flags) {
    // Repeats the one colour for all corners, since the overload called here reads four. That
    // overload also makes the null checks.
    const tARGB colours[4] = {colour, colour, colour, colour};
    RenderTexture(texture, rectangle, textureRectangle, colours, flags);
}

void cHUDElement::RenderTexture(int texture, const t2Vector* rectangle,
                                const t2Vector* textureRectangle, const tARGB* colours,
                                unsigned flags) {
    if (texture < 0 || rectangle == nullptr || textureRectangle == nullptr || colours == nullptr) {
        return;
    }
    // Both rectangles are given as two opposite corners. Swapping the texture coordinates mirrors
    // the picture while the quad stays where it is; other flag bits have no effect here.
    float ua = textureRectangle[0].x, va = textureRectangle[0].y;
    float ub = textureRectangle[1].x, vb = textureRectangle[1].y;
    if ((flags & 1u) != 0) {
        Swap(ua, ub);
    }
    if ((flags & 2u) != 0) {
        Swap(va, vb);
    }
    const float x0 = rectangle[0].x, y0 = rectangle[0].y;
    const float x1 = rectangle[1].x, y1 = rectangle[1].y;
    const tCorner corners[4] = {
        {x0, y0, ua, va}, {x1, y0, ub, va}, {x0, y1, ua, vb}, {x1, y1, ub, vb}};
    DrawQuad(texture, corners, colours, true);
}

void cHUDElement::RenderTexture(int texture, const t2Vector* line, float halfWidth,
                                const t2Vector* textureRectangle, tARGB colour, bool) {
    if (texture < 0 || line == nullptr || textureRectangle == nullptr) {
        return;
    }
    const t2Vector d = line[1] - line[0];
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Stops a line of no length before the division below, and a NaN length as well, because the
    // comparison is then false.
    if (!(length > 0.0f)) {
        return;
    }
    // A vector at right angles to the line, halfWidth long. For a line from (0, 0) to (10, 0) with
    // halfWidth 2 it is (0, -2), so the quad covers y from -2 to 2. The texture's u runs along the
    // line and v across it.
    const t2Vector n(halfWidth * d.y / length, halfWidth * -d.x / length);
    const t2Vector a = line[0] + n;
    const t2Vector b = line[1] + n;
    const t2Vector c = line[0] - n;
    const t2Vector e = line[1] - n;
    const float ua = textureRectangle[0].x, va = textureRectangle[0].y;
    const float ub = textureRectangle[1].x, vb = textureRectangle[1].y;
    const tCorner corners[4] = {
        {a.x, a.y, ua, va}, {b.x, b.y, ub, va}, {c.x, c.y, ua, vb}, {e.x, e.y, ub, vb}};
    DrawQuad(texture, corners, &colour, false);
}
