#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fuzzsupport {

// Records of a fuzz input, each a 16-bit big-endian length and that many
// bytes (cut at the input's end), each in an exact-size copy of its own, so
// that reading past a record is caught; a record of no bytes still has an
// address of its own.
struct LengthPrefixedRecords {
    std::vector<std::unique_ptr<uint8_t[]>> bytes;
    std::vector<uint32_t> sizes;
};

// The records from `at` on, at most `most` of them.
inline LengthPrefixedRecords SplitLengthPrefixedRecords(const uint8_t* data, size_t size, size_t at,
                                                        size_t most) {
    LengthPrefixedRecords records;
    while (records.bytes.size() < most && at + 2 <= size) {
        const size_t length =
            std::min<size_t>(static_cast<size_t>(data[at] << 8 | data[at + 1]), size - at - 2);
        at += 2;
        auto bytes = std::make_unique<uint8_t[]>(length > 0 ? length : 1);
        std::copy(data + at, data + at + length, bytes.get());
        records.bytes.push_back(std::move(bytes));
        records.sizes.push_back(static_cast<uint32_t>(length));
        at += length;
    }
    return records;
}

}  // namespace fuzzsupport
