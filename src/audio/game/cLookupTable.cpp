/*
 * Loads a curve from text and reads it back by linear interpolation. Load fetches the file and
 * passes it to LoadText, which parses the count, then allocates and fills a new array, and only
 * then replaces the old one. LookupValue hands the stored array to the free function
 * LookupTableValue, which needs no table object.
 */
#include "audio/game/cLookupTable.h"

#include <cmath>
#include <cstdio>

#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"
#include "core/memory/MemoryTypes.h"
#include "core/string/TextParser.h"

namespace {

// The table's file buffer: an engine block the loader frees again.
constexpr int kFileFlags = 0x8000;

}  // namespace

bool ReadLookupTableCount(cTextParser& parser, int32_t* count) {
    // Skipping space first lets text made of nothing but white space show as ended before a number
    // is asked for.
    parser.SkipSpace();
    if (parser.mEndOfText) {
        return false;
    }
    *count = parser.GetInteger();
    return true;
}

void ReadLookupTableValues(cTextParser& parser, float* values, int32_t count) {
    // Clearing the whole array first gives defined values to the entries a short text does not
    // reach.
    for (int32_t i = 0; i < count; ++i) {
        values[i] = 0.0f;
    }
    for (int32_t i = 0; i < count && !parser.mEndOfText; ++i) {
        parser.SkipSpace();
        if (parser.mEndOfText) {
            break;
        }
        values[i] = parser.GetFloat();
    }
}

cLookupTable::~cLookupTable() {
    Unload();
}

void cLookupTable::Load(const char* path) {
    uint32_t size = 0;
    auto* text = static_cast<char*>(cVKFileSystem::Load(path, &size, kFileFlags, false));
    if (text == nullptr) {
        std::fprintf(stderr, "audio: table %s could not be read; it stays empty\n", path);
        return;
    }
    if (!LoadText(text, static_cast<int>(size))) {
        std::fprintf(stderr, "audio: table %s holds no usable count; it is not used\n", path);
    }
    // The parsed values live in their own array, so the text can go whether or not parsing
    // succeeded.
    operator delete[](text);
}

bool cLookupTable::LoadText(const char* text, int length) {
    cTextParser parser;
    parser.Init(text, length);
    int32_t count = 0;
    // A count of 0 is accepted: it succeeds and replaces the old curve with an empty one.
    if (!ReadLookupTableCount(parser, &count) || count < 0) {
        return false;
    }
    float* values = nullptr;
    if (count > 0) {
        values = static_cast<float*>(operator new[](static_cast<size_t>(count) * sizeof(float),
                                                    Memory::kAllocMem2, 4));
        if (values == nullptr) {
            return false;
        }
        ReadLookupTableValues(parser, values, count);
    }
    // The old values are released only here, after the last step that can fail, which is what
    // keeps the table intact on failure.
    Unload();
    mCount = count;
    mpValues = values;
    return true;
}

float LookupTableValue(const float* values, int32_t count, float x) {
    if (count <= 0 || values == nullptr) {
        return 0.0f;
    }
    // The negated test also sends a NaN to the first value. A single value has no spacing, since
    // count - 1 would be a zero divisor.
    if (!(x > 0.0f) || count == 1) {
        return values[0];
    }
    if (x >= 1.0f) {
        return values[count - 1];
    }
    // The index and the fraction are taken separately: a product just below
    // a whole number pairs the lower index with a fraction near 0. Rounding
    // of the product in long tables cannot reach the last value.
    const float spacing = 1.0f / static_cast<float>(count - 1);
    // With 5 values and x = 0.6 the spacing is 0.25 and the product 2.4, so i is 2; the fraction
    // is 0.1 / 0.25 = 0.4, which lands 40% of the way from values[2] to values[3].
    int32_t i = static_cast<int32_t>(x * static_cast<float>(count - 1));
    if (i > count - 2) {
        i = count - 2;
    }
    const float fraction = std::fmod(x, spacing) / spacing;
    return values[i] + (values[i + 1] - values[i]) * fraction;
}

float cLookupTable::LookupValue(float x) const {
    return LookupTableValue(mpValues, mCount, x);
}

void cLookupTable::Unload() {
    if (mpValues == nullptr) {
        mCount = 0;
        return;
    }
    operator delete[](mpValues);
    mpValues = nullptr;
    mCount = 0;
}
