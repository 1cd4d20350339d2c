#pragma once

// Bounds-checked big-endian reads from the loaded parts-database image.

#include <cstdint>

class cCACImageReader {
public:
    cCACImageReader(const uint8_t* image, uint32_t size) : mImage(image), mSize(size) {}

    // True when `count` records of `recordSize` bytes starting at `offset`
    // lie inside the image.
    bool Fits(uint64_t offset, uint64_t count, uint64_t recordSize) const {
        // Divided rather than multiplied, so no count can wrap the product.
        return offset <= mSize &&
               (recordSize == 0 || count <= (uint64_t{mSize} - offset) / recordSize);
    }
    // The word at `offset`; the caller has checked it with Fits.
    uint32_t U32(uint64_t offset) const {
        const uint8_t* p = mImage + offset;
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) |
               uint32_t{p[3]};
    }
    int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
    uint8_t U8(uint64_t offset) const { return mImage[offset]; }
    // The NUL-terminated text at `offset`, or null when it is not terminated
    // inside the image.
    const char* Text(uint64_t offset) const;

    const uint8_t* Image() const { return mImage; }
    uint32_t Size() const { return mSize; }

private:
    const uint8_t* mImage;
    uint32_t mSize;
};
