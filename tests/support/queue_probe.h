#pragma once

// Lists what the deferred queue holds: each layer's elements in list order
// with their class, key, header indices and the fields of their cached draw
// state. Header-only, so only the tests that link the renderer pay for it.

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "render/DeferMan.h"
#include "render/DrawState.h"

namespace support {

struct ProbedElement {
    std::string className;
    uint32_t key = 0;
    int viewport = 0;
    int view = 0;
    int drawState = 0;
    int textureState = 0;
    int matrix = -1;
    int matrixSlot = -1;
    int shader = 0;
    // Fields of the draw-state cache entry the element points at.
    uint32_t asort = 0, ablend = 0, atest = 0, ztest = 0, zwrite = 0, cull = 0;
};

inline std::string ElementClassName(const tDeferredElement& element) {
    const char* mangled = typeid(element).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : mangled;
    std::free(readable);
    return name;
}

inline ProbedElement ProbeElement(const tDeferredSortElement& pair) {
    const tDeferredElement& e = *pair.element;
    ProbedElement out;
    out.className = ElementClassName(e);
    out.key = pair.key;
    out.viewport = e.mViewportIdx;
    out.view = e.mViewIdx;
    out.drawState = e.mDrawStateIdx;
    out.textureState = e.mTextureStateIdx;
    out.matrix = e.mMatrixIdx;
    out.matrixSlot = e.mMatrixSlot;
    out.shader = e.mShader;
    if (e.mDrawStateIdx < gDrawStateMan.Count()) {
        const sDrawState& s = gDrawStateMan.Entry(e.mDrawStateIdx);
        out.asort = DS_GET(s, 1, ASORT);
        out.ablend = DS_GET(s, 1, ABLEND);
        out.atest = DS_GET(s, 1, ATEST);
        out.ztest = DS_GET(s, 1, ZTEST);
        out.zwrite = DS_GET(s, 1, ZWRITE);
        out.cull = DS_GET(s, 0, CULL);
    }
    return out;
}

// Every layer, 0 to 24, in its current list order.
inline std::vector<std::vector<ProbedElement>> ProbeQueue(const cDeferMan& queue) {
    std::vector<std::vector<ProbedElement>> layers(cDeferMan::kLayerCount);
    for (int layer = 0; layer < cDeferMan::kLayerCount; ++layer) {
        for (int i = 0; i < queue.LayerCount(layer); ++i) {
            layers[layer].push_back(ProbeElement(queue.Layer(layer)[i]));
        }
    }
    return layers;
}

// One line per element, for failure messages.
inline std::string DescribeQueue(const cDeferMan& queue) {
    std::ostringstream out;
    const auto layers = ProbeQueue(queue);
    for (size_t layer = 0; layer < layers.size(); ++layer) {
        for (const ProbedElement& e : layers[layer]) {
            out << "layer " << layer << ": " << e.className << " key 0x" << std::hex << e.key
                << std::dec << " vp " << e.viewport << " view " << e.view << " ds " << e.drawState
                << " ts " << e.textureState << " mtx " << e.matrix << "/" << e.matrixSlot
                << " asort " << e.asort << " ablend " << e.ablend << " atest " << e.atest
                << " ztest " << e.ztest << "\n";
        }
    }
    return out.str();
}

}  // namespace support
