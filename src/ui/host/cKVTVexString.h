#pragma once

// One UI text object: its UCS-2 text, its box, line breaking and fitting,
// and its drawing through a bitmap font. Also the UTF-8 and UCS-2
// conversions the natives and the HUD use.

#include <cstddef>
#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Matrix4.h"

class cFont;
struct VexAllocateStringParameters;

class cKVTVexString {
public:
    // Lays the text out in the record's box and writes the laid-out box
    // back into the record.
    cKVTVexString(VexAllocateStringParameters* parameters, cFont* font, float lineSpacing,
                  float topOffset, bool overlay);
    ~cKVTVexString();
    cKVTVexString(const cKVTVexString&) = delete;
    cKVTVexString& operator=(const cKVTVexString&) = delete;

    // Matrix, depth, colour scale and colour translate of this draw.
    void Draw(const t4Matrix& matrix, float depth, tARGB& scale, tARGB& translate);

    // UCS-2 to UTF-8 into `out` of `outSize` bytes: the output stops before
    // a character that would not fit and is always terminated.
    static void UCS2ToUTF8(const char16_t* text, char* out, size_t outSize);
    static void USTRToUTF8(const char16_t* text, char* out, size_t outSize);
    // Decodes exactly `length` bytes (callers pass the length plus one, so
    // the terminator is converted too) into `out`, which holds `length`
    // units. A byte that starts no sequence of one to three bytes, or a
    // sequence cut short, gives U+FFFD and decoding goes on after it.
    // Returns the number of units written.
    static int UTF8ToUCS2(const char* text, int length, char16_t* out);

    const char16_t* Text() const { return mText; }
    const char16_t* Line(int index) const { return mLines[index]; }

    cFont* mFont = nullptr;
    float mX = 0.0f;
    float mY = 0.0f;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    int32_t mAlignment = 0;
    tARGB mColour;
    float mSize = 0.0f;
    float mLineSpacing = 1.0f;
    float mTopOffset = 1.0f;
    int32_t mVisibleLines = 0;
    int32_t mLineCount = 1;
    char16_t** mLines = nullptr;
    char16_t* mText = nullptr;
    t4Matrix mMatrix;
    tARGB mColourScale;
    tARGB mColourTranslate;
    bool mReleased = false;

private:
    // Ends the text before the first character that takes its width past
    // `width`.
    void FixSingleLine(float width);
};
