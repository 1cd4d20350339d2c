// HUD texture archives from outside: the archive, each container and each
// named entry must be checked before the HUD hands a shape to the renderer,
// on a machine with the engine heap so containers load as in the game.
// Every shape handed over is walked for its texture's size.

#include <cstdint>
#include <vector>

#include "engine_worker.h"
#include "hud/HUDMan.h"
#include "hud/hud_services.h"
#include "render/DrawState.h"
#include "render/shape/Shape.h"
#include "render/shape/TextureElement.h"

namespace {

volatile uint32_t gSink;

// Reads what the renderer would read first and registers nothing.
class cProbeGraphics final : public iHudGraphics {
public:
    int AddTexture(const KilnShape::Shape* shape, const char*) override {
        if (shape != nullptr && *shape) {
            const KilnShape::TextureElement texture = shape->GetTexture();
            if (texture) {
                gSink = gSink + static_cast<uint32_t>(texture.GetWidth() + texture.GetHeight());
            }
        }
        return -1;
    }
    void RemoveTexture(int) override {}
    unsigned GetTextureWidth(int) override { return 0; }
    unsigned GetTextureHeight(int) override { return 0; }
    int GetTVDisplayFormat() override { return 0; }
    void BeginHudPass(float) override {}
    void EndHudPass() override {}
    sDrawState& DrawState() override { return mState; }
    void SetPixelTest(eGMDepthTestMode, eGMAlphaTestMode, unsigned) override {}
    void SetTexture(int, unsigned) override {}
    void RenderTriStrip(int, const tVkVertex*) override {}
    void QueueTextQuads(int, const tHudTextVertex*, int) override {}

private:
    sDrawState mState;
};

void Exercise(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading past it is caught.
    const std::vector<uint8_t> image(data, data + size);
    cProbeGraphics graphics;
    SetHudGraphics(&graphics);
    {
        cHUDMan hud(2);
        hud.LoadTexturesFromImage(image.data(), static_cast<uint32_t>(image.size()));
    }
    SetHudGraphics(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
