#include "gamedata/characters/CACImageReader.h"

#include <cstring>

const char* cCACImageReader::Text(uint64_t offset) const {
    if (offset >= mSize) {
        return nullptr;
    }
    const void* end = std::memchr(mImage + offset, 0, mSize - offset);
    return end == nullptr ? nullptr : reinterpret_cast<const char*>(mImage + offset);
}
