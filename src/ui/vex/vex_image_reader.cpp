/*
 * Decodes big-endian numbers, small records and texts from a movie image, remembering a failure
 * instead of throwing. The compound reads are built on Word and Float, which go through Need and
 * so to Fail. An earlier failure does not stop later reads that fit, so Ok() decides whether a
 * record is usable.
 */
#include "ui/vex/vex_image_reader.h"

#include <bit>
#include <cstring>

#include "core/files/ByteOrder.h"

bool VexImageReader::Fail(const std::string& what, uint32_t at) {
    if (mError.empty()) {
        mError = what + " (at byte " + std::to_string(at) + ")";
    }
    return false;
}

bool VexImageReader::Need(uint32_t offset, uint32_t length, const char* what) {
    if (Fits(offset, length)) {
        return true;
    }
    return Fail(std::string(what) + " past the end of the image", offset);
}

bool VexImageReader::NeedArray(uint32_t offset, int32_t count, uint32_t size, const char* what) {
    if (count < 0) {
        return Fail(std::string("negative count of ") + what, offset);
    }
    // The product is taken in 64 bits: 65536 records of 65536 bytes would wrap to 0 in 32 bits and
    // pass Need.
    if (count > 0 && uint64_t(count) * size > mImage.size) {
        return Fail(std::string(what) + " past the end of the image", offset);
    }
    return Need(offset, uint32_t(count) * size, what);
}

uint32_t VexImageReader::Word(uint32_t offset) {
    if (!Need(offset, 4, "word")) {
        return 0;
    }
    return JX::Endian::big_get(mImage.data + offset, 4);
}

float VexImageReader::Float(uint32_t offset) {
    return std::bit_cast<float>(Word(offset));
}

int16_t VexImageReader::Short(uint32_t offset) {
    if (!Need(offset, 2, "short")) {
        return 0;
    }
    // The cast through uint16_t keeps the sign bit in place: 0xFFFE becomes -2.
    return int16_t(uint16_t(JX::Endian::big_get(mImage.data + offset, 2)));
}

VexMatrix VexImageReader::Matrix(uint32_t offset) {
    return {Float(offset),      Float(offset + 4),  Float(offset + 8),
            Float(offset + 12), Float(offset + 16), Float(offset + 20)};
}

VexCXForm VexImageReader::CXForm(uint32_t offset) {
    VexCXForm cx;
    for (uint32_t i = 0; i < 4; ++i) {
        // Four multipliers come first, then four terms: i = 1 reads offsets 4 and 20.
        cx.multiplier[i] = Float(offset + 4 * i);
        cx.term[i] = Float(offset + 16 + 4 * i);
    }
    return cx;
}

VexnCXForm VexImageReader::PackedCXForm(uint32_t offset) {
    return {Word(offset), Word(offset + 4)};
}

VexRect VexImageReader::Rect(uint32_t offset) {
    return {Float(offset), Float(offset + 4), Float(offset + 8), Float(offset + 12)};
}

const char* VexImageReader::Text(uint32_t wordOffset, const char* what) {
    const uint32_t at = Word(wordOffset);
    // An error from any earlier read also gives null here.
    if (at == 0 || !Ok()) {
        return nullptr;
    }
    // The range test must come first, or the length given to memchr would wrap.
    if (at >= mImage.size || std::memchr(mImage.data + at, 0, mImage.size - at) == nullptr) {
        Fail(std::string(what) + " not terminated inside the image", at);
        return nullptr;
    }
    return reinterpret_cast<const char*>(mImage.data + at);
}
