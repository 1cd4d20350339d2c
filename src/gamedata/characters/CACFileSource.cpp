#include "gamedata/characters/CACFileSource.h"

namespace {

uint8_t* LoadNothing(const char*, uint32_t* size) {
    *size = 0;
    return nullptr;
}

tCACFileLoader gLoader = &LoadNothing;

}  // namespace

void CACSetFileLoader(tCACFileLoader loader) {
    gLoader = loader != nullptr ? loader : &LoadNothing;
}

uint8_t* CACLoadWholeFile(const char* path, uint32_t* size) {
    *size = 0;
    return gLoader(path, size);
}
