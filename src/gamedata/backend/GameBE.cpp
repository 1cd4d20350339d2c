#include "gamedata/backend/GameBE.h"

#include "core/memory/MemorySystem.h"

cGameBE::tData cGameBE::Data{};

void cGameBE::init() {
    // Start-up runs once per boot and the star show lives for the whole run;
    // a new machine's start-up makes its own.
    Data.starShow = new (Memory::kAllocMem2) tStarShow();
    if (Data.starShow != nullptr) {
        VexConvert::Init_tStarShow(*Data.starShow);
    }
}

tStarShow cGameBE::getStarShow() {
    return Data.starShow != nullptr ? *Data.starShow : tStarShow{};
}

void cGameBE::setStarShow(const tStarShow& show) {
    if (Data.starShow != nullptr) {
        *Data.starShow = show;
    }
}
