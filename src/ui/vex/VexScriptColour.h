#pragma once

// The script Color object: made by `new Color(clip)`, it reads and writes
// the colour transform of a sprite, loaded movie or edit text instance.

#include "ui/vex/VexObject.h"

class VexCIH;

// A clip's colour transform as the Color class sees it (the holder's
// transform reordered): multiply terms (1.0 = unchanged) and add terms as
// fractions of full intensity (1.0 = +255), each in the order red, green,
// blue, alpha.
struct VexColourTerms {
    float multiply[4];
    float add[4];
};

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
