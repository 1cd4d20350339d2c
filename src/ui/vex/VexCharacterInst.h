#pragma once

// The instance objects a placement makes, one class per placed kind. They
// come from the runtime's non-collected pool and live as long as their
// holder (`VexCIH`).

#include <cstddef>
#include <cstdint>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexFile.h"
#include "ui/vex/VexMatrix.h"
#include "ui/vex/VexUserFunctions.h"

class VexCIH;
class VexDisplayList;
class VexNativeHash;
class VexRenderingContext;
struct VexCharacter;
struct VexEventActionSet;
struct TextFormat;

class VexCharacterInst {
public:
    explicit VexCharacterInst(const VexCharacter* character);
    virtual void PreDestroy();
    virtual ~VexCharacterInst();
    virtual void DestroyGCPointers();
    VexCharacterInst(const VexCharacterInst&) = delete;
    VexCharacterInst& operator=(const VexCharacterInst&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    // Draws the instance by kind; its own transforms are already appended.
    virtual void Render(VexRenderingContext& context, VexMaskRenderOperation maskOp) const;
    // Widens `rect` by the instance's box through the current matrix.
    virtual void GetBoundingRect(VexRenderingContext& context, VexRect& rect) const;

    int32_t clipDepth = -1;
    int32_t placedFrame = -1;
    const VexCharacter* character = nullptr;
    VexNativeHash* members = nullptr;
    // A record made by script for this instance alone (empty clips, text
    // fields made by script); deleted with the instance.
    VexCharacter* ownedCharacter = nullptr;
};

class VexCharacterShapeInst final : public VexCharacterInst {
public:
    using VexCharacterInst::VexCharacterInst;
};

class VexCharacterStaticTextInst final : public VexCharacterInst {
public:
    using VexCharacterInst::VexCharacterInst;
    void Render(VexRenderingContext& context, VexMaskRenderOperation maskOp) const override;
};

class VexCharacterMorphInst final : public VexCharacterInst {
public:
    VexCharacterMorphInst(const VexCharacter* character, float placedRatio)
        : VexCharacterInst(character), ratio(placedRatio) {}
    void Render(VexRenderingContext& context, VexMaskRenderOperation maskOp) const override;
    void GetBoundingRect(VexRenderingContext&, VexRect&) const override {}

    float ratio;
};

class VexCharacterButtonInst final : public VexCharacterInst {
public:
    explicit VexCharacterButtonInst(const VexCharacter* character);
    ~VexCharacterButtonInst() override;
    void PreDestroy() override;
    void GetBoundingRect(VexRenderingContext&, VexRect&) const override {}

    int32_t state = 0;
    // The objects of the current state (owned).
    VexDisplayList* displayList = nullptr;
};

class VexCharacterSpriteInstBase : public VexCharacterInst {
public:
    static constexpr uint32_t kPlayingFlag = 0x40;
    static constexpr uint32_t kLoadEventFlag = 0x80;

    explicit VexCharacterSpriteInstBase(const VexCharacter* character);
    ~VexCharacterSpriteInstBase() override;
    void PreDestroy() override;
    void GetBoundingRect(VexRenderingContext&, VexRect&) const override {}

    int32_t currentFrame = -1;
    uint32_t flags = 0;
    const VexEventActionSet* clipActions = nullptr;
    // The clip's placed objects (owned).
    VexDisplayList* displayList = nullptr;
    int32_t frameInProgress = 0;
    int32_t ownsCharacter = 0;
};

class VexCharacterSpriteInst final : public VexCharacterSpriteInstBase {
public:
    using VexCharacterSpriteInstBase::VexCharacterSpriteInstBase;
};

// A movie placed into a level or clip: it keeps the movie's file record.
class VexCharacterAnimationInst final : public VexCharacterSpriteInstBase {
public:
    explicit VexCharacterAnimationInst(const VexSharedPtr<VexFile>& file);
    int getSwfVersion() const;

    VexSharedPtr<VexFile> file;
    int32_t timeBudget = 0;
};

class VexCharacterTextInst final : public VexCharacterInst {
public:
    // Change bits of the host string.
    static constexpr uint32_t kStringCurrent = 0x1;
    static constexpr uint32_t kChangedByVariable = 0x2;
    static constexpr uint32_t kNeedsLayout = 0x4;
    static constexpr uint32_t kTextOrScroll = 0x200;
    static constexpr uint32_t kNewField = kNeedsLayout | kChangedByVariable;
    static constexpr uint32_t kTextChanged = kTextOrScroll | kNeedsLayout;
    static constexpr uint32_t kOwnsCharacterFlag = 0x80000000u;
    static constexpr uint32_t kBorderFlag = 0x40000000u;
    static constexpr uint32_t kBackgroundFlag = 0x20000000u;
    static constexpr uint32_t kMouseWheelFlag = 0x10000000u;

    explicit VexCharacterTextInst(const VexCharacter* character);
    ~VexCharacterTextInst() override;
    void Render(VexRenderingContext& context, VexMaskRenderOperation maskOp) const override;
    void GetBoundingRect(VexRenderingContext& context, VexRect& rect) const override;

    void SetText(VexCIH* holder);
    // Writes `text` into the bound variable (when there is one).
    void WriteBinding(VexCIH* holder);
    void UpdateText(VexCIH* holder);
    // Brings the host string up to date (before drawing and before reading
    // layout-dependent properties).
    void ensureStringAllocated(VexCIH* holder);
    void deallocAssetString();
    // Fills the layout request from the instance, its character and format.
    void FillStringParameters(VexAllocateStringParameters& out) const;
    // A change other than text or scroll: clears "current", adds the bits.
    void MarkChanged(uint32_t bits) { changes = (changes & ~kStringCurrent) | bits; }

    JXStringC text;
    JXStringC variable;
    void* assetString = nullptr;
    uint32_t textColour = 0;
    int32_t maxscroll = 1;
    int32_t scroll = 1;
    uint32_t backgroundColour = 0xFFFFFFFFu;
    uint32_t borderColour = 0xFF000000u;
    int32_t autoSize = 3;
    int32_t alignment = 0;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    VexRect bounds;
    float fontSize = 0.0f;
    int32_t fontIndex = -1;
    // The field's own text format (owned), null until a script sets one.
    TextFormat* format = nullptr;
    uint32_t changes = kNewField;
    uint32_t textFlags = 0;
};

// The shared marker of a field whose text is empty: never sent to the host
// and never released.
void* VexEmptyAssetString();
// The runtime-wide default of new fields' mouse-wheel flag.
extern bool gbVexMouseWheelEnabledDefault;

// The instance class a character kind places; null for kinds never placed.
VexCharacterInst* VexCreateCharacterInst(const VexCharacter* character, float ratio);
// The holder's value kind for a character kind (0 when never placed).
int VexHolderKindFor(uint32_t characterKind);
