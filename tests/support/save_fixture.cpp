#include "support/save_fixture.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

namespace support {

namespace {

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<uint8_t>(value);
}

void PutName(std::vector<uint8_t>& bytes, size_t offset, const std::u16string& name, size_t units) {
    for (size_t unit = 0; unit + 1 < units && unit < name.size(); ++unit) {
        Put16(bytes, offset + 2 * unit, static_cast<uint16_t>(name[unit]));
    }
}

}  // namespace

uint32_t ReadBE32(const std::vector<uint8_t>& bytes, size_t offset) {
    return (uint32_t{bytes.at(offset)} << 24) | (uint32_t{bytes.at(offset + 1)} << 16) |
           (uint32_t{bytes.at(offset + 2)} << 8) | uint32_t{bytes.at(offset + 3)};
}

void WriteBE32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value >> 24);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 16);
    bytes.at(offset + 2) = static_cast<uint8_t>(value >> 8);
    bytes.at(offset + 3) = static_cast<uint8_t>(value);
}

std::vector<uint8_t> MakeProfilesFile(const ProfilesFileFixture& fixture) {
    std::vector<uint8_t> bytes(kProfilesFileSize, 0);
    WriteBE32(bytes, 0, fixture.version);
    const size_t persist = kProfilesPersistOffset;
    for (int slot = 0; slot < 20; ++slot) {
        const size_t record = persist + slot * kCustomCharacterSize;
        WriteBE32(bytes, record + 20, 0xFFFFFFFFu);         // character -1
        std::memset(bytes.data() + record + 28, 0xFF, 32);  // meshes and textures -1
        const size_t stats = persist + kStatsOffset + slot * kStatsSize;
        for (int style = 0; style < 3; ++style) {
            WriteBE32(bytes, stats + 420 + 4 * style, 1);
        }
    }
    for (const ProfileFixture& profile : fixture.profiles) {
        const size_t record = persist + profile.slot * kCustomCharacterSize;
        PutName(bytes, record, profile.name, 9);
        WriteBE32(bytes, record + 20, static_cast<uint32_t>(profile.character));
        WriteBE32(bytes, record + 60, std::bit_cast<uint32_t>(1.0f));  // skin coordinate
        const size_t stats = persist + kStatsOffset + profile.slot * kStatsSize;
        WriteBE32(bytes, stats, static_cast<uint32_t>(profile.totalTokens));
        for (int style = 0; style < 3; ++style) {
            WriteBE32(bytes, stats + 420 + 4 * style, static_cast<uint32_t>(profile.styleLevel));
        }
    }
    for (int player = 0; player < 4; ++player) {
        WriteBE32(bytes, persist + kPlayerSlotsOffset + 4 * player,
                  static_cast<uint32_t>(fixture.playerSlots[player]));
    }
    WriteBE32(bytes, persist + kPlayerSlotsOffset + 16, 3);  // challenges of a show
    WriteBE32(bytes, kProfilesOptionsOffset, std::bit_cast<uint32_t>(fixture.musicVolume));
    WriteBE32(bytes, kProfilesOptionsOffset + 4, std::bit_cast<uint32_t>(fixture.soundVolume));
    WriteBE32(bytes, kProfilesOptionsOffset + 8, std::bit_cast<uint32_t>(fixture.micVolume));
    WriteBE32(bytes, kProfilesOptionsOffset + 12, fixture.vocalAssistType);
    return bytes;
}

int ChoreoRecordIndex(int song, int players, int slot) {
    return song * 20 + (players - 1) * 10 + slot;
}

std::vector<uint8_t> MakeChoreographyFile(const ChoreographyFileFixture& fixture) {
    std::vector<uint8_t> bytes(kChoreoFileSize, 0);
    WriteBE32(bytes, 0, fixture.version);
    for (int song = 0; song < 72; ++song) {
        for (int players = 1; players <= 2; ++players) {
            for (int slot = 0; slot < 10; ++slot) {
                const size_t header =
                    4 + ChoreoRecordIndex(song, players, slot) * kChoreoHeaderSize;
                bytes[header + 0] = static_cast<uint8_t>(song);
                bytes[header + 2] = static_cast<uint8_t>(slot);
                bytes[header + 3] = static_cast<uint8_t>(players);
            }
        }
    }
    for (const ChoreoFixture& choreo : fixture.used) {
        const int index = ChoreoRecordIndex(choreo.song, choreo.players, choreo.slot);
        const size_t header = 4 + index * kChoreoHeaderSize;
        bytes[header + 1] = static_cast<uint8_t>(choreo.level);
        bytes[header + 4] = 1;
        PutName(bytes, header + 6, choreo.name, 13);
        PutName(bytes, header + 32, choreo.creator, 9);
        std::memset(bytes.data() + kChoreoIndexSize + index * kChoreoRecordSize, choreo.recordFill,
                    kChoreoRecordSize);
    }
    return bytes;
}

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace support
