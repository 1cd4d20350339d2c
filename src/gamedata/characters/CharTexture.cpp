#include "gamedata/characters/CharTexture.h"

#include <cstring>

#include "core/hash/HashName.h"

namespace {

// Writes prefix + middle (its first `middleLength` bytes) + suffix, or an
// empty path when that does not fit with its terminator.
void ComposePath(char* path, const char* middle, size_t middleLength, const char* suffix) {
    static const char kPrefix[] = "big:";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    const size_t suffixLength = std::strlen(suffix);
    if (prefixLength + middleLength + suffixLength >= tBECharTexture::kPathSize) {
        path[0] = '\0';
        return;
    }
    std::memcpy(path, kPrefix, prefixLength);
    std::memcpy(path + prefixLength, middle, middleLength);
    std::memcpy(path + prefixLength + middleLength, suffix, suffixLength + 1);
}

unsigned char LowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

tBECharTexture::tBECharTexture() : hash(0), paletteCode{0, 0, 0, 0}, isPalette(0), path{} {}

tBECharTexture::tBECharTexture(const char* name) : tBECharTexture() {
    if (name == nullptr) {
        return;
    }
    if (name[0] != '^') {
        ComposePath(path, name, std::strlen(name), ".gsh");
    } else {
        isPalette = 1;
        const char* stem = name + 1;
        const char* dot = std::strrchr(stem, '.');
        if (dot == nullptr) {
            ComposePath(path, stem, std::strlen(stem), ".gmp");
        } else {
            ComposePath(path, stem, static_cast<size_t>(dot - stem), ".gmp");
            const char* code = dot + 1;
            for (int i = 0; i < 4 && code[i] != '\0'; ++i) {
                const unsigned char c = LowerAscii(static_cast<unsigned char>(code[i]));
                paletteCode[i] = c == '?' ? 0 : c;
            }
        }
    }
    hash = GetHashValue32(path);
}
