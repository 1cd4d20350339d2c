// Shape files from outside: the directory of every kind, the element chain
// of every entry, texel reads of every level and a compound clone must stay
// inside the image, whatever its fields declare.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "reusing_shape_allocator.h"

namespace {

volatile uint32_t gSink;

void ReadShape(const uint8_t* entry, int size) {
    const KilnShape::Shape shape = KilnShape::Shape::InImage(entry, size);
    for (KilnShape::ShapeElement e = shape.First(); e; e = e.GetNext()) {
        gSink = gSink + static_cast<uint32_t>(e.GetSize());
    }
    const KilnShape::TextureElement texture = shape.GetTexture();
    const KilnShape::ClutElement clut = shape.GetClut();
    if (texture) {
        // Every edge and corner of every level, just inside and just past
        // it, and its middle: reads outside the level give 0, reads inside
        // stay in the data.
        for (int level = -1; level <= texture.GetMipCount() + 1; ++level) {
            const int w = texture.LevelWidth(level);
            const int h = texture.LevelHeight(level);
            const int xs[] = {-1, 0, 1, w / 2, w - 1, w};
            const int ys[] = {-1, 0, 1, h / 2, h - 1, h};
            for (int y : ys) {
                for (int x : xs) {
                    const KilnShape::ARGB colour =
                        texture.ReadARGBPixel(x, y, level, clut ? &clut : nullptr);
                    gSink = gSink + colour.red + colour.alpha;
                }
            }
        }
    }
    // A copy of the chain, when it is of a size worth making. Its size comes
    // from the fields (a texture's sides), not from the bytes the input
    // holds, so a larger bound only buys time spent clearing memory: above
    // the sanitizer's pooled block sizes each copy is a fresh mapping.
    KilnShape::CreateStruct request;
    const int compound = shape.GetCompoundSize(request, KilnShape::kCompoundAppend);
    if (compound > 0 && compound < (96 << 10)) {
        const KilnShape::Shape copy = shape.CompoundClone(request, KilnShape::kCompoundAppend, 0);
        if (copy && copy.GetTexture()) {
            gSink = gSink + copy.GetTexture().ReadPixel(0, 0, 0);
        }
        copy.Destroy();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that any read past the image is seen.
    std::vector<uint8_t> image(data, data + size);
    const fuzzsupport::ReusingShapeAllocatorScope allocator;
    const KilnShape::ShapeFile file(image.data(), static_cast<int>(image.size()));
    const int count = file.GetEntryCount();
    for (int i = -1; i <= count && i < 64; ++i) {
        int offset = 0;
        int entrySize = 0;
        const char* name = nullptr;
        file.GetEntry(i, offset, entrySize, name);
        if (name != nullptr) {
            gSink = gSink + static_cast<uint32_t>(std::strlen(name));
        }
        if (entrySize > 0) {
            ReadShape(image.data() + offset, entrySize);
        }
        char copied[8];
        VKSHAPE_name(file, i, copied, 4);
    }
    // The whole input as one shape, too.
    ReadShape(image.data(), static_cast<int>(image.size()));
    return 0;
}
