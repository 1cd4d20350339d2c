#pragma once

// One line of UTF-16 text with registered pictures between its words. The
// markup: an at sign starts a picture element that runs to the next at sign
// (or the end); its content is comma-separated fields, the picture's name
// first, then optionally "y=N" to draw it N units lower. Two at signs in a
// row are one literal at sign. The line is measured once, aligned as a
// block and may be turned about its aligned position.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"

class cFont;
class cPicto;
class cPictoTextMan;

class cPictoText {
public:
    static constexpr int kPoolUnits = 128;  // text parts with their terminators
    static constexpr int kElements = 12;
    static constexpr int kFieldBytes = 128;  // one picture field and its terminator

    // 0 centres the line on x, 1 ends it at x, anything else starts it at x.
    enum eAlignHorz : int32_t { kHorzCentre = 0, kHorzRight = 1, kHorzLeft = -1 };
    // 0 centres the line on y, 1 puts its bottom at y, -1 its top; anything
    // else centres.
    enum eAlignVert : int32_t { kVertCentre = 0, kVertBottom = 1, kVertTop = -1 };

    enum eElementType : int32_t { kText = 0, kPicture = 1 };
    // Results of ParseNextElem.
    enum eParsed : int32_t { kParsedText = 0, kParsedPicture = 1, kParsedEnd = 2 };

    struct tElement {
        int32_t type = kText;
        float width = 0.0f;
        // From the element's top to the line's centre once measured.
        float centre = 0.0f;
        const char16_t* text = nullptr;
        cPicto* picto = nullptr;  // null: a picture that is not registered
    };

    // Parses and measures the text; null text makes an empty line. A text
    // keeps at most kElements elements and kPoolUnits units of text parts.
    cPictoText(cPictoTextMan* manager, const char16_t* text, cFont* font, const t2Vector& size);
    // Unlocks the pictures the text uses.
    ~cPictoText();
    cPictoText(const cPictoText&) = delete;
    cPictoText& operator=(const cPictoText&) = delete;

    // Copies the next element's content (at most kPoolUnits - 1 units) to
    // `buffer` and moves past it.
    static eParsed ParseNextElem(const char16_t*& source, char16_t* buffer);
    // Copies the next comma-separated field (at most kFieldBytes - 1 bytes)
    // and moves past the comma; 0 at the end with an empty field.
    static int ParseNextPictoField(const char*& source, char* field);
    void AddElemText(const char16_t* text);
    void AddElemPicto(const char16_t* content);
    void CalculatePictoTextDimensions();

    // At scale (1, 1). Keeps the font's colour, angle and scale as drawn;
    // its base scale is restored.
    void DrawText(const t2Vector& position, const tARGB& colour, float angle, eAlignHorz horz,
                  eAlignVert vert);
    void DoDrawText(t2Vector position, const tARGB& colour, const t2Vector& scale, eAlignHorz horz,
                    eAlignVert vert, float angle);

    int NumElements() const { return numElements; }
    const tElement& Element(int index) const { return elements[index]; }
    float Width() const { return width; }
    float Height() const { return height; }

private:
    cPictoTextMan* manager;
    cFont* font;
    char16_t textPool[kPoolUnits] = {};
    int32_t poolUsed = 0;
    int32_t numElements = 0;
    tElement elements[kElements];
    float width = 0.0f;
    float height = 0.0f;
    t2Vector size;
};
