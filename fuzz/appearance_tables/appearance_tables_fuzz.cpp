// Feeds arbitrary bytes to the three appearance tables' readers, the first
// byte choosing the table: no read may leave the buffer or a table's room,
// and every lookup afterwards answers a row.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "characters/appearance/CharOutfit.h"
#include "characters/appearance/CharTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The tables on the disc are a few kilobytes; a reader makes room for as
    // many rows as a text of that length could hold, so longer inputs mostly
    // clear memory.
    if (size < 1 || size > 4097) {
        return 0;
    }
    // An exact-size heap copy without a terminator, so that any read past
    // the length is caught.
    const std::vector<char> text(data + 1, data + size);
    const char* bytes = text.empty() ? nullptr : text.data();
    const int length = static_cast<int>(text.size());
    switch (data[0] % 3) {
        case 0: {
            CharTexture table;
            table.readSkinColors(bytes, length);
            for (int c = -1; c <= 6; ++c) {
                if (table.getSkinColor(static_cast<eCharacter>(c)) == nullptr) {
                    std::abort();
                }
            }
            break;
        }
        case 1: {
            CharTexture table;
            table.readPartColors(bytes, length);
            if (table.partColorCount() < 0 || table.partColorCount() > length) {
                std::abort();
            }
            if (table.getPartColor(kCharacterKit, kBodyPartHead, static_cast<eCharacterMesh>(0),
                                   0) == nullptr) {
                std::abort();
            }
            break;
        }
        default: {
            CharOutfit table;
            table.readOutfits(bytes, length);
            for (int c = 0; c < CharOutfit::kCharacters; ++c) {
                const eCharacter character = static_cast<eCharacter>(c);
                for (int o = 0; o < table.outfitCount(character); ++o) {
                    if (table.getPresetOutfit(character, static_cast<eOutfit>(o)) == nullptr) {
                        std::abort();
                    }
                }
            }
            break;
        }
    }
    return 0;
}
