#include "core/xml/XMLBlock.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/string/VKString.h"
#include "core/xml/StrICmp.h"
#include "core/xml/TokenizerXML.h"

namespace {

constexpr int kMaxTextLength = tXMLBlock::kTextBufferSize - 2;
constexpr char kTruncMark[] = "_trunc";
constexpr int kTruncMarkLength = sizeof(kTruncMark) - 1;

}  // namespace

void tXMLBlock::SetTag(cVKString& field, const char* text, int length) {
    (void)length;
    field += text;
}

void tXMLBlock::SetTag(char* field, const char* text, int length) {
    (void)length;
    const int current = static_cast<int>(strnlen(field, kMaxTextLength));
    const int room = kMaxTextLength - current;
    const int textLength = static_cast<int>(std::strlen(text));
    const int copied = textLength < room ? textLength : room;
    std::memcpy(field + current, text, static_cast<size_t>(copied));
    field[current + copied] = '\0';
    if (textLength > room && room > 0) {
        // Mark the cut so that a clipped value is seen for what it is.
        std::memcpy(field + kMaxTextLength - kTruncMarkLength, kTruncMark, kTruncMarkLength + 1);
    }
}

void tXMLBlock::SetTag(int& field, const char* text, int length) {
    (void)length;
    field = cTokenizerXML::DecimalToInt(text);
}

void tXMLBlock::SetTag(float& field, const char* text, int length) {
    (void)length;
    const double value = std::strtod(text, nullptr);
    // Values beyond single precision become infinities rather than an
    // undefined conversion.
    if (value > FLT_MAX) {
        field = HUGE_VALF;
    } else if (value < -FLT_MAX) {
        field = -HUGE_VALF;
    } else {
        field = static_cast<float>(value);
    }
}

void tXMLBlock::SetTag(bool& field, const char* text, int length) {
    (void)length;
    field = stricmp(text, "YES") == 0 || stricmp(text, "TRUE") == 0 || stricmp(text, "1") == 0;
}

void tXMLBlock::SetTagText(char* field, int capacity, const char* text, int length) {
    (void)length;
    if (capacity <= 0) {
        return;
    }
    const int current = static_cast<int>(strnlen(field, static_cast<size_t>(capacity - 1)));
    const int room = capacity - 1 - current;
    const int textLength = static_cast<int>(std::strlen(text));
    const int copied = textLength < room ? textLength : room;
    std::memcpy(field + current, text, static_cast<size_t>(copied));
    field[current + copied] = '\0';
}
