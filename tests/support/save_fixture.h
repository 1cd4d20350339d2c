#pragma once

// Builders of the game's save files for tests and fuzz corpora, written from
// the file formats alone (not through the game's own writers), so that a
// test compares the game against an independent picture of the bytes.
// Everything is big-endian.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

constexpr uint32_t kProfilesFileSize = 32'768;
constexpr uint32_t kProfilesPersistOffset = 4;
constexpr uint32_t kProfilesOptionsOffset = 13'072;
constexpr uint32_t kCustomCharacterSize = 172;
constexpr uint32_t kPlayerSlotsOffset = 3'440;  // inside the persistent block
constexpr uint32_t kScoresOffset = 3'464;
constexpr uint32_t kStatsOffset = 4'344;
constexpr uint32_t kStatsSize = 436;

constexpr uint32_t kChoreoFileSize = 1'507'328;
constexpr uint32_t kChoreoIndexSize = 72'032;
constexpr uint32_t kChoreoHeaderSize = 50;
constexpr uint32_t kChoreoRecordSize = 996;
constexpr uint32_t kBannerFileSize = 61'600;

struct ProfileFixture {
    int slot = 0;
    int32_t character = 0;
    std::u16string name;
    int32_t totalTokens = 0;
    int32_t styleLevel = 1;
};

struct ProfilesFileFixture {
    uint32_t version = 351;
    std::vector<ProfileFixture> profiles;  // every other slot is free
    int32_t playerSlots[4] = {0, -1, 0, 0};
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    float micVolume = 0.4f;
    uint32_t vocalAssistType = 0;
};

// A whole "prof.pro" (32,768 bytes).
std::vector<uint8_t> MakeProfilesFile(const ProfilesFileFixture& fixture);

struct ChoreoFixture {
    int song = 0;
    int players = 1;
    int slot = 0;
    int level = 1;
    std::u16string name;
    std::u16string creator;
    uint8_t recordFill = 0;  // every byte of its 996-byte record
};

struct ChoreographyFileFixture {
    uint32_t version = 3;
    std::vector<ChoreoFixture> used;  // every other header is free
};

// A whole "chor.bco" (1,507,328 bytes).
std::vector<uint8_t> MakeChoreographyFile(const ChoreographyFileFixture& fixture);
// The record index of a song, player count and slot.
int ChoreoRecordIndex(int song, int players, int slot);

uint32_t ReadBE32(const std::vector<uint8_t>& bytes, size_t offset);
void WriteBE32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace support
