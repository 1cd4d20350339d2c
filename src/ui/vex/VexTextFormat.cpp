/*
 * Backs the script-visible text format with a native record in which a sentinel marks every field
 * that was not specified. MemberOf turns a script name into an enum value, and both the read path
 * and the write path switch on it. Reads translate sentinels to undefined, while writes convert
 * the script value to text, integer or float and store it. Merging one record into another passes
 * over sentinels, so formats can be layered.
 */
#include "ui/vex/VexTextFormat.h"

#include <cstring>

#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexScalars.h"

namespace {

// None stands for a name that is not built in. BlockIndent, Bullet, Leading, TabStops, Target and
// Url are recognised so that writes to them are accepted, but no field stores them and reads go to
// the base class.
enum class Member {
    None,
    Align,
    BlockIndent,
    Bold,
    Bullet,
    Color,
    Font,
    Indent,
    Italic,
    Leading,
    LeftMargin,
    RightMargin,
    TabStops,
    Target,
    Size,
    Underline,
    Url,
};

// Scans the table for an exact, case-sensitive match. The first test also protects the c_str call
// in the loop from a null or invalid name.
Member MemberOf(const JXStringC* name) {
    static constexpr struct {
        const char* name;
        Member member;
    } kMembers[] = {
        {"align", Member::Align},
        {"blockIndent", Member::BlockIndent},
        {"bold", Member::Bold},
        {"bullet", Member::Bullet},
        {"color", Member::Color},
        {"font", Member::Font},
        {"indent", Member::Indent},
        {"italic", Member::Italic},
        {"leading", Member::Leading},
        {"leftMargin", Member::LeftMargin},
        {"rightMargin", Member::RightMargin},
        {"tabStops", Member::TabStops},
        {"target", Member::Target},
        {"size", Member::Size},
        {"underline", Member::Underline},
        {"url", Member::Url},
    };
    if (name == nullptr || !name->IsValid()) {
        return Member::None;
    }
    for (const auto& row : kMembers) {
        if (std::strcmp(row.name, name->c_str()) == 0) {
            return row.member;
        }
    }
    return Member::None;
}

// The constructor's reading of an alignment word.
int32_t AlignOfWord(const JXStringC& word) {
    if (word == "left" || word == "true") {
        return 0;
    }
    // The codes do not follow the visual order: right is 1 and center is 2. The word table in
    // objectMemberLookup is indexed by the same codes, so the two must change together.
    if (word == "center") {
        return 2;
    }
    if (word == "right") {
        return 1;
    }
    // Any other word, "false" included, leaves the alignment unspecified.
    return TextFormat::kNoAlign;
}

// Yields the bits to OR into a style word. For bold, 0 gives 0x10000 (known to be off), 1 gives
// 0x10001 (known to be on), and any other value gives 0, so the style stays unspecified.
uint32_t StyleOf(int32_t value, uint32_t specified, uint32_t on) {
    if (value == 0) {
        return specified;
    }
    if (value == 1) {
        return specified | on;
    }
    return 0;
}

// Reads one style as three states. For bold, 0x2 is undefined, 0x10002 is false and 0x10003 is
// true.
VexValue* StyleValue(uint32_t style, uint32_t specified, uint32_t on) {
    if ((style & specified) == 0) {
        return gpUndefinedValue;
    }
    return VexBoolean::Create((style & on) != 0);
}

// What a "true"/"false" write does to a style; false when the text is
// neither.
bool WriteStyle(uint32_t& style, const JXStringC& text, uint32_t specified, uint32_t on) {
    if (text == "true") {
        style |= specified | on;
        return true;
    }
    if (text == "false") {
        // The specified bit is set even when turning a style off, so it then reads false and not
        // undefined: bold on, 0x10003, becomes 0x10002.
        style = (style | specified) & ~on;
        return true;
    }
    return false;
}

// Since -1 is the sentinel, a stored metric of -1 also reads as undefined.
VexValue* MetricValue(int32_t value) {
    return value != TextFormat::kNoMetric ? static_cast<VexValue*>(VexInteger::Create(value))
                                          : gpUndefinedValue;
}

}  // namespace

TextFormat::TextFormat(const TextFormat* other) {
    copyTextFormatObj(other);
}

// Numbers are stored as given, so a caller with no value for one must pass its sentinel. The style
// word starts at kStyleBase and gains bits: bold 1, italic 0 and underline -1 give 0x110003.
TextFormat::TextFormat(VexValue* fontValue, float sizeValue, uint32_t colourValue, int32_t bold,
                       int32_t italic, int32_t underline, VexValue* alignValue,
                       int32_t leftMarginValue, int32_t rightMarginValue, int32_t indentValue)
    : size(sizeValue),
      colour(colourValue),
      indent(indentValue),
      leftMargin(leftMarginValue),
      rightMargin(rightMarginValue) {
    style |= StyleOf(bold, kBoldSpecified, kBoldOn);
    style |= StyleOf(italic, kItalicSpecified, kItalicOn);
    style |= StyleOf(underline, kUnderlineSpecified, kUnderlineOn);
    if (fontValue != nullptr && !fontValue->isUndefined()) {
        fontValue->toString(font);
    }
    if (alignValue != nullptr && !alignValue->isUndefined()) {
        JXStringC word;
        alignValue->toString(word);
        align = AlignOfWord(word);
    }
}

// Fields that `other` leaves at their sentinel keep their present value here. A null source or a
// copy onto itself changes nothing.
void TextFormat::copyTextFormatObj(const TextFormat* other) {
    if (other == nullptr || other == this) {
        return;
    }
    if (other->align != kNoAlign) {
        align = other->align;
    }
    if (other->colour != kNoColour) {
        colour = other->colour;
    }
    if (!other->font.IsEmpty()) {
        font = other->font;
    }
    if (other->size != kNoSize) {
        size = other->size;
    }
    // The style word counts as a single field and is replaced whole. If this record has bold on
    // (0x10003) and `other` specifies only italic (0x100012), the result is 0x100012 and bold is
    // unspecified.
    if (other->style != kStyleBase) {
        style = other->style;
    }
    if (other->indent != kNoMetric) {
        indent = other->indent;
    }
    if (other->leftMargin != kNoMetric) {
        leftMargin = other->leftMargin;
    }
    if (other->rightMargin != kNoMetric) {
        rightMargin = other->rightMargin;
    }
}

VexValue* VexTextFormat::objectMemberLookup(VexValue* target, const JXStringC* name) {
    const TextFormat& f = mFormat;
    // A null target is treated like an unknown name, so the base class answers.
    switch (target != nullptr ? MemberOf(name) : Member::None) {
        case Member::Align: {
            static const char* const kWords[] = {"left", "right", "center"};
            // Guards the array index below; kNoAlign is 3 and falls outside the range.
            if (f.align < 0 || f.align > 2) {
                return gpUndefinedValue;
            }
            return VexString::Create(kWords[f.align]);
        }
        case Member::Bold:
            return StyleValue(f.style, TextFormat::kBoldSpecified, TextFormat::kBoldOn);
        case Member::Italic:
            return StyleValue(f.style, TextFormat::kItalicSpecified, TextFormat::kItalicOn);
        case Member::Underline:
            return StyleValue(f.style, TextFormat::kUnderlineSpecified, TextFormat::kUnderlineOn);
        case Member::Color:
            if (f.colour == TextFormat::kNoColour) {
                return gpUndefinedValue;
            }
            // Only the low 24 bits are reported, so a colour constructed as 0xFF112233 reads as
            // 0x112233 and the result is never negative.
            return VexInteger::Create(int32_t(f.colour & 0xFFFFFFu));
        case Member::Font:
            if (f.font.IsEmpty()) {
                return gpUndefinedValue;
            }
            return VexString::Create(f.font.c_str());
        case Member::Indent:
            return MetricValue(f.indent);
        case Member::LeftMargin:
            return MetricValue(f.leftMargin);
        case Member::RightMargin:
            return MetricValue(f.rightMargin);
        case Member::Size:
            if (f.size == TextFormat::kNoSize) {
                return gpUndefinedValue;
            }
            return VexFloat::Create(f.size);
        default:
            return VexObject::objectMemberLookup(target, name);
    }
}

// Returns 0 for an unknown name or a null value, and 1 for a built-in name even when the text was
// not understood and nothing changed.
int VexTextFormat::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    const Member member = MemberOf(name);
    if (member == Member::None || value == nullptr) {
        return 0;
    }
    TextFormat& f = mFormat;
    JXStringC text;
    value->toString(text);
    switch (member) {
        case Member::Align:
            // Differs from AlignOfWord: "false" and "none" clear the alignment here, while an
            // unrecognised word keeps the current one.
            if (text == "left" || text == "true") {
                f.align = 0;
            } else if (text == "center") {
                f.align = 2;
            } else if (text == "right") {
                f.align = 1;
            } else if (text == "false" || text == "none") {
                f.align = TextFormat::kNoAlign;
            }
            break;
        case Member::Bold:
            // The result is ignored on purpose of the rule for bold and underline: text other than
            // "true" or "false" leaves the style as it was.
            WriteStyle(f.style, text, TextFormat::kBoldSpecified, TextFormat::kBoldOn);
            break;
        case Member::Italic:
            // Any other text turns italic off (the specified bit stays).
            if (!WriteStyle(f.style, text, TextFormat::kItalicSpecified, TextFormat::kItalicOn)) {
                f.style &= ~TextFormat::kItalicOn;
            }
            break;
        case Member::Underline:
            WriteStyle(f.style, text, TextFormat::kUnderlineSpecified, TextFormat::kUnderlineOn);
            break;
        case Member::Color:
            // The mask keeps a written colour from ever equalling kNoColour: writing -1 stores
            // 0xFFFFFF.
            f.colour = uint32_t(value->toInteger()) & 0xFFFFFFu;
            break;
        case Member::Font:
            // Writing empty text makes the font unspecified again.
            f.font = JXStringC(text.c_str());
            break;
        case Member::Indent:
            // Writing -1 to a metric returns it to unspecified, whereas an undefined value
            // converts to 0 and counts as specified.
            f.indent = value->toInteger();
            break;
        case Member::LeftMargin:
            f.leftMargin = value->toInteger();
            break;
        case Member::RightMargin:
            f.rightMargin = value->toInteger();
            break;
        case Member::Size:
            f.size = value->toFloat();
            break;
        default:
            // blockIndent, bullet, leading, tabStops, target and url are
            // accepted and not kept.
            break;
    }
    return 1;
}

// Clears the font first, then lets the base class drop what it holds.
void VexTextFormat::DestroyGCPointers() {
    mFormat.font.Clear();
    VexObject::DestroyGCPointers();
}
