#pragma once

// The global Stage object: "width" and "height" ask the host on every read,
// "align" and "scaleMode" read undefined, every other name is an ordinary
// member.

#include "ui/vex/VexObject.h"

class VexStage final : public VexObject {
public:
    VexStage() : VexObject(kVexKindStage, 8) {}
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
};
