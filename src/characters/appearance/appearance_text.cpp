#include "characters/appearance/appearance_text.h"

#include "core/files/VKFileSystem.h"

namespace appearance_text {

char* LoadText(const char* path, int& length) {
    length = 0;
    uint32_t size = 0;
    void* data = cVKFileSystem::Load(path, &size, 0x8100, false);
    if (data == nullptr || size > INT32_MAX) {
        FreeText(static_cast<char*>(data));
        return nullptr;
    }
    length = static_cast<int>(size);
    return static_cast<char*>(data);
}

void FreeText(char* text) {
    delete[] reinterpret_cast<uint8_t*>(text);
}

bool AtRow(cTextParser& parser) {
    parser.SkipSpace();
    return !parser.mEndOfText;
}

namespace {

void ReadThree(cTextParser& parser, float& a, float& b, float& c) {
    a = parser.GetFloat();
    b = parser.GetFloat();
    c = parser.GetFloat();
}

}  // namespace

tRGB ReadRGB(cTextParser& parser) {
    tRGB colour{};
    ReadThree(parser, colour.r, colour.g, colour.b);
    return colour;
}

tHSL ReadHSL(cTextParser& parser) {
    tHSL set{};
    ReadThree(parser, set.h, set.s, set.l);
    return set;
}

int ClampCount(int32_t count, int length) {
    if (count < 0) {
        return 0;
    }
    return count > length ? length : count;
}

}  // namespace appearance_text
