#pragma once

// What the palette generators share: their temporaries from the library's
// allocator, the 8888 view of the texture they read, and how they write a
// palette entry.

#include <cstddef>
#include <cstdint>

#include "render/shape/ClutElement.h"
#include "render/shape/MemObject.h"
#include "render/shape/TextureElement.h"

namespace KilnShape {

// One temporary block, freed when it goes out of scope; null when the
// allocator has no memory for it.
class PaletteBlock {
public:
    PaletteBlock(const char* name, size_t bytes)
        : mBlock(bytes == 0 || bytes > 0x7FFFFFFF
                     ? nullptr
                     : MemObject::sAlloc(name, static_cast<int>(bytes), 32, 0, kTemporaryFlags,
                                         __FILE__, __LINE__)) {}
    ~PaletteBlock() { MemObject::sFree(mBlock); }
    PaletteBlock(const PaletteBlock&) = delete;
    PaletteBlock& operator=(const PaletteBlock&) = delete;

    explicit operator bool() const { return mBlock != nullptr; }
    template <class T>
    T* As() const {
        return static_cast<T*>(mBlock);
    }

private:
    void* mBlock;
};

// The texture's level 0 as linear 8888 texels: the texture itself when it
// already is, else a converted copy that the destructor frees. Null when the
// texture cannot be brought to 8888 (an indexed one, say).
class Linear8888 {
public:
    explicit Linear8888(const TextureElement& texture);
    ~Linear8888();
    Linear8888(const Linear8888&) = delete;
    Linear8888& operator=(const Linear8888&) = delete;

    explicit operator bool() const { return static_cast<bool>(mView); }
    int Width() const { return mView.GetWidth(); }
    int Height() const { return mView.GetHeight(); }
    // Texel (x, y) of level 0 as a colour.
    ARGB At(int x, int y) const;

private:
    TextureElement mView;
    bool mOwned = false;
    const unsigned char* mData = nullptr;
    int64_t mRowBytes = 0;
};

// Palette entry k of `clut` set to `colour` packed in the palette's type.
void WriteClutEntry(const ClutElement& clut, int k, const ARGB& colour);

}  // namespace KilnShape
