/*
 * Lays out a system block in one buffer. The header and entry tables get their final size first,
 * filled with zeros, and each name is appended behind them while its entry is written.
 */
#include "csi_writer.h"

namespace csiwriter {

namespace {

// Overwrites in place, high byte first: 0x1234 becomes 12 34. The buffer must already reach at +
// 1.
void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    PutU16(out, at, value >> 16);
    PutU16(out, at + 2, value & 0xFFFF);
}

}  // namespace

std::vector<uint8_t> WriteCsi(int16_t systemId, const std::vector<tCsiEntry>& functions,
                              const std::vector<tCsiEntry>& classes,
                              const std::vector<tCsiEntry>& globals) {
    // One function and one global give 40 + 12 + 16 = 68, so the first name lands at offset 68.
    const size_t tables = 0x28 + 12 * functions.size() + 12 * classes.size() + 16 * globals.size();
    std::vector<uint8_t> out(tables, 0);
    PutU16(out, 0x0A, static_cast<uint32_t>(functions.size()));
    PutU16(out, 0x0C, static_cast<uint32_t>(classes.size()));
    PutU16(out, 0x0E, static_cast<uint32_t>(globals.size()));
    PutU16(out, 0x10, static_cast<uint16_t>(systemId));
    // Returns the name's offset from the start of the block. Growing the buffer may move it, so
    // positions are kept as offsets, not pointers.
    auto addName = [&out](const std::string& name) {
        const size_t at = out.size();
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        return static_cast<uint32_t>(at);
    };
    size_t at = 0x28;
    for (const auto* table : {&functions, &classes}) {
        for (const tCsiEntry& entry : *table) {
            PutU32(out, at + 4, addName(entry.name));
            PutU16(out, at + 8, static_cast<uint16_t>(entry.entryId));
            at += 12;
        }
    }
    for (const tCsiEntry& entry : globals) {
        PutU32(out, at + 4, static_cast<uint32_t>(entry.value));
        PutU32(out, at + 8, addName(entry.name));
        PutU16(out, at + 12, static_cast<uint16_t>(entry.entryId));
        at += 16;
    }
    return out;
}

}  // namespace csiwriter
