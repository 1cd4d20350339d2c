#pragma once

// A shape: one block holding a chain of elements (texture, palette, clip,
// hot spots, extension, comment), used in place. A shape's address is its
// first element.

#include "render/shape/ClutElement.h"
#include "render/shape/OtherElements.h"
#include "render/shape/TextureElement.h"

namespace KilnShape {

// How a compound clone treats the requested kinds: clone everything and
// append the missing ones; drop them; or create them afresh in their place.
enum CompoundCloneFlag : int {
    kCompoundAppend = 1,
    kCompoundDrop = 2,
    kCompoundReplace = 3,
};

class Shape {
public:
    Shape() = default;
    Shape(unsigned char* at, const BlockExtent& block) : mFirst(at, block) {}
    // A read-only view of a shape lying at the start of `size` bytes of a
    // file image. Reading never writes to the image.
    static Shape InImage(const void* image, int size);

    explicit operator bool() const { return static_cast<bool>(mFirst); }
    unsigned char* Address() const { return mFirst.Address(); }
    const BlockExtent& Block() const { return mFirst.Block(); }
    // The first element when it lies wholly inside the block, else null.
    ShapeElement First() const;

    ShapeElement GetElement(int kind) const;
    TextureElement GetTexture() const { return TextureElement(GetElement(kKindTexture)); }
    ClutElement GetClut() const { return ClutElement(GetElement(kKindClut)); }

    static int GetCreateSize(const CreateStruct& request);
    // Writes the requested chain at `at` and returns its last element.
    static ShapeElement CreateAt(unsigned char* at, const BlockExtent& block,
                                 const CreateStruct& request);
    static Shape Create(const CreateStruct& request, int flags);

    int GetCompoundSize(const CreateStruct& request, int flag) const;
    ShapeElement CompoundCloneAt(unsigned char* at, const BlockExtent& block,
                                 const CreateStruct& request, int flag) const;
    Shape CompoundClone(const CreateStruct& request, int flag, int flags) const;

    // The shape with its texture mipmapped (0: as many levels as fit); the
    // other elements are copied unchanged.
    Shape Mipmap(int levels, int flags) const;

    // Converts the texture into `dst`'s (made by ConvertType) and fills the
    // destination's palette: the source's converted, or one generated for a
    // direct-colour source. 0 on failure.
    int ConvertTypeAt(Shape dst, const ConvertStruct& request) const;
    // A copy of the shape with its texture converted and the palette the new
    // type needs; the other elements are copied unchanged. Null on failure.
    Shape ConvertType(const ConvertStruct& request, int flags) const;
    // The texture's palette generator; 0 without a texture.
    int GenerateClutAt(ClutElement clut, TexelType clutType, int count, int opaque, int generator,
                       unsigned char* inverseTable) const;

    unsigned char* GetPixelAdr(int x, int y, int level) const;
    ARGB ReadARGBPixel(int x, int y, int level) const;
    int InPlaceSwizzle();

    int Destroy() const { return ShapeElement::Destroy(mFirst); }

private:
    ShapeElement mFirst;
};

}  // namespace KilnShape
