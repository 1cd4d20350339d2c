#include "host/gx.h"

#include "gx/efb_copy.h"
#include "gx/gx_context.h"
#include "gx/renderer.h"

namespace host::gx {

GXColor ReadEfbColour(int x, int y) {
    ::gx::FinishGpu();
    ::gx::Context& c = ::gx::Ctx();
    if (!::gx::Efb::Inside(x, y))
        return GXColor{0, 0, 0, 0};
    ::gx::Rgba p = c.efb.colour(x, y);
    return GXColor{p.r, p.g, p.b, c.gpu.pixelFormat == 1 ? p.a : uint8_t{255}};
}

uint32_t ReadEfbDepth(int x, int y) {
    ::gx::FinishGpu();
    ::gx::Context& c = ::gx::Ctx();
    if (!::gx::Efb::Inside(x, y))
        return 0;
    return c.efb.depth(x, y);
}

std::vector<uint8_t> ReadEfb(int x, int y, int width, int height) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0)
        return out;
    out.reserve(static_cast<size_t>(width) * height * 4);
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            GXColor c = ReadEfbColour(column, row);
            out.insert(out.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return out;
}

void AddMemoryRegion(void* base, size_t size, uint32_t physical) {
    ::gx::SettleGpu();
    ::gx::Ctx().memory.AddRegion(base, size, physical);
}

void DeclareMemory(const void* base, size_t size) {
    ::gx::SettleGpu();
    ::gx::Ctx().memory.AddHostBlock(base, size);
}

void SetGpuStalled(bool stalled) {
    ::gx::SettleGpu();
    ::gx::Context& c = ::gx::Ctx();
    c.stalled = stalled;
    if (!stalled) {
        ::gx::KickGpu();
    }
}

void SetDrawing(bool drawing) {
    ::gx::SetDrawingAsked(drawing);
}

void HoldDrawing(uint32_t holder, bool held) {
    ::gx::SetDrawingHolder(holder, held);
}

void SetShadingBesideCpu(bool beside) {
    ::gx::FinishGpu();
    ::gx::SetShadingBesideCpu(beside);
}

void SetStreamBesideCpu(bool beside) {
    ::gx::FinishGpu();
    ::gx::SetStreamBesideCpu(beside);
}

void XfbToRgb(const uint8_t* xfb, int width, int height, uint8_t* rgb) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x + 1 < width; x += 2) {
            const uint8_t* pair = xfb + (static_cast<size_t>(y) * width + x) * 2;
            for (int i = 0; i < 2 && x + i < width; ++i) {
                ::gx::Rgba p = ::gx::YuvToRgb(pair[2 * i], pair[1], pair[3]);
                uint8_t* out = rgb + (static_cast<size_t>(y) * width + x + i) * 3;
                out[0] = p.r;
                out[1] = p.g;
                out[2] = p.b;
            }
        }
    }
}

GpuStats Stats() {
    ::gx::SettleGpu();
    ::gx::Context& c = ::gx::Ctx();
    return GpuStats{c.processor.cycles(),  c.processor.pixels(), c.droppedBytes, c.gpuTime,
                    c.memory.ShortReads(), c.runsBeside};
}

}  // namespace host::gx
