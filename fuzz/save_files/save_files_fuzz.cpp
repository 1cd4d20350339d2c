// Feeds arbitrary bytes to the readers of "prof.pro" and of the choreography
// index of "chor.bco". The first byte picks the reader and whether the rest
// is handed over as it is or laid into a buffer of the format's size; an
// image a reader accepts must describe records the game can hold.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamedata/backend/PersistImage.h"
#include "gamedata/saves/SaveFileImage.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// An exact-size heap copy, so any read past the bytes is caught; with
// `padded` the bytes are cut or zero-filled to `size`.
std::vector<uint8_t> Bytes(const uint8_t* data, size_t length, bool padded, size_t size) {
    std::vector<uint8_t> bytes(data, data + length);
    if (padded) {
        bytes.resize(size, 0);
    }
    return bytes;
}

void FuzzProfiles(const std::vector<uint8_t>& bytes) {
    static cCommonBE::tPersistGameData persist;
    cOptionsBE::tOptionsData options{};
    persist = cCommonBE::tPersistGameData{};
    if (SaveFileImage::ReadProfiles(bytes.data(), bytes.size(), persist, options) !=
        SaveFileImage::eResult::kOk) {
        return;
    }
    for (const auto& record : persist.customCharacters) {
        Check(record.character >= -1 && record.character < kCharacterCount);
        bool terminated = false;
        for (char16_t unit : record.name) {
            terminated = terminated || unit == u'\0';
        }
        Check(terminated);
    }
    for (int32_t slot : persist.playerSlots) {
        Check(slot >= -1 && slot < kProfileSlotCount);
    }
    // What was accepted writes back to the same bytes, but for the padding.
    static uint8_t image[BESaveImage::kPersistSize];
    BESaveImage::WritePersist(persist, image);
    static uint8_t expected[BESaveImage::kPersistSize];
    std::memcpy(expected, bytes.data() + SaveFileImage::kProfilesPersistOffset, sizeof(expected));
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        uint8_t* record = expected + slot * BESaveImage::kCustomCharacterSize;
        std::memset(record + 18, 0, 2);
        std::memset(record + 25, 0, 3);
        std::memset(expected + BESaveImage::kPersistStats + slot * BESaveImage::kStatsSize + 433, 0,
                    3);
    }
    std::memset(expected + BESaveImage::kPersistSabotages + 1, 0, 3);
    Check(std::memcmp(image, expected, sizeof(image)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = data[0] & 3;
    ++data;
    --size;
    switch (mode) {
        case 0:
        case 1:
            FuzzProfiles(Bytes(data, size, mode == 1, SaveFileImage::kProfilesFileSize));
            break;
        default: {
            const auto bytes = Bytes(data, size, mode == 3, SaveFileImage::kChoreoIndexSize);
            SaveFileImage::CheckChoreographyIndex(bytes.data(), bytes.size());
            break;
        }
    }
    return 0;
}
