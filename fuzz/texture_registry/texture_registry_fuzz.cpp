// Shape files from outside registered as textures the way the effect
// textures and the HUD's pictures are: every entry, and the whole input as
// one shape, handed to the graphics manager's texture registry once with a
// copy of its own and once pointing at the file's bytes. Whatever the
// shape's fields declare, the registry reads nothing outside the file, and
// a texture it registers over the file's bytes lies wholly inside them
// (the pipe samples every level of it, and the palette, later).

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine_worker.h"
#include "render/DrawState.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/ClutElement.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "render/shape/TextureElement.h"
#include "rvl/gx.h"
#include "rvl/vi.h"

namespace {

// Entries of one file registered at most; the disc's files hold a few each.
constexpr int kMaxEntries = 16;
// Released texels wait two frames before their memory is free again (the
// pipe may still sample them): once this much of the engine heap (about
// 15 MiB free beside the graphics manager) waits, two frames are drawn. A
// frame costs as much as hundreds of inputs, most of it the copy to the
// display, so they are drawn no more often than that.
constexpr uint32_t kHeldBeforeFrames = 6u << 20;

cNGCGraphicsMan* gMan = nullptr;
uint32_t gHeld = 0;

void StartGraphics() {
    OSInit();
    VIInit();
    gMan = cNGCGraphicsMan::construct();
    GrMan = gMan;
    gMan->Init();
}

// Aborts unless [at, at + bytes) lies inside the image.
void CheckInside(const void* at, uint64_t bytes, const std::vector<uint8_t>& image) {
    const auto begin = reinterpret_cast<uintptr_t>(image.data());
    const auto where = reinterpret_cast<uintptr_t>(at);
    if (where < begin || where - begin > image.size() || bytes > image.size() - (where - begin)) {
        std::abort();
    }
}

void Register(const KilnShape::Shape& shape, const char* name, const std::vector<uint8_t>& image) {
    for (const bool copy : {true, false}) {
        const int id = gMan->AddTexture(&shape, name, GM_TEXLOCK_NONE, copy, -1);
        if (id < 0) {
            continue;
        }
        const tTextureRecord& record = *gMan->TextureRecord(id);
        const KilnShape::TextureElement texture = shape.GetTexture();
        if (!texture || record.width != texture.GetWidth() ||
            record.height != texture.GetHeight() || record.texels == nullptr) {
            std::abort();
        }
        if (!record.ownsTexels) {
            const unsigned mips = static_cast<unsigned>(texture.GetMipCount());
            CheckInside(
                record.texels,
                GXGetTexBufferSize(record.width, record.height, record.gxFormat,
                                   mips != 0 ? TRUE : FALSE, static_cast<uint8_t>(mips + 1)),
                image);
        }
        if (record.paletteId >= 0) {
            const tPaletteRecord& palette = *gMan->PaletteRecord(record.paletteId);
            if (palette.data == nullptr) {
                std::abort();
            }
            if (palette.ownsPalette) {
                gHeld += palette.dataSize;
            } else {
                CheckInside(palette.data, palette.dataSize, image);
            }
        }
        if (record.ownsTexels) {
            gHeld += record.dataSize;
        }
        gMan->RemoveTexture(id);
    }
}

void Exercise(const uint8_t* data, size_t size) {
    // An exact-size copy, so that any read past the file is seen.
    const std::vector<uint8_t> image(data, data + size);
    const int length = static_cast<int>(image.size());
    const KilnShape::ShapeFile file(image.data(), length);
    const int count = file.GetEntryCount();
    for (int i = 0; i < count && i < kMaxEntries; ++i) {
        int offset = 0;
        int entrySize = 0;
        const char* name = nullptr;
        file.GetEntry(i, offset, entrySize, name);
        // As the loaders take an entry: only when its bytes lie in the file.
        if (offset < 0 || entrySize <= 0 || offset > length || entrySize > length - offset) {
            continue;
        }
        const KilnShape::Shape shape = KilnShape::Shape::InImage(image.data() + offset, entrySize);
        Register(shape, name, image);
    }
    Register(KilnShape::Shape::InImage(image.data(), length), "input", image);

    if (gHeld > kHeldBeforeFrames) {
        gHeld = 0;
        for (int frame = 0; frame < 2; ++frame) {
            while (!gMan->IsRenderReady()) {
                VIWaitForRetrace();
            }
            gMan->DrawFrame();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The largest texture the registry takes, 1,024 texels square with its
    // levels, is about 6 MiB of 32-bit texels.
    if (size > (8u << 20)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&StartGraphics, &Exercise);
    worker->Run(data, size);
    return 0;
}
