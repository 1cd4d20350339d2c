#include "render/painter/cWorldPainterManRender.h"

#include <algorithm>

#include "render/DrawState.h"
#include "render/ImmediateTypes.h"
#include "render/RenderToggles.h"
#include "render/ngc_graphics_man.h"
#include "world/painter/cWorldPainterMan.h"

namespace {

tWPDancerHeightSource s_dancerHeight = nullptr;

float DancerHeight() {
    float z = 0.0f;
    if (s_dancerHeight != nullptr && s_dancerHeight(z)) {
        return z;
    }
    return 0.0f;
}

// One node within its bounds: an internal node splits them in four, a leaf
// is outlined. The walk goes as deep as a look-up does; a tree reaches each
// node once, so an image whose nodes share children is cut off after as many
// nodes as its array holds instead of drawing without end.
void RenderNode(cNGCGraphicsMan& man, const cQuadTree& tree, uint32_t node, tVkVertex* strip,
                const t4Vector& min, const t4Vector& max, int level, uint32_t& budget) {
    if (budget == 0) {
        return;
    }
    --budget;
    if (tree.isInternal(node)) {
        if (level >= kWPMaxTreeLevels) {
            return;
        }
        const t4Vector mid((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, 0.0f, 1.0f);
        RenderNode(man, tree, tree.child(node, 0), strip, min, mid, level + 1, budget);
        RenderNode(man, tree, tree.child(node, 1), strip, t4Vector(min.x, mid.y, 0.0f, 1.0f),
                   t4Vector(mid.x, max.y, 0.0f, 1.0f), level + 1, budget);
        RenderNode(man, tree, tree.child(node, 2), strip, t4Vector(mid.x, min.y, 0.0f, 1.0f),
                   t4Vector(max.x, mid.y, 0.0f, 1.0f), level + 1, budget);
        RenderNode(man, tree, tree.child(node, 3), strip, mid, max, level + 1, budget);
        return;
    }
    const float z = strip[0].pos.z;
    const float xs[5] = {min.x, max.x, max.x, min.x, min.x};
    const float ys[5] = {min.y, min.y, max.y, max.y, min.y};
    for (int i = 0; i < 5; ++i) {
        strip[i].pos = t4Vector(xs[i], ys[i], z, 1.0f);
    }
    man.RenderLineStrip(5, strip);
}

// Truncated toward zero as the console converts, saturating: a tree whose
// far corner lies beyond the int range is clamped, not undefined.
float WholeUnits(float value) {
    if (!(value == value)) {
        return 0.0f;
    }
    return std::clamp(std::trunc(value), -2147483648.0f, 2147483520.0f);
}

}  // namespace

void SetWorldPainterDancerHeightSource(tWPDancerHeightSource source) {
    s_dancerHeight = source;
}

void cWorldPainterMan::render() const {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (cVisualEffectsTest::m_Enable == 0 || m_hullCount == 0 || man == nullptr) {
        return;
    }
    man->PushDrawState();
    *man->CurrentDrawState() = sDrawState::s_defaultDrawState;
    tVkVertex strip[5];
    const float z = DancerHeight();
    for (tVkVertex& vertex : strip) {
        vertex.uv[0] = vertex.uv[1] = vertex.uv[2] = vertex.uv[3] = 0.0f;
        vertex.colour[0] = 0;
        vertex.colour[1] = 255;
        vertex.colour[2] = 0;
        vertex.colour[3] = 255;
        vertex.pos = t4Vector(0.0f, 0.0f, z, 1.0f);
    }
    for (uint32_t i = 0; i < m_hullCount; ++i) {
        const cWorldPainterHull& hull = m_hulls[i];
        if (!hull.hasImage() || hull.layerCount() <= 0) {
            continue;
        }
        const int32_t slot = std::clamp(cVisualEffectsTest::m_LayerId, 0, hull.layerCount() - 1);
        const cWorldPainterLayer* layer = hull.layer(static_cast<uint32_t>(slot));
        if (layer == nullptr) {
            continue;
        }
        const cQuadTree& tree = layer->m_tree;
        const float side = 32768.0f / tree.m_scale;
        const t4Vector min(WholeUnits(tree.m_originX), WholeUnits(tree.m_originY), 0.0f, 1.0f);
        const t4Vector max(WholeUnits(tree.m_originX + side), WholeUnits(tree.m_originY + side),
                           0.0f, 1.0f);
        uint32_t budget = tree.m_nodeCount;
        RenderNode(*man, tree, tree.m_root, strip, min, max, 0, budget);
    }
    man->PopDrawState();
}

void cWorldPainterManRender() {
    if (const cWorldPainterMan* man = CurrentWorldPainterMan()) {
        man->render();
    }
}
