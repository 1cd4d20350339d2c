#pragma once

// Checked big-endian access to a module state inside its instance. Copies
// can rewrite any word of an instance, counts included, so every access is
// bounded by the instance: a read outside gives 0 and a write outside is
// dropped.

#include <bit>
#include <cstdint>

#include "core/files/ByteOrder.h"

namespace oplx {

class StateView {
public:
    StateView(uint8_t* instance, uint32_t size, uint32_t offset)
        : mpInstance(instance), mSize(size), mOffset(offset) {}

    uint32_t Offset() const { return mOffset; }
    StateView At(int64_t delta) const {
        const int64_t offset = static_cast<int64_t>(mOffset) + delta;
        return StateView(mpInstance, mSize,
                         offset < 0 || offset > mSize ? mSize : static_cast<uint32_t>(offset));
    }

    uint32_t Unsigned(int64_t at, uint32_t width) const {
        const uint8_t* bytes = Bytes(at, width);
        return bytes != nullptr ? JX::Endian::big_get(bytes, width) : 0u;
    }
    void PutUnsigned(int64_t at, uint32_t value, uint32_t width) {
        uint8_t* bytes = Bytes(at, width);
        if (bytes != nullptr) {
            JX::Endian::big_put(bytes, value, width);
        }
    }

    int32_t I32(int64_t at) const { return static_cast<int32_t>(Unsigned(at, 4)); }
    void SetI32(int64_t at, int32_t value) { PutUnsigned(at, static_cast<uint32_t>(value), 4); }
    uint8_t U8(int64_t at) const { return static_cast<uint8_t>(Unsigned(at, 1)); }
    void SetU8(int64_t at, uint8_t value) { PutUnsigned(at, value, 1); }
    int8_t S8(int64_t at) const { return static_cast<int8_t>(U8(at)); }
    void SetS8(int64_t at, int8_t value) { SetU8(at, static_cast<uint8_t>(value)); }
    uint16_t U16(int64_t at) const { return static_cast<uint16_t>(Unsigned(at, 2)); }
    void SetU16(int64_t at, uint16_t value) { PutUnsigned(at, value, 2); }
    int16_t S16(int64_t at) const { return static_cast<int16_t>(U16(at)); }
    void SetS16(int64_t at, int16_t value) { SetU16(at, static_cast<uint16_t>(value)); }
    float F32(int64_t at) const { return std::bit_cast<float>(Unsigned(at, 4)); }
    void SetF32(int64_t at, float value) { PutUnsigned(at, std::bit_cast<uint32_t>(value), 4); }

    // The bytes of a field, null when any of them lies outside the instance.
    uint8_t* Bytes(int64_t at, uint32_t width) const {
        const int64_t start = static_cast<int64_t>(mOffset) + at;
        if (start < 0 || start + width > mSize) {
            return nullptr;
        }
        return mpInstance + start;
    }

private:
    uint8_t* mpInstance;
    uint32_t mSize;
    uint32_t mOffset;
};

}  // namespace oplx
