// Malformed shapes through the conversion pipeline: compressed texels, DXT1
// levels, indexed textures with and without palettes, into every kind of
// destination the game asks for. Whatever the fields declare, nothing is
// read or written outside the image or the elements the pipeline makes.
// Input: one byte choosing the request, then the shape image.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/shape/ClutElement.h"
#include "render/shape/Shape.h"
#include "reusing_shape_allocator.h"

namespace {

volatile uint32_t gSink;

void Keep(KilnShape::TextureElement e) {
    if (e) {
        gSink = gSink + e.ReadPixel(0, 0, 0) + static_cast<uint32_t>(e.GetMipCount());
        KilnShape::ShapeElement::Destroy(e);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t choice = data[0];
    // An exact-size copy, so that any read past the image is seen.
    std::vector<uint8_t> image(data + 1, data + size);
    const fuzzsupport::ReusingShapeAllocatorScope allocator;
    const KilnShape::Shape shape =
        KilnShape::Shape::InImage(image.data(), static_cast<int>(image.size()));
    const KilnShape::TextureElement texture = shape.GetTexture();
    // Keep each run short: large declared sides only cost time.
    if (!texture || texture.GetWidth() > 128 || texture.GetHeight() > 128) {
        return 0;
    }
    const KilnShape::ClutElement clut = shape.GetClut();
    static const KilnShape::TexelType kTargets[8] = {22, 20, 21, 30, 19, 25, 24, 17};
    KilnShape::ConvertStruct request(kTargets[choice & 7], choice >> 3 & 1,
                                     (choice >> 4 & 3) - 1 > 1 ? -1 : (choice >> 4 & 3) - 1,
                                     (choice >> 6 & 3) - 1 > 1 ? -1 : (choice >> 6 & 3) - 1,
                                     clut ? &clut : nullptr);
    Keep(texture.ConvertType(request, 0));
    Keep(texture.Mipmap(choice & 3, 0));
    Keep(texture.DxtDecode(0));

    // The whole shape, with the palette plan: a made palette (either
    // generator) for direct colour, the shape's own one for indexed texels.
    request.clutType = 48 + (choice >> 2 & 3);
    request.generateClut = choice >> 5 & 1;
    request.clut = nullptr;
    const KilnShape::Shape converted = shape.ConvertType(request, 0);
    if (converted) {
        gSink = gSink + converted.ReadARGBPixel(0, 0, 0).red;
        converted.Destroy();
    }
    const KilnShape::Shape mipmapped = shape.Mipmap(choice & 3, 0);
    if (mipmapped) {
        mipmapped.Destroy();
    }
    return 0;
}
