/*
 * Builds and runs the per-placement instances of movie characters: each holds a pointer to a
 * character definition plus the state that belongs to one placement, such as script members, a
 * display list or a field's current text. VexCreateCharacterInst picks the class from the
 * character's kind, and rendering goes back to the definition or, for text fields, to a string
 * handle obtained from the host. A text field's path runs from its bound variable into `text`,
 * then through FillStringParameters to the host's AllocateString, whose handle Render draws. The
 * `changes` mask links these steps: while kStringCurrent is set, the existing handle is kept.
 */
#include "ui/vex/VexCharacterInst.h"

#include "ui/vex/StringPool.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAllocateStringParameters.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexDisplayList.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexRenderingContext.h"
#include "ui/vex/VexTextFormat.h"
#include "ui/vex/VexValueFactory.h"

// Read when a text instance is constructed, so changing it later does not affect fields that
// already exist.
bool gbVexMouseWheelEnabledDefault = false;

// Sentinel for a field whose text is empty: the address of a private static, distinct from null,
// which means no string at all. It is not a host handle, so each release or draw compares against
// it before calling the host.
void* VexEmptyAssetString() {
    static char marker;
    return &marker;
}

VexCharacterInst::VexCharacterInst(const VexCharacter* c) : character(c) {}

// The instance owns its member table and `ownedCharacter`, but not `character`, which is left
// alone here. The table's data is cleared before the table itself is deleted.
VexCharacterInst::~VexCharacterInst() {
    if (members != nullptr) {
        members->ClearData();
        delete members;
    }
    delete ownedCharacter;
}

// Nothing to do without a display list; the button and sprite classes forward this to theirs. The
// destructors here do not call it, so it is a separate step before deletion.
void VexCharacterInst::PreDestroy() {}

void VexCharacterInst::DestroyGCPointers() {
    if (members != nullptr) {
        members->DestroyGCPointers();
    }
}

// Because this is noexcept, a null result makes the new-expression yield null without running the
// constructor. That is why results of `new` can be null here.
void* VexCharacterInst::operator new(size_t size) noexcept {
    return VexNonGCAlloc(size);
}

void VexCharacterInst::operator delete(void* p, size_t size) noexcept {
    VexNonGCFree(p, size);
}

void VexCharacterInst::Render(VexRenderingContext& context, VexMaskRenderOperation maskOp) const {
    if (character != nullptr) {
        character->render(context, maskOp, nullptr);
    }
}

void VexCharacterInst::GetBoundingRect(VexRenderingContext& context, VexRect& rect) const {
    if (character != nullptr) {
        character->_getBoundingRect(context, rect, nullptr);
    }
}

// Draws each record's glyphs one by one under the character's own matrix. Unlike the base Render
// it dereferences `character` unchecked, so the instance needs a non-null definition.
void VexCharacterStaticTextInst::Render(VexRenderingContext& context,
                                        VexMaskRenderOperation maskOp) const {
    const VexCharacter& c = *character;
    context.pushVertexMatrix();
    context.appendVertexMatrix(c.matrix);
    // Far outside normal coordinates, so the first record counts as a new position.
    float previousX = -100000000.0f;
    float previousY = -100000000.0f;
    float advance = 0.0f;
    for (const VexTextRecord& record : c.textRecords) {
        context.pushColourTransform();
        context.appendColourTransform(record.cxform);
        // A record at the same position as the one before continues its line instead of starting
        // over. If a record at x 10 has glyph advances 200 and 100, `advance` ends at 15, and a
        // following record at the same x and y starts drawing at 25.
        if (record.x != previousX || record.y != previousY) {
            advance = 0.0f;
        }
        previousX = record.x;
        previousY = record.y;
        const VexCharacter* font = c.OwnerCharacter(record.fontIndex);
        for (const VexGlyphEntry& entry : record.glyphs) {
            const VexCharacter* glyph = nullptr;
            // The glyph index comes from the record, so it is checked against the font's table. A
            // missing font or glyph draws nothing, yet its advance below still counts, which keeps
            // later glyphs in place.
            if (font != nullptr && font->kind == kVexCharacterFont && entry.glyph >= 0 &&
                size_t(entry.glyph) < font->glyphs.size()) {
                glyph = font->glyphs[size_t(entry.glyph)];
            }
            if (glyph != nullptr) {
                // Scales the glyph evenly by the record's height and moves it to the pen position.
                const VexMatrix place{record.height,      0.0f,    0.0f, record.height,
                                      record.x + advance, record.y};
                glyph->render(context, maskOp, &place);
            }
            // Advances are stored in twentieths of a unit: 200 moves the pen by 10.
            advance += float(entry.advance) / 20.0f;
        }
        context.popColourTransform();
    }
    context.popVertexMatrix();
}

void VexCharacterMorphInst::Render(VexRenderingContext& context,
                                   VexMaskRenderOperation maskOp) const {
    const VexCharacter& c = *character;
    // The push keeps the direct writes to the current transform below away from the caller's; the
    // pop at the end restores it.
    context.pushColourTransform();
    // The alpha multiplier is replaced, not multiplied: the two shapes
    // cross-fade whatever the inherited alpha.
    context.CurrentCXForm().multiplier[0] = 1.0f - ratio;
    context.sendColourTransform();
    if (c.startShape != nullptr) {
        c.startShape->render(context, maskOp, nullptr);
    }
    context.CurrentCXForm().multiplier[0] = ratio;
    context.sendColourTransform();
    if (c.endShape != nullptr) {
        c.endShape->render(context, maskOp, nullptr);
    }
    context.popColourTransform();
}

VexCharacterButtonInst::VexCharacterButtonInst(const VexCharacter* c) : VexCharacterInst(c) {
    members = new VexNativeHash(4);
    displayList = new VexDisplayList();
}

// Frees only the display list; the base destructor runs afterwards and releases `members`.
VexCharacterButtonInst::~VexCharacterButtonInst() {
    delete displayList;
}

void VexCharacterButtonInst::PreDestroy() {
    if (displayList != nullptr) {
        displayList->PreDestroy();
    }
}

VexCharacterSpriteInstBase::VexCharacterSpriteInstBase(const VexCharacter* c)
    : VexCharacterInst(c) {
    members = new VexNativeHash(8);
    // Script lookups on a clip can fall back to the shared movie clip prototype. If that global is
    // not set yet, the clip is created without one.
    if (members != nullptr && gpGlobalMovieclipPrototype != nullptr) {
        members->Set__Proto__(gpGlobalMovieclipPrototype);
    }
    displayList = new VexDisplayList();
}

VexCharacterSpriteInstBase::~VexCharacterSpriteInstBase() {
    delete displayList;
}

void VexCharacterSpriteInstBase::PreDestroy() {
    if (displayList != nullptr) {
        displayList->PreDestroy();
    }
}

// The base is constructed before `file`, so the root character is taken from the parameter, not
// from the member. A null file gives an instance with a null character, which the base Render and
// GetBoundingRect accept.
VexCharacterAnimationInst::VexCharacterAnimationInst(const VexSharedPtr<VexFile>& movieFile)
    : VexCharacterSpriteInstBase(movieFile ? movieFile->rootCharacter : nullptr), file(movieFile) {}

int VexCharacterAnimationInst::getSwfVersion() const {
    return file && file->animation != nullptr ? file->animation->getSwfVersion()
                                              : kVexDefaultMovieVersion;
}

// Copies the layout and colour values out of the definition, because the instance changes some of
// them later: ensureStringAllocated rewrites `bounds`, for example, while the definition stays as
// it was.
VexCharacterTextInst::VexCharacterTextInst(const VexCharacter* c) : VexCharacterInst(c) {
    if (c != nullptr) {
        textColour = c->textColour;
        alignment = c->alignment;
        bounds = c->bounds;
        fontSize = c->fontSize;
        fontIndex = c->fontIndex;
        if (c->variableName != nullptr) {
            variable = c->variableName;
        }
    }
    if (gbVexMouseWheelEnabledDefault) {
        textFlags |= kMouseWheelFlag;
    }
}

VexCharacterTextInst::~VexCharacterTextInst() {
    if (assetString != nullptr && assetString != VexEmptyAssetString()) {
        VexHostCall(gVexFuncs.DeallocateString, assetString, 2u);
    }
    delete format;
}

// Draws whatever handle is present and does not allocate one, so ensureStringAllocated has to run
// first for new text to appear.
void VexCharacterTextInst::Render(VexRenderingContext&, VexMaskRenderOperation maskOp) const {
    if (assetString != nullptr && assetString != VexEmptyAssetString()) {
        VexHostCall(gVexFuncs.DrawString, assetString, maskOp);
    }
}

// Uses the instance's bounds rather than the definition's, so a box resized for its text is
// measured at its current size.
void VexCharacterTextInst::GetBoundingRect(VexRenderingContext& context, VexRect& rect) const {
    context.expandBoundingRect(rect, bounds);
}

namespace {

// The clip whose variables a field reads: the first clip up from the
// holder, else the topmost object.
VexValue* BindingScope(VexCIH* holder) {
    VexCIH* scope = holder;
    while (scope != nullptr) {
        const int kind = scope->getVtblIndex();
        if (kind == kVexKindSpriteInstance || kind == kVexKindMovieRootInstance) {
            return scope;
        }
        if (scope->GetParent() == nullptr) {
            return scope;
        }
        scope = scope->GetParent();
    }
    return nullptr;
}

// The bound variable's text, or the initial text when it is undefined.
bool ReadBinding(VexCIH* holder, const VexCharacterTextInst& field, JXStringC& out) {
    VexValue* value =
        gVexActionInterpreter.getVariable(BindingScope(holder), nullptr, &field.variable, 1, 1, 0);
    if (value == nullptr || value->isUndefined()) {
        const char* initial = field.character != nullptr ? field.character->initialText : nullptr;
        out = initial != nullptr ? initial : "";
        return false;
    }
    value->toString(out);
    return true;
}

}  // namespace

// Sets the first text of a bound field. An undefined variable is also created with the initial
// text, so scripts and field start out equal; UpdateText does the same read without that write.
void VexCharacterTextInst::SetText(VexCIH* holder) {
    if (variable.IsEmpty()) {
        return;
    }
    // A name starting with '$' is not looked up as a variable: the name itself becomes the text,
    // and the other binding methods skip such fields.
    if (variable[0] == '$') {
        text = variable;
        return;
    }
    JXStringC value;
    if (!ReadBinding(holder, *this, value)) {
        gVexActionInterpreter.setVariable(BindingScope(holder), nullptr, &variable,
                                          VexValueFactory::CreateString(value.c_str()), 1, 1, 0);
    }
    text = value;
}

// The opposite direction of UpdateText: pushes the field's text into the bound variable.
void VexCharacterTextInst::WriteBinding(VexCIH* holder) {
    if (variable.IsEmpty() || variable[0] == '$') {
        return;
    }
    gVexActionInterpreter.setVariable(BindingScope(holder), nullptr, &variable,
                                      VexValueFactory::CreateString(text.c_str()), 1, 1, 0);
}

void VexCharacterTextInst::UpdateText(VexCIH* holder) {
    if (variable.IsEmpty() || variable[0] == '$') {
        return;
    }
    JXStringC candidate;
    ReadBinding(holder, *this, candidate);
    if (candidate != text) {
        text = candidate;
        // Dropping kStringCurrent is what makes ensureStringAllocated build a new string; with
        // equal text the flags stay and the old handle is reused.
        changes = (changes & ~kStringCurrent) | kChangedByVariable;
    }
}

// Assigning `changes` instead of merging into it discards the other pending flags along with the
// handle.
void VexCharacterTextInst::deallocAssetString() {
    if (assetString != nullptr && assetString != VexEmptyAssetString()) {
        VexHostCall(gVexFuncs.DeallocateString, assetString, 2u);
    }
    assetString = nullptr;
    changes = kNewField;
}

void VexCharacterTextInst::FillStringParameters(VexAllocateStringParameters& out) const {
    // Starts from defaults, so values skipped below, such as the indents without a format, do not
    // carry over from an earlier use of `out`.
    out = VexAllocateStringParameters();
    if (format != nullptr && !format->font.IsEmpty()) {
        out.fontName = format->font.c_str();
    } else if (character != nullptr && character->fontIndex >= 0) {
        const VexCharacter* font = character->OwnerCharacter(fontIndex);
        if (font != nullptr && font->kind == kVexCharacterFont) {
            out.fontName = font->name;
        }
    }
    out.bounds = bounds;
    out.alignment = alignment;
    out.autoSize = autoSize;
    out.width = bounds.right - bounds.left;
    if (character != nullptr) {
        out.multiline = character->multiline;
        out.wordWrap = character->wordWrap;
    }
    // A format colour takes precedence and is made fully opaque: 0x00336699 becomes 0xFF336699.
    // The field's own colour is passed with its alpha unchanged.
    out.textColour = format != nullptr && format->colour != TextFormat::kNoColour
                         ? (format->colour | 0xFF000000u)
                         : textColour;
    out.backgroundColour = backgroundColour;
    out.borderColour = borderColour;
    out.background = (textFlags & kBackgroundFlag) != 0 ? 1u : 0u;
    out.border = (textFlags & kBorderFlag) != 0 ? 1u : 0u;
    out.textWidth = textWidth;
    out.textHeight = textHeight;
    out.fontSize = fontSize;
    out.scroll = scroll;
    out.text = text.c_str();
    out.changes = changes;
    out.previousString = assetString;
    // Style 2 in the format is passed on as 0, the same as having no format.
    out.style = format != nullptr && format->style != 2 ? format->style : 0u;
    if (format != nullptr) {
        out.indent = format->indent;
        out.leftMargin = format->leftMargin;
        out.rightMargin = format->rightMargin;
    }
}

// Brings the host string in line with the bound variable. The variable is read first, since that
// read may clear kStringCurrent; if the flag is still set, nothing else is done.
void VexCharacterTextInst::ensureStringAllocated(VexCIH* holder) {
    UpdateText(holder);
    if ((changes & kStringCurrent) != 0) {
        return;
    }
    if (assetString != nullptr && assetString != VexEmptyAssetString()) {
        VexHostCall(gVexFuncs.DeallocateString, assetString, 2u);
    }
    // Empty text never reaches the host: the sentinel stands in for a handle, and the box shrinks
    // to 4 by 4 unless autoSize is 3.
    if (text.IsEmpty()) {
        assetString = VexEmptyAssetString();
        if (autoSize != 3) {
            bounds.right = bounds.left + 4.0f;
            bounds.bottom = bounds.top + 4.0f;
        }
        textWidth = 0.0f;
        textHeight = 0.0f;
        changes = kStringCurrent;
        return;
    }
    VexAllocateStringParameters request;
    FillStringParameters(request);
    // The request works in both directions: the host's results for bounds, line count and text
    // size are read back from it below.
    assetString = VexHostCall(gVexFuncs.AllocateString, static_cast<void*>(nullptr), &request);
    if (autoSize != 3) {
        const float oldWidth = bounds.right - bounds.left;
        const float newWidth = request.bounds.right - request.bounds.left;
        float dx = 0.0f;
        // Compensates for the width change. Going from 100 to 60, autoSize 2 gives dx 20, which
        // holds the centre, and autoSize 1 gives 40, which holds the right edge; other values
        // leave dx at 0.
        if (autoSize == 2) {
            dx = -(newWidth - oldWidth) * 0.5f;
        } else if (autoSize == 1) {
            dx = oldWidth - newWidth;
        }
        // The field keeps its alignment as a script move would.
        if (dx != 0.0f && holder != nullptr) {
            holder->setProceduralProperty(0, holder->matrix.tx + dx, true);
        }
    }
    // Must come after the block above, which still needs the old width from `bounds`.
    bounds = request.bounds;
    maxscroll = request.lineCount;
    // A shorter text can leave the scroll position past the end: scroll 9 with 5 lines becomes 5.
    if (scroll > maxscroll) {
        scroll = maxscroll;
    }
    textWidth = request.textWidth;
    textHeight = request.textHeight;
    changes = kStringCurrent;
}

// Maps a definition's kind to the kind of the holder that places it; 0 means the character has no
// holder kind.
int VexHolderKindFor(uint32_t characterKind) {
    switch (characterKind) {
        case kVexCharacterShape:
            return kVexKindShapeInstance;
        case kVexCharacterEditText:
            return kVexKindEditTextInstance;
        case kVexCharacterButton:
            return kVexKindButtonInstance;
        case kVexCharacterSprite:
            return kVexKindSpriteInstance;
        case kVexCharacterMorph:
            return kVexKindMorphShapeInstance;
        case kVexCharacterMovie:
            return kVexKindMovieRootInstance;
        case kVexCharacterStaticText:
            return kVexKindStaticTextInstance;
        default:
            return 0;
    }
}

// `ratio` matters only for morphs. A movie character yields null here although VexHolderKindFor
// knows it, because VexCharacterAnimationInst is built from a file rather than a character.
// Callers must handle null.
VexCharacterInst* VexCreateCharacterInst(const VexCharacter* character, float ratio) {
    if (character == nullptr) {
        return nullptr;
    }
    switch (character->kind) {
        case kVexCharacterShape:
            return new VexCharacterShapeInst(character);
        case kVexCharacterEditText:
            return new VexCharacterTextInst(character);
        case kVexCharacterButton:
            return new VexCharacterButtonInst(character);
        case kVexCharacterSprite:
            return new VexCharacterSpriteInst(character);
        case kVexCharacterMorph:
            return new VexCharacterMorphInst(character, ratio);
        case kVexCharacterStaticText:
            return new VexCharacterStaticTextInst(character);
        default:
            return nullptr;
    }
}
