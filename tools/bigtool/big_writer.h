#pragma once

// Writer of BIG archives (kinds 0, 1 and 2, the version trailer, the ".bh"
// companion header) for the demo disc, the content tool and the tests.
// Members may be packed with the game's own Zindle encoder.

#include <cstdint>
#include <string>
#include <vector>

namespace bigtool {

enum class ArchiveKind : int {
    kBig = 0,   // "BIG" + offset width, names in the header
    kC0FB = 1,  // 0xC0FB, 3-byte offsets and sizes
    kViv4 = 2,  // "Viv4", members keyed by the DJB2 hash of their names
};

struct Member {
    std::string name;
    std::vector<uint8_t> data;
    bool compress = false;  // store Zindle-packed (kept plain when packing does not help)
};

struct WriteOptions {
    ArchiveKind kind = ArchiveKind::kBig;
    // Kind 0: the offset-width character ('1'-'8', or 'F' for 4 bytes).
    char widthCharacter = '4';
    // Kinds 0 and 1: a version trailer ("L231": a letter and three digits);
    // empty for none.
    std::string trailer;
    // Members start at multiples of this.
    uint32_t memberAlignment = 16;
    // Members whose stored bytes are identical are written once, their
    // directory entries pointing at the same offset and size.
    bool shareIdentical = false;
};

struct Archive {
    std::vector<uint8_t> bytes;
    uint32_t headerSize = 0;
    // The copy of the header that a ".bh" companion holds.
    std::vector<uint8_t> Companion() const {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + headerSize);
    }
};

// Builds the archive; false (with a reason) when the members do not fit the
// kind (sizes, offsets, name lengths, duplicate hashes).
bool WriteArchive(const std::vector<Member>& members, const WriteOptions& options, Archive& out,
                  std::string* error = nullptr);

// The DJB2 hash of kind-2 names (seed 5381, h * 33 + byte).
uint32_t NameHash(const std::string& name);

// The Zindle packing of `data` with the game's encoder; `level` -1 uses the
// codec library's encoder, 0-9 the level-table encoder.
std::vector<uint8_t> ZindlePack(const std::vector<uint8_t>& data, int level = -1);

}  // namespace bigtool
