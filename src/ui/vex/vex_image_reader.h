#pragma once

// Bounds-checked reads of a movie image. Every offset, count and string is
// checked against the image size before it is used; the first failure is
// kept with the offset where it happened, and later reads answer 0 so a
// parser can read a whole record and test once.

#include <cstdint>
#include <string>

#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexMatrix.h"

class VexImageReader {
public:
    explicit VexImageReader(VexImageView image) : mImage(image) {}

    bool Ok() const { return mError.empty(); }
    const std::string& Error() const { return mError; }
    // Records the first failure only; always returns false.
    bool Fail(const std::string& what, uint32_t at);

    // True when `length` bytes at `offset` lie inside the image.
    bool Fits(uint32_t offset, uint32_t length) const {
        return offset <= mImage.size && length <= mImage.size - offset;
    }
    // Fits, or records why not.
    bool Need(uint32_t offset, uint32_t length, const char* what);
    // The same for `count` records of `size` bytes (no overflow).
    bool NeedArray(uint32_t offset, int32_t count, uint32_t size, const char* what);

    uint32_t Word(uint32_t offset);
    int32_t Int(uint32_t offset) { return int32_t(Word(offset)); }
    float Float(uint32_t offset);
    int16_t Short(uint32_t offset);
    VexMatrix Matrix(uint32_t offset);
    VexCXForm CXForm(uint32_t offset);
    VexnCXForm PackedCXForm(uint32_t offset);
    VexRect Rect(uint32_t offset);
    // The zero-terminated text at the offset stored at `wordOffset`; null
    // when the word is 0; a failure when it is not terminated inside.
    const char* Text(uint32_t wordOffset, const char* what);

    VexImageView Image() const { return mImage; }
    const unsigned char* At(uint32_t offset) const { return mImage.data + offset; }

private:
    VexImageView mImage;
    std::string mError;
};
