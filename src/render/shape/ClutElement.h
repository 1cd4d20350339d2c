#pragma once

// A palette element: a 32-byte header (type 48-51, +24 the entry count, +28
// always 1) and the entries. It is addressed like a one-row texture.

#include "render/shape/ShapeElement.h"

namespace KilnShape {

class ClutElement : public ShapeElement {
public:
    ClutElement() = default;
    explicit ClutElement(const ShapeElement& element) : ShapeElement(element) {}

    TexelType GetClutType() const { return GetTypeCode(); }
    int GetCount() const { return static_cast<int>(GetWord(24) & 0xFFFF); }
    bool IsSwizzled() const { return HasFlag(kFlagSwizzled); }

    static int GetCreateSize(const CreateStruct& request);
    static ClutElement CreateAt(unsigned char* at, const BlockExtent& block,
                                const CreateStruct& request);
    static ClutElement Create(const CreateStruct& request, int flags);
    void FillCreateStruct(CreateStruct* request) const;
    void CloneAt(ClutElement at) const;
    ClutElement Clone(int flags) const;

    static int Unswizzle32(void* dst, const void* src, int count);
    static int Unswizzle16(void* dst, const void* src, int count);
    int UnswizzleAt(ClutElement dst) const;
    ClutElement Unswizzle(int flags) const;
};

}  // namespace KilnShape
