#pragma once

// Loads and frees the four animation banks every character's animations come
// from. The banks live in the animation database's data-source slots; the
// front end loads them with its module, the game with its own, and the
// application frees them at shutdown.

#include <cstdint>

class cKVTAnimBankMan {
public:
    static constexpr int kNumBanks = 4;
    static constexpr uint32_t kLoadMaxReadSize = 0x200000;
    static constexpr const char* kArchive = "data/char/anmb.big";
    static const char* const kBankFiles[kNumBanks];

    // Loads one bank when its slot is empty.
    static void loadBank(unsigned char bank);
    // Frees one bank when loaded.
    static void purgeBank(unsigned char bank);
    static void setBanks_FE();
    // As setBanks_FE, then resolves the game-animation map.
    static void setBanks_Game();
    static void purgeAllBanks();
};
