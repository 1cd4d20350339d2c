#pragma once

// Bounds-checked big-endian reads over a command buffer: every read reports
// whether the bytes were there, so truncated or hostile streams end cleanly.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace gx {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t position() const { return position_; }
    size_t remaining() const { return size_ - position_; }
    bool has(size_t count) const { return count <= size_ - position_; }
    void seek(size_t position) { position_ = position <= size_ ? position : size_; }

    uint8_t u8() { return has(1) ? data_[position_++] : (position_ = size_, 0); }
    uint16_t u16() {
        if (!has(2)) {
            position_ = size_;
            return 0;
        }
        uint16_t value = static_cast<uint16_t>(data_[position_] << 8 | data_[position_ + 1]);
        position_ += 2;
        return value;
    }
    uint32_t u32() {
        if (!has(4)) {
            position_ = size_;
            return 0;
        }
        uint32_t value = uint32_t{data_[position_]} << 24 | uint32_t{data_[position_ + 1]} << 16 |
                         uint32_t{data_[position_ + 2]} << 8 | data_[position_ + 3];
        position_ += 4;
        return value;
    }
    float f32() { return std::bit_cast<float>(u32()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace gx
