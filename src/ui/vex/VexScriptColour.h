#pragma once

// The script Color object: made by `new Color(clip)`, it reads and writes
// the colour transform of a sprite, loaded movie or edit text instance.

#include "ui/vex/VexObject.h"

class VexCIH;

// A clip's colour transform as the Color class sees it: multiply terms
// (1.0 = unchanged) and add terms as fractions of full intensity
// (1.0 = +255), each in the order red, green, blue, alpha.
struct VexColourTerms {
    float multiply[4];
    float add[4];
};

// What the Color class needs of the display list: the colour transform of
// an instance. The display list installs its own; without one every colour
// is without a usable target.
class VexColourTransformAccess {
public:
    virtual ~VexColourTransformAccess() = default;
    // False when the instance has no colour transform to show.
    virtual bool GetColourTerms(VexCIH* clip, VexColourTerms& out) = 0;
    virtual void SetColourTerms(VexCIH* clip, const VexColourTerms& terms) = 0;
};

// Installs the access (null removes it). The caller keeps ownership.
void VexSetColourTransformAccess(VexColourTransformAccess* access);

class VexScriptColour final : public VexObject {
public:
    // Holder flag: a script has set the instance's colour.
    static constexpr uint32_t kColourSetByScriptFlag = 0x8000;

    // `target` is kept only when it is a defined sprite (13), loaded movie
    // root (18) or edit text (15) instance.
    explicit VexScriptColour(VexValue* target);

    VexCIH* GetTarget() const { return mTarget; }

    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    void RegisterReferences(VexGCMarker& marker) override;
    void DestroyGCPointers() override;

    static void CleanNativeFunctions();

private:
    VexCIH* mTarget = nullptr;
};
