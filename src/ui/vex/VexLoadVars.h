#pragma once

// LoadVars objects: variables exchanged with the host's variable service
// as URL-encoded text. The variables are the object's ordinary members.

#include <cstdint>

#include "ui/vex/VexObject.h"

class VexLoadVars final : public VexObject {
public:
    static constexpr const char* kContentType = "application/x-www-form-urlencoded";

    VexLoadVars() : VexObject(kVexKindLoadVars, 8) {}

    bool IsLoaded() const { return mLoaded > 0; }
    void SetLoaded(bool loaded) { mLoaded = loaded ? 1 : 0; }

    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;

    static void CleanNativeFunctions();

private:
    int32_t mLoaded = 0;
};
