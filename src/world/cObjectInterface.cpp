#include "world/cObjectInterface.h"

#include "core/shell/gx_colour.h"

tObjectServices& ObjectServices() {
    static tObjectServices services;
    return services;
}

void cObjectInterface::runCollideScript(const tCollideInfo* collide,
                                        const tIntersectInfo* intersect, cBeing* being) {
    if (iObjectScripts* scripts = ObjectServices().m_scripts) {
        scripts->collide(collide, intersect, being);
    }
}

bool cObjectInterface::runExpireScript(tInstanceRecord* instance) {
    iObjectScripts* scripts = ObjectServices().m_scripts;
    return scripts != nullptr && scripts->expire(instance);
}

bool cObjectInterface::runOnLoseFocusScript(tInstanceRecord* instance) {
    iObjectScripts* scripts = ObjectServices().m_scripts;
    return scripts != nullptr && scripts->loseFocus(instance);
}

void cObjectInterface::runFrameUpdateScript(tInstanceRecord* instance, float frameBefore,
                                            float frameAfter) {
    if (iObjectScripts* scripts = ObjectServices().m_scripts) {
        scripts->frameUpdate(instance, frameBefore, frameAfter);
    }
}

int32_t cObjectInterface::getAIIndex(cBeing* being) {
    iBeingIndex* beings = ObjectServices().m_beings;
    return beings != nullptr ? beings->getAIIndex(being) : -1;
}

iObjectWorld* cObjectInterface::getWorld() {
    return ObjectServices().m_world;
}

cVKNash* cObjectInterface::getNash() {
    return ObjectServices().m_nash;
}

void cObjectInterface::freeCustomInstance(tInstanceRecord* instance) {
    if (iObjectWorld* world = getWorld()) {
        world->freeCustomInstance(instance);
    }
}

namespace {

// The occlusion manager keeps at most 32 curtains under its mask.
constexpr int32_t kMaxCurtains = 32;

float PlaneDistance(const t4Vector& point, const t4Vector& plane) {
    return point * plane;
}

}  // namespace

bool cObjectInterface::isSphereOccluded(const t4Vector& sphere) {
    const iActiveCurtains* curtains = ObjectServices().m_curtains;
    if (curtains == nullptr) {
        return false;
    }
    const t4Vector point(sphere.x, sphere.y, sphere.z, 1.0f);
    const float radius = sphere.w;
    const uint32_t mask = curtains->activeMask();
    const int32_t count =
        curtains->curtainCount() < kMaxCurtains ? curtains->curtainCount() : kMaxCurtains;
    for (int32_t index = 0; index < count; ++index) {
        if ((mask & (1u << index)) == 0) {
            continue;
        }
        const tVisCurtain& curtain = curtains->curtain(index);
        bool hidden = PlaneDistance(point, curtain.m_front) > radius;
        for (int side = 0; hidden && side < 4; ++side) {
            hidden = PlaneDistance(point, curtain.m_sides[side]) > radius;
        }
        if (hidden) {
            return true;
        }
    }
    return false;
}

void cObjectInterface::renderObjectIndicator(const t4Vector& position, float height, float fade,
                                             float halfWidth, tARGB colour, const float& u,
                                             const float& v) {
    iObjectRenderer* renderer = ObjectServices().m_renderer;
    if (renderer == nullptr) {
        return;
    }
    tBoundBox cull;
    cull.min = position;
    cull.max = position + t4Vector(100.0f, 100.0f, height, 0.0f);
    if (renderer->ClipBoundBox(cull, renderer->GetNetMatrix()) == 1) {
        return;
    }
    tObjectDrawState state;
    state.m_depthWrite = false;
    state.m_blendMode = 5;  // source alpha over inverse source alpha
    state.m_sortClass = 3;
    state.m_sortKey = 0;
    state.m_layer = 7;
    state.m_textureSlot0Effect = kBeamEffectSlot;
    renderer->PushDrawState(state);

    const t4Matrix& view = renderer->GetView();
    const t4Vector right = t4Vector(view.m[0][0], view.m[1][0], view.m[2][0], 0.0f) * halfWidth;
    const t4Vector up(view.m[0][1], view.m[1][1], view.m[2][1], 0.0f);
    const t4Vector levels[4] = {position, position + up * fade, position + up * (height + fade),
                                position + up * (height + 2.0f * fade)};

    const uint8_t red = shell::ColourByte(colour.r);
    const uint8_t green = shell::ColourByte(colour.g);
    const uint8_t blue = shell::ColourByte(colour.b);
    const uint8_t clear[4] = {0, red, green, blue};
    const uint8_t full[4] = {shell::ColourByte(colour.a), red, green, blue};
    const uint8_t dim[4] = {shell::ColourByte(0.1f * colour.a), red, green, blue};
    const uint8_t* colours[4] = {clear, full, dim, clear};
    const float vOffsets[4] = {0.0f, 0.1f, 1.0f, 0.1f};

    tIndicatorVertex vertices[8];
    for (int level = 0; level < 4; ++level) {
        for (int side = 0; side < 2; ++side) {
            tIndicatorVertex& vertex = vertices[2 * level + side];
            const t4Vector p = side == 0 ? levels[level] - right : levels[level] + right;
            vertex.m_position[0] = p.x;
            vertex.m_position[1] = p.y;
            vertex.m_position[2] = p.z;
            for (int c = 0; c < 4; ++c) {
                vertex.m_colour[c] = colours[level][c];
            }
            vertex.m_uvw[0] = u + static_cast<float>(side);
            vertex.m_uvw[1] = v + vOffsets[level];
            vertex.m_uvw[2] = 1.0f;
        }
    }
    renderer->RenderTriStrip(8, vertices, false, false);
    renderer->PopDrawState();
}
