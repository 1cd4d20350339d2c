#pragma once

// Painter images for the effects' tests: every layer is a tree over 0..100 on
// both axes whose root splits it into four quadrant leaves; (10, 10) lies in
// child 0, (60, 60) in another child.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "effects/cRenderStateMan.h"
#include "world/painter/cWorldPainterMan.h"
#include "world/painter/painter_image_writer.h"
#include "world/painter/tWPInGameData.h"

namespace effectstest {

inline constexpr float kSide = 100.0f;
inline constexpr float kScale = 32768.0f / kSide;

inline tWPImageLayer QuadrantLayer(std::vector<tWPImageRegion> regions,
                                   std::array<uint32_t, 4> leaves) {
    tWPImageLayer layer;
    layer.scale = kScale;
    layer.regions = std::move(regions);
    layer.nodes.push_back({true, {1, 2, 3, 4}, 0});
    for (uint32_t leaf : leaves) {
        layer.nodes.push_back({false, {}, leaf});
    }
    return layer;
}

inline tWPImageSource EmptySource() {
    tWPImageSource source;
    source.slots.resize(kWPRegionTypeCount);
    return source;
}

// One region of a type over the whole tree and around it, holding the given
// parameters over the type's defaults.
struct tPaintedValue {
    const char* name;
    double value;
};
inline tWPImageLayer EverywhereLayer(uint32_t type, std::initializer_list<tPaintedValue> values) {
    std::vector<uint8_t> payload = WPDefaultPayload(type, 0.0f);
    for (const tPaintedValue& value : values) {
        WPSetPayloadParam(payload, type, value.name, value.value);
    }
    tWPImageLayer layer = QuadrantLayer({{type, payload}}, {0, 0, 0, 0});
    layer.outsideRegion = 0;
    return layer;
}

// A stage painted with `source` whose render states are bound for the scope.
class tPaintedStage {
public:
    explicit tPaintedStage(const tWPImageSource& source) : m_image(WritePainterImage(source)) {
        const tWPHeader header{m_image.data(), static_cast<uint32_t>(m_image.size())};
        m_painter.load(1, &header);
        SetCurrentWorldPainterMan(&m_painter);
        cRenderStateMan::init();
    }
    ~tPaintedStage() {
        cRenderStateMan::purge();
        SetCurrentWorldPainterMan(nullptr);
    }
    tPaintedStage(const tPaintedStage&) = delete;
    tPaintedStage& operator=(const tPaintedStage&) = delete;

    // True while the record's next refresh takes the painted values at once.
    static bool Fresh(int32_t record) {
        const cWorldPainterQuery* query =
            cRenderStateMan::m_state[record].m_queries[tRenderState::kSlotCharacter];
        return query != nullptr && query->set()->m_travelled == kWPFreshDistance;
    }

private:
    std::vector<uint8_t> m_image;
    cWorldPainterMan m_painter;
};

}  // namespace effectstest
