#pragma once

// Text formats: the native record a text field owns and a TextFormat script
// value carries, and the script value itself (`new TextFormat(...)`).

#include <cstdint>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexObject.h"

// Every field has a "not specified" value; applying a format to another
// copies only what it specifies.
struct TextFormat {
    static constexpr float kNoSize = -1.0f;
    static constexpr uint32_t kNoColour = 0xFFFFFFFFu;
    static constexpr int32_t kNoAlign = 3;
    static constexpr int32_t kNoMetric = -1;
    // The style word: 2 is always present; each style has a "specified"
    // bit and an "on" bit.
    static constexpr uint32_t kStyleBase = 2;
    static constexpr uint32_t kBoldSpecified = 0x10000;
    static constexpr uint32_t kBoldOn = 0x1;
    static constexpr uint32_t kItalicSpecified = 0x100000;
    static constexpr uint32_t kItalicOn = 0x10;
    static constexpr uint32_t kUnderlineSpecified = 0x1000000;
    static constexpr uint32_t kUnderlineOn = 0x100;

    JXStringC font;  // empty: not specified
    float size = kNoSize;
    uint32_t colour = kNoColour;  // 0xRRGGBB
    int32_t align = kNoAlign;     // 0 left, 1 right, 2 centre
    uint32_t style = kStyleBase;
    int32_t indent = kNoMetric;
    int32_t leftMargin = kNoMetric;
    int32_t rightMargin = kNoMetric;

    TextFormat() = default;
    // Nothing specified, then what `other` specifies (null: nothing).
    explicit TextFormat(const TextFormat* other);
    // The script constructor's form. `font` and `align` are script values
    // (undefined: not specified); bold, italic and underline specify their
    // style when 0 or 1 and leave it unspecified otherwise. The url, target
    // and leading arguments are not kept.
    TextFormat(VexValue* font, float size, uint32_t colour, int32_t bold, int32_t italic,
               int32_t underline, VexValue* align, int32_t leftMargin, int32_t rightMargin,
               int32_t indent);

    // Copies from `other` only the fields it specifies.
    void copyTextFormatObj(const TextFormat* other);
};

class VexTextFormat final : public VexObject {
public:
    VexTextFormat() : VexObject(kVexKindTextFormat, 8) {}
    explicit VexTextFormat(const TextFormat& format)
        : VexObject(kVexKindTextFormat, 8), mFormat(&format) {}

    TextFormat& GetFormat() { return mFormat; }

    // Built-in members read undefined while not specified; names that are
    // not built in return null so the member table answers.
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    // 1 when the name is built in (handled or accepted and ignored).
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
    void DestroyGCPointers() override;

private:
    TextFormat mFormat;
};
