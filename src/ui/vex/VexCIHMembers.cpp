// The built-in members of display objects: what a holder answers for its
// property names, the text-field names, the shared global functions and
// the clip methods before its ordinary member table is consulted, and how
// it takes writes to them and to its event-handler names.

#include <cstdint>
#include <cstring>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexClipMethods.h"
#include "ui/vex/VexDisplayList.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexTextFormat.h"
#include "ui/vex/VexValueFactory.h"

namespace {

// Turns a member name into a number through a table, then reads or writes whatever that number
// selects in a switch. A text field tries its own table first, and a name it leaves unanswered
// goes on to the general table shared with the other holders; a read that matches nothing there is
// tried as a clip method. Null from a read and 0 from a write hand the name back to the caller.
// Reads that depend on layout finish pending layout first, while most writes store a value and
// mark what changed. Handler writes keep the stored member, the event bits and the pool's listener
// set in step.
enum TextMember {
    kTextNone = 0,
    kAutoSize,
    kBackground,
    kBackgroundColor,
    kBorder,
    kBorderColor,
    kHScroll,
    kLength,
    kMaxChars,
    kMaxScroll,
    kMultiline,
    kScroll,
    kText,
    kTextColor,
    kTextHeight,
    kTextWidth,
    kType,
    kVariable,
    kWordWrap,
    kFieldHeight,
    kFieldWidth,
    kMouseWheelEnabled,
};

struct NamedNumber {
    const char* name;
    int number;
};

// "_width" and "_height" are in the general table as well. For a text field these entries win, so
// it answers from its box instead of from the procedural properties.
constexpr NamedNumber kTextMembers[] = {
    {"autoSize", kAutoSize},
    {"background", kBackground},
    {"backgroundColor", kBackgroundColor},
    {"border", kBorder},
    {"borderColor", kBorderColor},
    {"hscroll", kHScroll},
    {"length", kLength},
    {"maxChars", kMaxChars},
    {"maxscroll", kMaxScroll},
    {"multiline", kMultiline},
    {"scroll", kScroll},
    {"text", kText},
    {"textColor", kTextColor},
    {"textHeight", kTextHeight},
    {"textWidth", kTextWidth},
    {"type", kType},
    {"variable", kVariable},
    {"wordWrap", kWordWrap},
    {"_height", kFieldHeight},
    {"_width", kFieldWidth},
    {"mouseWheelEnabled", kMouseWheelEnabled},
};

// General members: properties and globals 1-29, events 200-218.
constexpr NamedNumber kSpriteMembers[] = {
    {"_x", 1},
    {"_y", 2},
    {"_xscale", 3},
    {"_yscale", 4},
    {"_currentframe", 5},
    {"_totalframes", 6},
    {"_alpha", 7},
    {"_visible", 8},
    {"_width", 9},
    {"_height", 10},
    {"_rotation", 11},
    {"_target", 12},
    {"_framesloaded", 13},
    {"_name", 14},
    {"_droptarget", 15},
    {"_url", 16},
    {"_highquality", 17},
    {"_focusrect", 18},
    {"_soundbuftime", 19},
    {"_quality", 20},
    {"_xmouse", 21},
    {"_ymouse", 22},
    {"extern", 23},
    {"setInterval", 24},
    {"clearInterval", 25},
    {"isNaN", 26},
    {"unescape", 27},
    {"escape", 28},
    {"Boolean", 29},
    {"onData", 200},
    {"onDragOut", 201},
    {"onDragOver", 202},
    {"onEnterFrame", 203},
    {"onKeyDown", 204},
    {"onKeyUp", 205},
    {"onKillFocus", 206},
    {"onLoad", 207},
    {"onMouseDown", 208},
    {"onMouseMove", 209},
    {"onMouseUp", 210},
    {"onPress", 211},
    {"onRelease", 212},
    {"onReleaseOutside", 213},
    {"onRollOut", 214},
    {"onRollOver", 215},
    {"onSetFocus", 216},
    {"onUnload", 217},
    {"onMouseWheel", 218},
};

// The property index behind general members 1-11 (-1: none).
constexpr int kPropertyOfMember[12] = {-1, 0, 1, 2, 3, -1, -1, 7, 11, 4, 5, 6};

// Compares names exactly, case included, and returns 0 for a missing, invalid or unknown name.
// Numbers in the tables must therefore start at 1.
template <size_t N>
int NumberOf(const NamedNumber (&table)[N], const JXStringC* name) {
    if (name == nullptr || !name->IsValid()) {
        return 0;
    }
    for (const NamedNumber& entry : table) {
        if (std::strcmp(entry.name, name->c_str()) == 0) {
            return entry.number;
        }
    }
    return 0;
}

bool IsClipKind(int kind) {
    return kind == kVexKindSpriteInstance || kind == kVexKindMovieRootInstance;
}

// The result is null when the instance has no character, so callers test it before they write.
VexCharacter* MutableCharacter(const VexCharacterInst* instance) {
    // Multiline and word wrap are words of the character record that every
    // field of the character shares and scripts may change.
    return const_cast<VexCharacter*>(instance->character);
}

// Scroll limits, text sizes and the box may be stale while the layout bit is set, so their readers
// call this first; with the bit clear it costs nothing.
void LayOutIfNeeded(VexCIH* holder, VexCharacterTextInst* field) {
    if ((field->changes & VexCharacterTextInst::kNeedsLayout) != 0) {
        field->ensureStringAllocated(holder);
    }
}

// Null and gpUndefinedValue mean different things here: null lets the caller try the general
// table, while the undefined value is a real answer that ends the lookup.
VexValue* TextMemberLookup(VexCIH* holder, VexCharacterTextInst* field, int member) {
    switch (member) {
        case kAutoSize: {
            // Indexed by the stored mode, so right is 1 and center is 2; the setter uses the same
            // numbers. A mode outside 0 to 2, such as the 3 stored for "none", reads as "none".
            static constexpr const char* kModes[] = {"left", "right", "center"};
            return VexString::Create(
                field->autoSize >= 0 && field->autoSize <= 2 ? kModes[field->autoSize] : "none");
        }
        case kBackground:
            return VexBoolean::Create((field->textFlags & VexCharacterTextInst::kBackgroundFlag) !=
                                      0);
        // The setter forces the top byte to FF and the read strips it, so a script gets back the
        // number it wrote: 0x336699 is held as 0xFF336699 and read as 0x336699.
        case kBackgroundColor:
            return VexInteger::Create(int32_t(field->backgroundColour & 0xFFFFFFu));
        case kBorder:
            return VexBoolean::Create((field->textFlags & VexCharacterTextInst::kBorderFlag) != 0);
        case kBorderColor:
            return VexInteger::Create(int32_t(field->borderColour & 0xFFFFFFu));
        case kLength:
            // Refreshed before measuring, as for "text", so that both members describe the same
            // string.
            field->UpdateText(holder);
            return VexInteger::Create(int32_t(field->text.GetLength()));
        case kMaxChars:
            return gpUndefinedValue;
        case kMaxScroll:
            LayOutIfNeeded(holder, field);
            return VexInteger::Create(field->maxscroll);
        case kMultiline:
            return VexBoolean::Create(field->character != nullptr &&
                                      field->character->multiline != 0);
        case kScroll:
            LayOutIfNeeded(holder, field);
            return VexInteger::Create(field->scroll);
        case kText:
            field->UpdateText(holder);
            return VexString::Create(field->text.c_str());
        case kTextColor:
            return VexInteger::Create(int32_t(field->textColour & 0xFFFFFFu));
        case kTextHeight:
            LayOutIfNeeded(holder, field);
            return VexFloat::Create(field->textHeight);
        case kTextWidth:
            LayOutIfNeeded(holder, field);
            return VexFloat::Create(field->textWidth);
        case kType:
            return VexString::Create("dynamic");
        case kVariable:
            // An unbound field answers undefined, not an empty string.
            if (field->variable.IsEmpty()) {
                return gpUndefinedValue;
            }
            return VexString::Create(field->variable.c_str());
        case kWordWrap:
            return VexBoolean::Create(field->character != nullptr &&
                                      field->character->wordWrap != 0);
        case kFieldHeight: {
            LayOutIfNeeded(holder, field);
            const float h = field->bounds.bottom - field->bounds.top;
            // An inverted box counts as empty: top 10 and bottom 4 give 0, not -6.
            return VexFloat::Create(h > 0.0f ? h : 0.0f);
        }
        case kFieldWidth: {
            LayOutIfNeeded(holder, field);
            const float w = field->bounds.right - field->bounds.left;
            return VexFloat::Create(w > 0.0f ? w : 0.0f);
        }
        case kMouseWheelEnabled:
            return VexBoolean::Create((field->textFlags & VexCharacterTextInst::kMouseWheelFlag) !=
                                      0);
        default:
            return nullptr;  // hscroll and unknown names
    }
}

// Looks at the lowest bit of the integer alone, so 1 and 3 set the flag while 0 and 2 clear it.
void SetFlagBit(uint32_t& flags, uint32_t bit, VexValue* value) {
    flags = (value->toInteger() & 1) != 0 ? (flags | bit) : (flags & ~bit);
}

// 1 when the write was handled; for "multiline" and "scroll" the name is
// then stored as an ordinary member too (`alsoStore`).
int TextMemberSet(VexCIH* holder, VexCharacterTextInst* field, int member, VexValue* value,
                  bool& alsoStore) {
    using T = VexCharacterTextInst;
    switch (member) {
        case kAutoSize: {
            JXStringC mode;
            value->toString(mode);
            // Mode words match in any case, unlike member names.
            mode.MakeLower();
            // The old mode is kept because the change mark depends on it: a field that was at 3
            // (no auto size) is marked 0x8, one that already had a mode 0x10. An unknown word
            // leaves the mode as it was but still marks the field for layout.
            const int32_t before = field->autoSize;
            if (mode == "left" || mode == "true") {
                field->autoSize = 0;
            } else if (mode == "center") {
                field->autoSize = 2;
            } else if (mode == "right") {
                field->autoSize = 1;
            } else if (mode == "false" || mode == "none") {
                field->autoSize = 3;
            }
            field->MarkChanged((before == 3 ? 0x8u : 0x10u) | T::kNeedsLayout);
            return 1;
        }
        case kBackground:
            SetFlagBit(field->textFlags, T::kBackgroundFlag, value);
            field->MarkChanged(0x20);
            return 1;
        case kBackgroundColor:
            field->backgroundColour = uint32_t(value->toInteger()) | 0xFF000000u;
            field->MarkChanged(0x40);
            return 1;
        case kBorder:
            SetFlagBit(field->textFlags, T::kBorderFlag, value);
            field->MarkChanged(0x80);
            return 1;
        case kBorderColor:
            field->borderColour = uint32_t(value->toInteger()) | 0xFF000000u;
            field->MarkChanged(0x100);
            return 1;
        // Accepted and dropped. Returning 1 stops the caller from going on to the general table
        // with the name.
        case kHScroll:
        case kMaxChars:
        case kType:
            return 1;
        case kMultiline:
            if (VexCharacter* character = MutableCharacter(field)) {
                // The whole integer is kept, while the lookup reports whether it is non-zero, so a
                // written 2 reads back as true.
                character->multiline = uint32_t(value->toInteger());
            }
            alsoStore = true;
            return 1;
        case kScroll: {
            LayOutIfNeeded(holder, field);
            int32_t scroll = value->toInteger();
            if (scroll > field->maxscroll) {
                scroll = field->maxscroll;
            }
            if (scroll < 1) {
                scroll = 1;
            }
            if (scroll != field->scroll) {
                field->scroll = scroll;
                field->changes = T::kTextChanged;
            }
            alsoStore = true;
            return 1;
        }
        case kText: {
            JXStringC text;
            value->toString(text);
            // Writing the same text again neither touches the bound variable nor marks the field.
            if (text != field->text) {
                field->text = text;
                // WriteBinding is not passed the text, so the field must already hold the new
                // string.
                field->WriteBinding(holder);
                field->changes = T::kTextChanged;
            }
            return 1;
        }
        case kTextColor: {
            const uint32_t colour = uint32_t(value->toInteger());
            // The field keeps the colour with an opaque top byte and the format keeps it without
            // one: -1 is stored as 0xFFFFFFFF here and as 0xFFFFFF in the format.
            field->textColour = colour | 0xFF000000u;
            field->MarkChanged(0x400);
            if (field->format != nullptr) {
                field->format->colour = colour & 0xFFFFFFu;
            }
            return 1;
        }
        case kVariable: {
            JXStringC name;
            value->toString(name);
            if (name != field->variable) {
                field->variable = name;
                // Runs after the new name is stored, since it is given the holder but not the
                // name.
                field->SetText(holder);
                field->MarkChanged(T::kTextChanged);
            }
            return 1;
        }
        case kWordWrap:
            if (VexCharacter* character = MutableCharacter(field)) {
                character->wordWrap = uint32_t(value->toInteger());
            }
            field->MarkChanged(0x1004);
            return 1;
        case kFieldHeight:
        case kFieldWidth: {
            // Left unhandled on purpose: the general path refuses undefined for these names too,
            // so the box stays as it is.
            if (value->isUndefined()) {
                return 0;
            }
            const float v = value->toFloat();
            // A negative size is swallowed. Returning 0 instead would let the general path apply
            // it as a procedural property.
            if (v < 0.0f) {
                return 1;
            }
            if (member == kFieldHeight) {
                // Resizing moves the bottom or right edge and keeps the top left corner: left 20
                // with a new width of 100 puts right at 120.
                field->bounds.bottom = field->bounds.top + v;
                field->MarkChanged(0x2004);
            } else {
                field->bounds.right = field->bounds.left + v;
                field->MarkChanged(0x4004);
            }
            return 1;
        }
        default:
            return 0;
    }
}

// Kinds not listed here refuse a write before its name is even looked up.
bool TakesMemberWrites(int kind) {
    return kind == kVexKindSpriteInstance || kind == kVexKindMovieRootInstance ||
           kind == kVexKindButtonInstance || kind == kVexKindEditTextInstance ||
           kind == kVexKindLoadingMovieInstance;
}

void AppendLevelName(const VexCIH* root, JXStringC& out) {
    JXStringC level;
    level.Format("_level%d", int(root->depth));
    out += level;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths.

namespace {

// The holder's path from its level root: parts joined by `separator`;
// level 0 written as `levelZero` and other levels as "_levelN".
void HolderPath(const VexCIH* holder, const char* separator, const char* levelZero,
                JXStringC& out) {
    out = "";
    if (holder == nullptr) {
        return;
    }
    // Filled from the holder upward, so the root sits at count - 1 and the names are written by
    // walking the array backwards.
    const VexCIH* chain[64];
    int count = 0;
    for (const VexCIH* up = holder; up != nullptr && count < 64; up = up->GetParent()) {
        chain[count++] = up;
    }
    const VexCIH* root = chain[count - 1];
    if (root->depth == 0 && levelZero != nullptr) {
        // With an empty levelZero the root alone would give an empty path, so the separator stands
        // for it. With more parts the loop below adds the leading separator itself.
        out = count == 1 ? (levelZero[0] != '\0' ? levelZero : separator) : levelZero;
    } else {
        AppendLevelName(root, out);
    }
    for (int i = count - 2; i >= 0; --i) {
        out += separator;
        out += chain[i]->name;
    }
}

}  // namespace

// Dotted form, with the level spelled out even for level 0: a clip "button" inside "menu" gives
// "_level0.menu.button".
void VexActionInterpreter::getName(const VexCIH* holder, JXStringC& out) {
    HolderPath(holder, ".", nullptr, out);
}

// Slash form: the same clip gives "/menu/button", level 0 by itself gives "/", and on level 2 the
// path starts with "_level2/menu".
void VexActionInterpreter::getName2(const VexCIH* holder, JXStringC& out) {
    HolderPath(holder, "/", "", out);
}

// ---------------------------------------------------------------------------
// Lookup and set.

VexValue* VexCIH::objectMemberLookup(VexValue*, const JXStringC* name) {
    if (mInstance == nullptr || name == nullptr || !name->IsValid()) {
        return nullptr;
    }
    if (auto* field = dynamic_cast<VexCharacterTextInst*>(mInstance)) {
        if (VexValue* hit = TextMemberLookup(this, field, NumberOf(kTextMembers, name))) {
            return hit;
        }
    }
    const int member = NumberOf(kSpriteMembers, name);
    // In neither table, so the name can still be one of the clip methods.
    if (member == 0) {
        return VexClipMethodNamed(name);
    }
    // Null for holders that are not sprites; the frame members below then return null instead of a
    // number.
    auto* sprite = dynamic_cast<VexCharacterSpriteInstBase*>(mInstance);
    switch (member) {
        case 1:
            if (auto* field = dynamic_cast<VexCharacterTextInst*>(mInstance)) {
                // Fields sized to the right (1) or center (2) are laid out before their x is read;
                // left (0) and none (3) skip this step.
                if ((field->autoSize == 1 || field->autoSize == 2) &&
                    (field->changes & VexCharacterTextInst::kNeedsLayout) != 0) {
                    field->ensureStringAllocated(this);
                }
            }
            return VexFloat::Create(GetProceduralProperty(0));
        case 2:
        case 3:
        case 4:
        case 7:
        case 9:
        case 10:
        case 11:
            return VexFloat::Create(GetProceduralProperty(kPropertyOfMember[member]));
        case 8:
            return VexBoolean::Create(GetProceduralProperty(11) == 1.0f);
        case 5:
            // Frames are counted from 0 inside and from 1 in scripts.
            return sprite != nullptr ? VexInteger::Create(sprite->currentFrame + 1) : nullptr;
        case 6:
        // "_framesloaded" shares the answer of "_totalframes", so a script comparing the two finds
        // them equal.
        case 13:
            return sprite != nullptr && sprite->character != nullptr
                       ? VexInteger::Create(sprite->character->FrameCount())
                       : nullptr;
        case 12: {
            JXStringC path;
            VexActionInterpreter::getName2(this, path);
            return VexString::Create(path.c_str());
        }
        case 14:
            return VexString::Create(this->name.IsValid() ? this->name.c_str() : "");
        case 15:
            return VexString::Create(dropTarget.IsValid() ? dropTarget.c_str() : "");
        case 16: {
            JXStringC path;
            // "_url" answers with the holder's dotted path, whereas "_target" gives the slash
            // path.
            VexActionInterpreter::getName(this, path);
            return VexString::Create(path.c_str());
        }
        case 24:
            return gpCBsetInterval;
        case 25:
            return gpCBclearInterval;
        case 26:
            return gpCBisNaN;
        case 27:
            return gpCBunescape;
        case 28:
            return gpCBescape;
        case 29:
            return gpCBboolean;
        default:
            return nullptr;  // 17-23 and the events: the member table answers
    }
}

int VexCIH::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    if (mInstance == nullptr || name == nullptr || !name->IsValid() || value == nullptr) {
        return 0;
    }
    const int kind = getVtblIndex();
    if (!TakesMemberWrites(kind)) {
        return 0;
    }
    if (auto* field = dynamic_cast<VexCharacterTextInst*>(mInstance)) {
        bool alsoStore = false;
        if (TextMemberSet(this, field, NumberOf(kTextMembers, name), value, alsoStore) != 0) {
            if (alsoStore) {
                // The write still counts as handled when the holder has no hash to store it in.
                if (VexNativeHash* own = getNativeHash()) {
                    own->Set(name, value);
                }
            }
            return 1;
        }
    }
    const int member = NumberOf(kSpriteMembers, name);
    // The range test keeps the index inside the 12-entry map, and a -1 there refuses the write, as
    // for "_currentframe". Otherwise the map translates: "_visible" is member 8 and property 11,
    // "_width" is member 9 and property 4.
    if (member >= 1 && member <= 11 && kPropertyOfMember[member] >= 0) {
        if (value->isUndefined()) {
            return 0;
        }
        setProceduralProperty(kPropertyOfMember[member], value->toFloat(), true);
        return 1;
    }
    // Covers unknown names (0) and members 12 to 29, and keeps event handlers of text fields out
    // of the code below.
    if (member < 200 || kind == kVexKindEditTextInstance) {
        return 0;
    }
    if (member == 206 || member == 216 || member == 218) {
        return 0;  // focus and wheel handlers are ordinary members
    }
    VexNativeHash* own = getNativeHash();
    if (own == nullptr) {
        return 0;
    }
    // Stored even when the value is undefined; the event bit below is what tells whether the
    // handler counts as set.
    own->Set(name, value);
    const uint32_t bit = VexEventFlagForMember(name->c_str());
    const bool defined = value->getIsDefined();
    if (defined) {
        SetEventHandler(bit);
    } else {
        RemoveEventHandler(bit);
    }
    // The listener set matters for mouse and key events alone, so other handlers are finished
    // here.
    if ((bit & kVexMouseAndKeyEvents) == 0 || gpPool == nullptr) {
        return 1;
    }
    // Sprites and movie roots join the set with their first mouse or key handler. A sprite leaves
    // once no such event remains, so clearing onMouseDown keeps it listed while onKeyUp is set.
    // The test relies on the bit having been removed above.
    VexValueSet& listeners = gpPool->mClipEventSet;
    if (defined && IsClipKind(kind)) {
        if (!listeners.Contains(this)) {
            listeners.Add(this);
        }
    } else if (!defined && kind == kVexKindSpriteInstance && !HasEvent(kVexMouseAndKeyEvents)) {
        listeners.Remove(this);
    }
    return 1;
}
